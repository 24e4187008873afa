// Two render targets at half the sides of t0..t3: what is soft enough is drawn on a quarter of
// a target's pixels and stretched over the target once.
#ifndef DSYS_HALFTARGETS_H
#define DSYS_HALFTARGETS_H

class Texture;

namespace dsys {

// Made and deleted with t0..t3 (create_render_targets, delete_render_targets); lent like
// rt_tex, none while the targets are not made.
constexpr int HALF_COUNT = 2;
extern Texture *half_tex[HALF_COUNT];

// From create_render_targets: the targets at half of `width` x `height` (at least 1 each way).
void create_half_targets(int width, int height);
void delete_half_targets();

// The picture area's lower-left `target`-sized corner, where that target is drawn, cleared to
// opaque black; nothing outside it. Call it while `target` is the render target.
void clear_target_area(const Texture *target);

// Textures on unit 0 sampled from the mipmap level `levels` finer than the pixels' own (the GL's
// LOD bias, negated): what is drawn at half size picks the level the full size would (1), and
// 0 restores the default. Textures without mipmaps are not affected.
void set_detail_bias(float levels);

// `target` stretched over the current viewport, upright: added (one, one) when `added`, else
// replacing the picture. Blending is off after it; the overlay's restore rules apply.
void lay_target(const Texture *target, bool added);

}  // namespace dsys

#endif
