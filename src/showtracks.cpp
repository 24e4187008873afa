// The show's synced values at run time.
#include "showtracks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dsys/sync/trackfile.h"
#include "orvalis/printable.h"

namespace showtracks {

namespace {

namespace sc = showcontent;
using dsys::sync::Key;
using dsys::sync::Track;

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

}  // namespace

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
    std::size_t read = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::string path = dsys::sync::track_file_path(base, tracks[i].name());
        std::vector<Key> keys;
        const std::string why = dsys::sync::read_track_file(path, keys);
        if (why.empty()) {
            tracks[i].set_keys(std::move(keys));
            ++read;
        } else {
            say(printable(path) + ": " + why + "; playing its shipped keys");
            tracks[i].set_keys(shipped(*all[i]));
        }
    }
    return read;
}

std::string write_track_files(const std::string &base)
{
    for (const Track &t : show_tracks()) {
        const std::string why =
            dsys::sync::write_track_file(dsys::sync::track_file_path(base, t.name()), t.keys());
        if (!why.empty())
            return why;
    }
    return "";
}

}  // namespace showtracks
