// The synced values as the show ships them, from the part table: the sync-tracker editor's
// document of every track (data/brakmoor.rocket) and every track's exported file
// (data/sync/brakmoor_NAME.track), which the show plays.
#include <cmath>
#include <cstdio>
#include <vector>

#include "dsys/sync/rocketdoc.h"
#include "dsys/sync/trackfile.h"
#include "output.h"
#include "showcontent.h"

void make_sync(Output &out)
{
    namespace sc = showcontent;
    std::vector<dsys::sync::Track> tracks;
    for (const sc::PartContent &p : sc::SHOW_PARTS)
        for (std::size_t i = 0; i < p.tracks.count; ++i) {
            const sc::TrackContent &t = p.tracks.first[i];
            tracks.emplace_back(t.name, std::vector<dsys::sync::Key>(t.keys, t.keys + t.count));
        }
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // The list of generated files names them by the contract's own encoding: the two agree.
        const std::string path = dsys::sync::track_file_path(sc::SYNC_TRACK_BASE, tracks[i].name());
        if (path != sc::TRACK_FILES.files[i].path()) {
            std::fprintf(stderr, "mkcontent: track %s is listed as %s, not as %s\n",
                         tracks[i].name().c_str(), sc::TRACK_FILES.files[i].path(), path.c_str());
            out.fail();
        }
        out.bytes(path, dsys::sync::track_bytes(tracks[i].keys()));
    }
    // The editor shows the rows of the whole show, to its "end.".
    const double end_row = std::ceil(script_cuts().end_ms / sc::MUSIC_ROW_MS);
    out.text(sc::ROCKET_DOCUMENT,
             dsys::sync::rocket_document(tracks, static_cast<std::uint32_t>(end_row)));
}
