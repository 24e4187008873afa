// The radial blur's growing, fading layers as the taps of one GLSL pass, for drivers with the
// shading language; the layered overlays stay for the others.
#ifndef DSYS_BLURPASS_H
#define DSYS_BLURPASS_H

#include "math/orvmath.h"

class Texture;

namespace dsys {

// How radial_blur draws its layers onto a target.
enum class BlurPath { LAYERS, SHADER };

// From create_render_targets: the shader path when the driver has the shading language, the
// program compiles and `fixed_function` is false; the layered path otherwise. Logs the choice
// ("Radial blur: one shader pass" or "Radial blur: layered overlays", with the reason when the
// program failed). Made again in the context that linked the program, the shader path keeps it
// and logs nothing; a program is linked, and the choice logged, once per context.
void choose_blur_path(bool fixed_function);
// The program deleted: the layered path until chosen again. (Deleting the render targets keeps
// it, as textures keep their GL names: the start-up makes the targets twice.)
void forget_blur_path();
BlurPath blur_path();

// What draw_blur_layers draws over opaque black, computed in one pass over the current
// viewport with blending off: the picture the layers leave in a target they were drawn into
// after it was filled black. false, and nothing drawn, without the shader path or for more
// layers than the pass takes (amount above 5.4).
bool draw_blur_pass(const Texture *texture, float amount, const Vector2 &center, bool additive);

}  // namespace dsys

#endif
