// The CPU's mipmap chain: every byte of a pixel averaged at once in a 32-bit word.
#include "orvalis/mipmaps.h"

#include <cstddef>

namespace {

// The rounded-up mean (a + b + 1) / 2 of each of the four bytes of `a` and `b`, with no carry
// from one byte into the next.
inline uint32_t mean_bytes(uint32_t a, uint32_t b)
{
    return (a | b) - (((a ^ b) & 0xfefefefeu) >> 1);
}

// One level from the one above it. A side already at 1 pairs each pixel with itself.
void halve(const uint32_t *src, unsigned int sw, unsigned int sh, uint32_t *dst)
{
    const unsigned int dw = level_side(sw, 1), dh = level_side(sh, 1);
    const unsigned int dx = sw > 1 ? 1 : 0;
    const unsigned int dy = sh > 1 ? sw : 0;
    for (unsigned int y = 0; y < dh; ++y) {
        const uint32_t *row = src + std::size_t(y) * (sh > 1 ? 2 : 1) * sw;
        for (unsigned int x = 0; x < dw; ++x) {
            const uint32_t *p = row + x * (sw > 1 ? 2 : 1);
            *dst++ = mean_bytes(mean_bytes(p[0], p[dx]), mean_bytes(p[dy], p[dy + dx]));
        }
    }
}

}  // namespace

bool halves_exactly(unsigned int width, unsigned int height)
{
    return width && height && !(width & (width - 1)) && !(height & (height - 1));
}

std::vector<PixelBuffer> mipmap_levels(const uint32_t *pixels, unsigned int width,
                                       unsigned int height)
{
    std::vector<PixelBuffer> levels;
    if (!pixels || !halves_exactly(width, height))
        return levels;
    const uint32_t *above = pixels;
    unsigned int w = width, h = height;
    while (w > 1 || h > 1) {
        const unsigned int nw = level_side(w, 1), nh = level_side(h, 1);
        PixelBuffer level(alloc_image((unsigned long)nw * nh));
        if (!level)
            return {};
        halve(above, w, h, level.get());
        above = level.get();
        levels.push_back(std::move(level));
        w = nw;
        h = nh;
    }
    return levels;
}
