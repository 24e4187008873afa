// The soft render targets and the two steps around them: clearing the corner they are
// drawn in, and laying one over the current target.
#include "dsys/softtargets.h"

#include <memory>

#include "dsys/rendertarget.h"
#include "orvalis/rendershadow.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"

namespace dsys {

// Written by create_soft_targets() and delete_soft_targets() only.
Texture *soft_tex[SOFT_COUNT] = {nullptr, nullptr};

namespace {
std::unique_ptr<Texture> halves[SOFT_COUNT];
}  // namespace

void create_soft_targets(int width, int height)
{
    delete_soft_targets();
    const int w = width / SOFT_DIVISOR > 0 ? width / SOFT_DIVISOR : 1;
    const int h = height / SOFT_DIVISOR > 0 ? height / SOFT_DIVISOR : 1;
    for (int i = 0; i < SOFT_COUNT; ++i) {
        halves[i] = std::make_unique<Texture>(w, h);
        soft_tex[i] = halves[i].get();
        // Stretched over a whole target: the edge rows must not mix with the opposite edge's.
        set_texture(0, soft_tex[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

void delete_soft_targets()
{
    for (Texture *target : soft_tex)
        if (target && get_render_target() == target)
            set_render_target(nullptr);
    for (int i = 0; i < SOFT_COUNT; ++i) {
        halves[i].reset();
        soft_tex[i] = nullptr;
    }
}

void clear_target_area()
{
    set_alpha_blending(false);
    overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, 1.0f),
            false);
}

void set_detail_bias(float levels)
{
    render_shadow::select_unit(0);
    // +0 itself for the default: a bias of -0 is a sampler state of its own to the driver, and
    // llvmpipe samples slower with it in every later draw.
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, levels != 0.0f ? -levels : 0.0f);
}

void lay_target(const Texture *target, bool added)
{
    set_alpha_blending(added);
    if (added)
        set_blend_func(GL_ONE, GL_ONE);
    overlay(target, Vector2(0.0f, 1.0f), Vector2(1.0f, 0.0f), Color(1.0f), false);
    set_alpha_blending(false);
}

}  // namespace dsys
