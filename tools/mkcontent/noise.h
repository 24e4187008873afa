// Procedural noise for textures: gradient noise (tileable in 2D), fractal sums and cell noise.
#ifndef MKCONTENT_NOISE_H
#define MKCONTENT_NOISE_H

#include <cstdint>

#include "vecmath.h"

// Gradient noise in about [-1, 1]. The 2D form repeats every period_x by period_y lattice cells
// (0 means no repetition), so textures built from it tile seamlessly.
float noise2(float x, float y, int period_x, int period_y, uint32_t seed);
float noise3(V3 p, uint32_t seed);

// Fractal sums of octaves of halving amplitude and doubling frequency, normalised to about [-1, 1].
float fbm2(float x, float y, int octaves, int period_x, int period_y, uint32_t seed);
float fbm3(V3 p, int octaves, uint32_t seed);
// Ridged variant in [0, 1]: sharp crests where the noise crosses zero.
float ridged2(float x, float y, int octaves, int period_x, int period_y, uint32_t seed);

// Cell noise: distances to the nearest and second-nearest feature point (one point per cell).
struct CellDistance {
    float f1, f2;
    uint32_t id;  // hash of the nearest point's cell, for per-cell colours
};
CellDistance cells2(float x, float y, int period_x, int period_y, uint32_t seed);
CellDistance cells3(V3 p, uint32_t seed);

#endif
