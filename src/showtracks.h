// The show's synced values at run time: every part's tracks in the part table's order, with the
// keys the show ships, the exported track files' or the editor's. The parts read them by name
// once and then by reference every frame. No GL, no SDL.
#ifndef BRAKMOOR_SHOWTRACKS_H
#define BRAKMOOR_SHOWTRACKS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "dsys/sync/track.h"
#include "showcontent.h"

namespace showtracks {

// Every track of showcontent::SHOW_PARTS, in table order, first with the shipped keys. The
// vector never changes its size: a reference to one of its tracks stays good for the process.
std::vector<dsys::sync::Track> &show_tracks();

// The track named `name`. A part names only tracks of its own table row: any other name is a
// mistake of the build, and aborts with the name.
const dsys::sync::Track &show_track(const char *name);

// Puts every track's shipped keys back.
void ship_keys();

// Reads each track's file (`base` + "_" + encoded name + ".track"); a missing or damaged file
// is one line through `say`, naming it and why, and leaves that track's shipped keys. The
// number of tracks read.
std::size_t load_track_files(const std::string &base,
                             const std::function<void(const std::string &)> &say);

// Writes every track's file, each whole or not at all. "" or the first failure, one line.
std::string write_track_files(const std::string &base);

// The piece's row at demo time `ms`: what a track is read at.
inline double row_at(unsigned long ms)
{
    return double(ms) / showcontent::MUSIC_ROW_MS;
}

}  // namespace showtracks

#endif
