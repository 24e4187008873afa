// The exported track files: one per track, named BASE_ + the encoded track name + ".track",
// holding the key count (i32) and per key its row (i32), value (f32) and interpolation (u8),
// little-endian, no padding. No GL, no SDL.
#ifndef DSYS_SYNC_TRACKFILE_H
#define DSYS_SYNC_TRACKFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dsys/sync/track.h"

namespace dsys {
namespace sync {

// Far above any track a person keys (a key a row for the whole show is a few thousand).
constexpr std::uint64_t MAX_TRACK_FILE_BYTES = 1ull << 20;
constexpr std::size_t TRACK_KEY_BYTES = 9;

// The name as a file name: ASCII letters, digits, '.', '_' and '/' stay, every other byte is
// '-' and two upper-case hex digits ("part_pic:glow" -> "part_pic-3Aglow").
std::string encode_track_name(const std::string &name);
std::string track_file_path(const std::string &base, const std::string &name);

// The keys in `bytes`: "" when they are a track (the count fits the size exactly, rows from 0
// up and never down, a repeated row taken as the last of its keys, interpolations 0..3, finite
// values), else why not.
std::string parse_track(const unsigned char *bytes, std::size_t size, std::vector<Key> &keys);
std::vector<unsigned char> track_bytes(const std::vector<Key> &keys);

// The file at `path` through the bounded opener; "" or why not (the reason names no file).
std::string read_track_file(const std::string &path, std::vector<Key> &keys);
// Writes the file whole or not at all: into a temporary file beside it, then renamed over it.
// "" or why not.
std::string write_track_file(const std::string &path, const std::vector<Key> &keys);

}  // namespace sync
}  // namespace dsys

#endif
