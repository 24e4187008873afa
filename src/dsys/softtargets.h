// Two render targets at a quarter of the sides of t0..t3: what is soft enough is drawn on a
// sixteenth of a target's pixels and stretched over the target once.
#ifndef DSYS_SOFTTARGETS_H
#define DSYS_SOFTTARGETS_H

class Texture;

namespace dsys {

// Made and deleted with t0..t3 (create_render_targets, delete_render_targets); lent like
// rt_tex, none while the targets are not made.
constexpr int SOFT_COUNT = 2;
// How many times smaller each side is, and the mipmap levels that makes (log2 of it).
constexpr int SOFT_DIVISOR = 4;
constexpr float SOFT_LEVELS = 2.0f;
extern Texture *soft_tex[SOFT_COUNT];

// From create_render_targets: the targets at `width` x `height` / SOFT_DIVISOR (at least 1
// each way).
void create_soft_targets(int width, int height);
void delete_soft_targets();

// The current viewport (the target being drawn into) filled opaque black, blending off after it;
// the overlay's restore rules apply.
void clear_target_area();

// Textures on unit 0 sampled from the mipmap level `levels` finer than the pixels' own (the GL's
// LOD bias, negated): what is drawn on a soft target picks the level a full-size target would
// with SOFT_LEVELS, and 0 restores the default. Textures without mipmaps are not affected.
void set_detail_bias(float levels);

// `target` stretched over the current viewport, upright: added (one, one) when `added`, else
// replacing the picture. Blending is off after it; the overlay's restore rules apply.
void lay_target(const Texture *target, bool added);

}  // namespace dsys

#endif
