// Music files made by the tests themselves: a small four-channel module (ProTracker layout) and
// an Ogg Vorbis file encoded with libvorbisenc, both with tone bursts at known times.
#ifndef TESTS_SUPPORT_MUSICFIXTURE_H
#define TESTS_SUPPORT_MUSICFIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace music_test {

// The module: speed 3 at 125 BPM (60 ms a row), one pattern of 64 rows (3.84 s), a decaying
// one-shot note every BURST_ROWS rows, so the sound starts afresh every BURST_MS and is
// silent for most of the time between.
constexpr int ROW_MS = 60;
constexpr int BURST_ROWS = 8;
constexpr int BURST_MS = ROW_MS * BURST_ROWS;
constexpr int MODULE_MS = 64 * ROW_MS;
std::vector<unsigned char> make_module();

// The Ogg file: `seconds` long at `rate` Hz with `channels` channels, a 100 ms tone burst every
// BURST_MS (starting at 0), silence between.
std::vector<unsigned char> make_ogg(int rate, int channels, double seconds);

bool write_file(const std::string &path, const std::vector<unsigned char> &bytes);

// Frames (pairs of 16-bit samples) in interleaved stereo `pcm`, from frame `from`, until the
// first whose either sample reaches `level` in size; -1 when none does.
long first_loud_frame(const std::vector<std::int16_t> &pcm, long from, int level);

}  // namespace music_test

#endif
