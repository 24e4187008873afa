// Painting routines the picture modules share: skies, stars, glows, ridges and vignettes.
#ifndef MKCONTENT_PAINTKIT_H
#define MKCONTENT_PAINTKIT_H

#include <cstdint>
#include <vector>

#include "raster.h"

// Sky from top (t = 0) to bottom (t = 1) through the ramp, opaque.
void sky_gradient(Image &img, const std::vector<RampStop> &stops);
// Additive gaussian glow centred at (cx, cy), in pixels.
void glow(Image &img, float cx, float cy, float radius, V3 color, float intensity);
// Twinkling points: count stars above the row `max_y`, brightness scaled by `strength`.
void star_field(Image &img, int count, float max_y, float strength, uint32_t seed);
// A noisy skyline: everything below height(x) is painted with `color` (anti-aliased edge);
// base_y is the mean height in pixels, amplitude the spread, scale the feature width in pixels.
void ridge(Image &img, float base_y, float amplitude, float scale, V3 color, uint32_t seed,
           float alpha = 1);
// Darkens the corners; strength 0..1.
void vignette(Image &img, float strength);
// Multiplies every pixel by (1 + amount * noise) for a faint grain; deterministic.
void grain(Image &img, float amount, uint32_t seed);

#endif
