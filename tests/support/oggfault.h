// Ogg Vorbis files damaged the way a bad copy or a hostile file damages them, with every page's
// checksum kept valid so that the damage reaches the decoder: a setup header whose first codebook
// cannot be built, and two pieces chained into one file.
#ifndef TESTS_SUPPORT_OGGFAULT_H
#define TESTS_SUPPORT_OGGFAULT_H

#include <cstddef>
#include <utility>
#include <vector>

namespace music_test {

// `ogg` (one stream, as make_ogg writes it) with the first three codeword lengths of the setup
// header's first codebook set to one bit: an over-full code, which vorbisfile reads without
// complaint and libvorbis refuses only when it sets up decoding. Empty when `ogg` has no setup
// header of the expected layout.
std::vector<unsigned char> damage_setup_header(std::vector<unsigned char> ogg);

// 70 s of make_ogg's bursts at 8 kHz with two bytes of the setup header's codebooks changed
// (found by changing it at random; libvorbis 1.3.7's encoder). vorbisfile opens it and fails
// to set up decoding at the first read or seek; a read or seek after that divides by zero inside
// libvorbis (SIGFPE).
std::vector<unsigned char> damaged_setup_long_ogg();

// `ogg` with the bytes at the given offsets replaced, and the checksums of their pages set anew.
std::vector<unsigned char> change_bytes(
    std::vector<unsigned char> ogg,
    const std::vector<std::pair<std::size_t, unsigned char>> &bytes);

// `first` followed by `second` as one chained file, the second stream under another serial
// number (each stream as make_ogg writes it, with the same serial).
std::vector<unsigned char> chain_oggs(const std::vector<unsigned char> &first,
                                      std::vector<unsigned char> second);

}  // namespace music_test

#endif
