// The show's synced values at run time.
#include "showtracks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <algorithm>
#include <cmath>

#include "dsys/sync/trackfile.h"
#include "dsys/timeline.h"
#include "orvalis/printable.h"

namespace showtracks {

namespace {

namespace sc = showcontent;
using dsys::sync::Key;
using dsys::sync::Track;

// Keeps the process's one list of tracks, filled from the part table on first use, and reads
// values out of it. show_tracks() and contents() follow the table in the same order, so one index
// fits both; ship_keys and load_track_files rely on that when they put keys back. A read goes from
// value_at to stretch_at, which finds the keys around the clock's row, then to Stretch::value,
// which blends them. New keys replace a track's old ones in place, so a reference held by a part
// sees them at its next read.
std::vector<Key> shipped(const sc::TrackContent &t)
{
    return std::vector<Key>(t.keys, t.keys + t.count);
}

std::vector<Track> make_tracks()
{
    std::vector<Track> tracks;
    for (const sc::PartContent &p : sc::SHOW_PARTS)
        for (std::size_t i = 0; i < p.tracks.count; ++i)
            tracks.emplace_back(p.tracks.first[i].name, shipped(p.tracks.first[i]));
    return tracks;
}

// The shipped content of every track, in the order of show_tracks().
std::vector<const sc::TrackContent *> contents()
{
    std::vector<const sc::TrackContent *> all;
    for (const sc::PartContent &p : sc::SHOW_PARTS)
        for (std::size_t i = 0; i < p.tracks.count; ++i)
            all.push_back(&p.tracks.first[i]);
    return all;
}

// A key's row as a part time of a part that started at demo time `start`.
long part_ms(const Key &k, unsigned long start)
{
    // Signed, as a key may lie before the part's start: at 100 ms a row, row 12 is 200 for a part
    // started at 1000 and -300 for one started at 1500.
    return std::lround(double(k.row) * sc::MUSIC_ROW_MS) - long(start);
}

}  // namespace

float Stretch::value(unsigned long T) const
{
    if (!key)
        return next ? next->value : 0.0f;
    if (!next || key->interpolation == dsys::sync::STEP)
        return key->value;
    float u = progress(T);
    // The shape comes from the earlier key: a quarter of the way, SMOOTH gives 0.156 and RAMP
    // 0.0625; any other kind stays linear.
    if (key->interpolation == dsys::sync::SMOOTH)
        u = u * u * (3.0f - 2.0f * u);
    else if (key->interpolation == dsys::sync::RAMP)
        u = u * u;
    return key->value + (next->value - key->value) * u;
}

float Stretch::progress(unsigned long T) const
{
    if (!key || !next)
        return 0.0f;
    const float from_s = from / 1000.0f;
    return (dsys::seconds(T) - from_s) / (to / 1000.0f - from_s);
}

// The result points into the track's own keys, so it is good only until they are replaced. A key
// exactly on the row is already in force.
Stretch stretch_at(const Track &track, const PartClock &clock)
{
    const std::vector<Key> &keys = track.keys();
    const double row = clock.row();
    // The first key after `row`: the one before it is in force.
    const auto next = std::upper_bound(keys.begin(), keys.end(), row,
                                       [](double r, const Key &k) { return r < double(k.row); });
    Stretch s;
    if (next != keys.begin()) {
        s.key = &*(next - 1);
        s.from = part_ms(*s.key, clock.start);
    }
    if (next != keys.end()) {
        s.next = &*next;
        s.to = part_ms(*s.next, clock.start);
    }
    return s;
}

float value_at(const Track &track, const PartClock &clock)
{
    return stretch_at(track, clock).value(clock.T);
}

bool on_at(const Track &track, const PartClock &clock)
{
    return value_at(track, clock) != 0.0f;
}

void each_stretch_on(const Track &track, unsigned long start,
                     const std::function<void(unsigned long from, unsigned long to)> &fn)
{
    const std::vector<Key> &keys = track.keys();
    // Before the first key the track holds its value.
    long from = 0;
    // Step i handles the time that ends at key i, and the last step the time after the last key.
    // Keys of 1 at 1000 ms and 0 at 2000 ms give (0, 1000) and (1000, 2000): touching stretches
    // are not joined.
    for (std::size_t i = 0; i <= keys.size(); ++i) {
        const long to = i < keys.size() ? part_ms(keys[i], start) : long(dsys::UNTIL_END);
        const bool on = i == 0 ? !keys.empty() && keys[0].value != 0.0f : keys[i - 1].value != 0.0f;
        // A stretch over before the part's start is dropped, one that crosses it is cut: -500 to
        // 300 becomes (0, 300).
        if (on && to > 0 && to > from)
            fn(static_cast<unsigned long>(std::max(from, 0L)), static_cast<unsigned long>(to));
        from = to;
    }
}

std::vector<Track> &show_tracks()
{
    static std::vector<Track> tracks = make_tracks();
    return tracks;
}

const Track &show_track(const char *name)
{
    for (const Track &t : show_tracks())
        if (t.name() == name)
            return t;
    std::fprintf(stderr, "no synced track named %s in the part table\n", printable(name).c_str());
    std::abort();
}

void ship_keys()
{
    std::vector<Track> &tracks = show_tracks();
    const std::vector<const sc::TrackContent *> all = contents();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        tracks[i].set_keys(shipped(*all[i]));
}

std::size_t load_track_files(const std::string &base,
                             const std::function<void(const std::string &)> &say)
{
    std::vector<Track> &tracks = show_tracks();
    const std::vector<const sc::TrackContent *> all = contents();
    // A show folder without the exported tracks at all is one line, not one a track.
    const std::filesystem::path folder = std::filesystem::path(base).parent_path();
    std::error_code error;
    // A base without a folder skips this test. With the error code a failed lookup does not throw
    // but counts as no folder.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        say(printable(folder.generic_string()) +
            "/: no such folder; every track plays its shipped keys");
        ship_keys();
        return 0;
    }
    std::size_t read = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::string path = dsys::sync::track_file_path(base, tracks[i].name());
        // Read into a vector of its own, so a failed read cannot leave half a file's keys in the
        // track.
        std::vector<Key> keys;
        const std::string why = dsys::sync::read_track_file(path, keys);
        if (why.empty()) {
            tracks[i].set_keys(std::move(keys));
            ++read;
        } else {
            say(printable(path) + ": " + why + "; playing its shipped keys");
            // Set again, not just left alone: the track may hold keys from an earlier load or the
            // editor.
            tracks[i].set_keys(shipped(*all[i]));
        }
    }
    return read;
}

std::string write_track_files(const std::string &base)
{
    // Stops at the first failure; the files written before it stay.
    for (const Track &t : show_tracks()) {
        const std::string why =
            dsys::sync::write_track_file(dsys::sync::track_file_path(base, t.name()), t.keys());
        if (!why.empty())
            return why;
    }
    return "";
}

}  // namespace showtracks
