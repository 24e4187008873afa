// Mipmap levels made on the CPU, so a picture decoded on a worker thread arrives with its levels
// and the GL thread only uploads them. The filter is the driver's own for GL_GENERATE_MIPMAP on
// the software rasteriser the show is made on: each channel of a level's pixel is the rounded
// mean of the rounded means of its two source rows' pairs, so a texture looks the same whichever
// side made its levels.
#ifndef ORVALIS_MIPMAPS_H
#define ORVALIS_MIPMAPS_H

#include <cstdint>
#include <vector>

#include "orvalis/image.h"

// True when every side is a power of two: each level then halves its source exactly. Other
// sizes leave their levels to the driver, whose rule for odd sides this does not copy.
bool halves_exactly(unsigned int width, unsigned int height);

// The side of level `level` of a picture side `side`: halved per level, never below 1.
constexpr unsigned int level_side(unsigned int side, int level)
{
    return (side >> level) ? (side >> level) : 1u;
}

// Levels 1 to the last (1 x 1) of a picture of 0xAARRGGBB pixels, each level_side(width, i) x
// level_side(height, i). None when the picture does not halve exactly, has no pixels, or memory
// for a level cannot be had.
std::vector<PixelBuffer> mipmap_levels(const uint32_t *pixels, unsigned int width,
                                       unsigned int height);

#endif
