// The lava ball: two passes of thirty additive, self-lit shells around a textured core (inner
// sides first, then outer), a light radial blur, and the credits sliding in one by one.
#include "part_volsph.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "dsys/rendertarget.h"
#include "orvalis/aseimport.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/xformnode.h"

namespace {

const float CREDIT_Y[PartVolSph::CREDITS] = {-0.25f, 0.3f, -0.13f, 0.24f, 0.0f};

// Made by the constructor and kept for the whole run.
Texture *shell_texture = nullptr;
Texture *credits[PartVolSph::CREDITS] = {nullptr, nullptr, nullptr, nullptr, nullptr};
float credit_y[PartVolSph::CREDITS] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
// Set on the first frame drawn.
bool shell_values_ready = false;
float shell_step = 0.0f;
float shell_fade = 0.0f;

float seconds(unsigned long T)
{
    return T / 1000.0f;
}

}  // namespace

float volsph_credit_y(int i)
{
    return credit_y[i];
}

Texture *volsph_credit(int i)
{
    return credits[i];
}

Texture *volsph_shell_texture()
{
    return shell_texture;
}

PartVolSph::PartVolSph() : Part(), camera(), light(Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f))
{
    set_name("volsph");

    light.set_position(Vector3(10, 10, -20), XFORM_LOCAL_PRS);
    camera.set_position(Vector3(0, 0, -6), XFORM_LOCAL_PRS);

    set_load_path("data/", PATH_MODELS);

    shell = load_object_ase("SphereLow", "spheres.ase", ASE_FROM_FILE);
    if (!shell) {
        std::fprintf(stderr, "failed to load object SphereLow from spheres.ase\n");
        return;
    }
    core = load_object_ase("SphereMed", "spheres.ase", ASE_FROM_FILE);
    if (!core) {
        std::fprintf(stderr, "failed to load object SphereMed from spheres.ase\n");
        return;
    }
    shell_texture = get_texture("data/vol/lava02.png");
    if (!shell_texture) {
        std::fprintf(stderr, "failed to load data/vol/lava02.png\n");
        return;
    }
    core_texture = get_texture("data/lavacr_s.png");
    if (!core_texture) {
        std::fprintf(stderr, "failed to load data/lavacr_s.png\n");
        return;
    }

    for (int i = 0; i < CREDITS; ++i) {
        std::string path = "data/credits/credit#.png";
        path[path.find('#')] = char('0' + i);
        credits[i] = get_texture(path);
        if (!credits[i])
            std::fprintf(stderr, "could not load: %s\n", path.c_str());
    }

    core->get_material_ptr()->set_texture(core_texture, 0);
    shell->get_material_ptr()->set_texture(shell_texture, 0);

    // Black diffuse and ambient: the shells' look is their glow and their texture.
    Material *m = shell->get_material_ptr();
    m->emissive_color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m->diffuse_color = Color(0, 0, 0, 255);
    m->ambient_color = m->diffuse_color;

    shell->set_blending_mode(GL_ONE, GL_ONE);
    shell->set_blending(true);

    core->set_dynamic(false);
    shell->set_dynamic(false);

    for (int i = 0; i < CREDITS; ++i)
        credit_y[i] = CREDIT_Y[i];

    built = true;
}

PartVolSph::~PartVolSph()
{
    delete shell;
    shell = nullptr;
    delete core;
    core = nullptr;
}

bool PartVolSph::credits_shown(unsigned long T)
{
    return T >= 1000;
}

float PartVolSph::credit_x(int i, unsigned long ms)
{
    const float u = ms / 1000.0f;
    return 1.3f - u / 1.2f + 2.5f * i;
}

float PartVolSph::credit_alpha(int i, unsigned long ms)
{
    const float a = clamp(credit_x(i, ms), 0.0f, 1.0f);
    return Color(0.0f, 0.0f, 0.0f, std::cos(a * PI)).a;
}

void PartVolSph::credit_corners(int i, unsigned long ms, Vector2 &corner1, Vector2 &corner2)
{
    const Vector2 offset(credit_x(i, ms) / 10.0f, credit_y[i]);
    corner1 = Vector2(0.3f, 0.4f) + offset;
    corner2 = Vector2(0.8f, 0.6f) + offset;
}

float PartVolSph::shell_step_value()
{
    return (0.5f * 2.5f) / 30.0f;
}

float PartVolSph::shell_fade_value()
{
    return 1.0f / 30.0f;
}

float PartVolSph::shell_scale(int k)
{
    const float step = shell_step_value();
    float scale = 1.0f;
    for (int i = 0; i < k; ++i)
        scale += step;
    return scale;
}

float PartVolSph::shell_level(int k)
{
    const float fade = shell_fade_value();
    float level = 1.0f;
    for (int i = 0; i < k; ++i)
        level -= fade;
    return level;
}

void PartVolSph::shell_pass()
{
    float scale = 1.0f;
    float level = 1.0f;
    ObjectRun shells;
    for (int k = 0; k < SHELLS; ++k) {
        shell->get_material_ptr()->emissive_color = Color(level, level, level, 1.0f);
        shell->set_scaling(Vector3(scale, scale, scale), XFORM_LOCAL_PRS);
        shells.render(*shell, XFORM_LOCAL_PRS);
        scale += shell_step;
        level -= shell_fade;
    }
}

void PartVolSph::draw()
{
    if (!built)
        return;
    if (!shell_values_ready) {
        shell_step = shell_step_value();
        shell_fade = shell_fade_value();
        shell_values_ready = true;
    }
    const unsigned long T = time;
    const float t = seconds(T);

    camera.activate(XFORM_LOCAL_PRS);
    light.set_gl_light(0, XFORM_LOCAL_PRS);

    ::set_render_target(dsys::rt_tex[0]);

    core->set_rotation(Vector3(t, 2.0f * t, 0.0f), XFORM_LOCAL_PRS);
    shell->set_rotation(Vector3(t, 2.0f * t, 0.0f), XFORM_LOCAL_PRS);

    set_zbuffering(false);

    // With back faces culled, the counter-clockwise pass shows the shells' inner sides.
    set_front_face(GL_CCW);
    shell_pass();

    set_front_face(GL_CW);
    core->render(XFORM_LOCAL_PRS);

    ::set_render_target(dsys::rt_tex[0]);
    shell_pass();

    set_zbuffering(true);
    ::set_render_target(nullptr);

    dsys::radial_blur(dsys::rt_tex[0], 0.2f, Vector2(0.5f, 0.5f), false);

    if (credits_shown(T))
        draw_credits(T - 1000);
}

void PartVolSph::draw_credits(unsigned long ms)
{
    set_alpha_blending(true);
    set_blend_func(GL_SRC_ALPHA, GL_ONE);
    {
        // One set-up for all the lines; each line is its own picture.
        dsys::OverlayBatch lines(credits[0], false);
        for (int i = 0; i < CREDITS; ++i) {
            Vector2 corner1, corner2;
            credit_corners(i, ms, corner1, corner2);
            lines.change_texture(credits[i]);
            lines.add(corner1, corner2, Color(0.0f, 0.0f, 0.0f, credit_alpha(i, ms)));
        }
    }
    set_alpha_blending(false);
}
