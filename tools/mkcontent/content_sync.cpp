// The synced values as the show ships them, from the part table: the sync-tracker editor's
// document of every track (data/brakmoor.rocket) and every track's exported file
// (data/sync/brakmoor_NAME.track), which the show plays. A file the maker changed in the show
// folder since the build made it (the editor's "remote export", or its own save of the
// document) is kept, and named.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "dsys/sync/rocketdoc.h"
#include "dsys/sync/trackfile.h"
#include "output.h"
#include "showcontent.h"

namespace {

std::vector<unsigned char> file_bytes(const std::string &path, bool &exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = bool(in);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// The bytes a track file had when the build made it last, beside the show folder as the
// script's are.
std::string made_stamp_path(const std::string &root, const std::string &path)
{
    return root + ".sync-made/" + std::filesystem::path(path).filename().string();
}

// Writes `made` at `rel` unless the file there was changed since the build wrote it last.
void write_unless_edited(Output &out, const std::string &rel,
                         const std::vector<unsigned char> &made)
{
    const std::string shown = out.root() + "/" + rel;
    const std::string stamp = made_stamp_path(out.root(), rel);
    bool exists = false, stamped = false;
    const std::vector<unsigned char> there = file_bytes(shown, exists);
    const std::vector<unsigned char> last = file_bytes(stamp, stamped);
    if (exists && stamped && there != last && there != made) {
        std::fprintf(stderr,
                     "mkcontent: %s was edited in the show folder: it is kept as it is; the "
                     "build ships the keys of the part table in src/showcontent.h (put them "
                     "there, and remove %s to have it made again)\n",
                     shown.c_str(), shown.c_str());
        out.keep(rel);
        return;
    }
    out.bytes(rel, made);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(stamp).parent_path(), ec);
    std::ofstream(stamp, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(made.data()), std::streamsize(made.size()));
}

}  // namespace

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
        write_unless_edited(out, path, dsys::sync::track_bytes(tracks[i].keys()));
    }
    // The editor shows the rows of the whole show, to its "end.".
    const double end_row = std::ceil(script_cuts().end_ms / sc::MUSIC_ROW_MS);
    const std::string doc =
        dsys::sync::rocket_document(tracks, static_cast<std::uint32_t>(end_row));
    write_unless_edited(out, sc::ROCKET_DOCUMENT,
                        std::vector<unsigned char>(doc.begin(), doc.end()));
}
