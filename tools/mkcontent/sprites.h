// Star sprites and billboard star fields shared by the scenes.
#ifndef MKCONTENT_SPRITES_H
#define MKCONTENT_SPRITES_H

#include <cstdint>

#include "meshgen.h"
#include "raster.h"

// A soft round glow with four thin rays, black at the border (for additive drawing).
Image star_sprite(int size, V3 core, V3 halo, float rays);
// `count` square billboards on a sphere shell of `radius` about the origin, each facing the
// centre, above the height `min_y`; sizes between size_lo and size_hi.
MeshData star_shell(int count, float radius, float min_y, float size_lo, float size_hi,
                    uint32_t seed);

#endif
