// Test helpers that write PNG fixtures with libpng (and plain byte files) into the working folder.
#ifndef TESTS_SUPPORT_PNGFIXTURE_H
#define TESTS_SUPPORT_PNGFIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace pngfixture {

// Writes a PNG of `width` x `height` with libpng. `samples` holds the rows top first, packed as
// the colour type and bit depth ask (16-bit samples big-endian, as PNG stores them). For
// PNG_COLOR_TYPE_PALETTE, `palette` holds r, g, b triples. false when libpng refuses.
bool write_png(
    const std::string &path, unsigned width, unsigned height, int color_type, int bit_depth,
    const std::vector<uint8_t> &samples, const std::vector<uint8_t> &palette = {},
    bool interlaced = false,
    const std::vector<uint8_t> &trns = {});  // tRNS: palette alphas, or the grey / r, g, b key

// 8-bit RGB (3 bytes a pixel) and RGBA (4 bytes a pixel), rows top first.
bool write_rgb(const std::string &path, unsigned width, unsigned height,
               const std::vector<uint8_t> &rgb);
bool write_rgba(const std::string &path, unsigned width, unsigned height,
                const std::vector<uint8_t> &rgba);

// Only the signature and a header claiming this size (no picture data): a file that asks a
// reader for a lot of memory for a few dozen bytes.
bool write_header_only(const std::string &path, unsigned width, unsigned height, int color_type);

bool write_bytes(const std::string &path, const std::string &bytes);
std::string read_bytes(const std::string &path);

}  // namespace pngfixture

#endif
