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

// A part's clock against the tracks' rows: the part started at demo time `start` and its own
// time is `T` (ms). The parts' formulas run on their own time in float; a track read here
// gives its keys' times as part times, so those formulas keep their arithmetic.
struct PartClock {
    unsigned long start;
    unsigned long T;
    double row() const { return row_at(start + T); }
};

// The keys of a track around a part's time: `key`, the one in force (none before the first
// key), and `next` (none after the last), with their rows as part times in ms (negative for
// a row before the part's start).
struct Stretch {
    const dsys::sync::Key *key = nullptr;
    const dsys::sync::Key *next = nullptr;
    long from = 0;  // key's time; 0 without it
    long to = 0;  // next's time; 0 without it

    // The track's value: the first key's before it, the last's after it, 0 with no keys; between
    // two keys by the key's interpolation, in float on part seconds, as the formulas take it.
    float value(unsigned long T) const;
    // 0 at `from`, 1 at `to`: (T - from) / (to - from) in seconds, as dsys::Window::progress
    // (0 outside a stretch between two keys).
    float progress(unsigned long T) const;
    // ms since `from`.
    unsigned long since(unsigned long T) const
    {
        return static_cast<unsigned long>(long(T) - from);
    }
};

// One binary search over the keys; allocates nothing.
Stretch stretch_at(const dsys::sync::Track &track, const PartClock &clock);

// The track's value at the part's time: stretch_at(track, clock).value(clock.T).
float value_at(const dsys::sync::Track &track, const PartClock &clock);
// Whether the track is other than 0 there: an event's stretch, keyed on with 1, off with 0.
bool on_at(const dsys::sync::Track &track, const PartClock &clock);

// `fn(from, to)` for every stretch of part time (ms, from 0 on) over which a step track is other
// than 0 (a key's value holds to the next key), in row order; `to` is dsys::UNTIL_END after the
// last key. For a seek's catch-up.
void each_stretch_on(const dsys::sync::Track &track, unsigned long start,
                     const std::function<void(unsigned long from, unsigned long to)> &fn);

}  // namespace showtracks

#endif
