// The lava ball: two passes of thirty additive, self-lit shells around a textured core (inner
// sides first, then outer), a light radial blur, and the credits sliding in one by one.
#include "part_volsph.h"

#include <cmath>
#include <string>

#include "dsys/rendertarget.h"
#include "dsys/softtargets.h"
#include "dsys/timeline.h"
#include "orvalis/aseimport.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/xformnode.h"
#include "partcontent.h"
#include "showcontent.h"
#include "showtracks.h"

using part_volsph::CREDITS;
using part_volsph::SHELLS;

namespace {

namespace content = showcontent::volsph;
using showcontent::spheres::MODELS;

// ---- the scene ----
const Vector3 LIGHT_POSITION(10, 10, -20);

}  // namespace

// ---- set-up ----

PartVolSph::PartVolSph() : Part()
{
    set_name(content::PART);

    state.light.set_position(LIGHT_POSITION, XFORM_LOCAL_PRS);
    // Only a starting place, for time 0: draw() sets the position again each frame from the
    // distance track.
    state.camera.set_position(Vector3(0.0f, 0.0f, -part_volsph::camera_distance(0)),
                              XFORM_LOCAL_PRS);
    part_volsph::tracks();

    set_load_path(showcontent::DATA_DIR, PATH_MODELS);
    state.blur = &showtracks::show_track(content::BLUR);

    state.shell = partcontent::ase_object(
        content::SHELL, MODELS.name(),
        std::string("failed to load object ") + content::SHELL + " from " + MODELS.name());
    // Each early return leaves `built` false, so complete() reports false and draw() does nothing.
    if (!state.shell)
        return;
    state.core = partcontent::ase_object(
        content::CORE, MODELS.name(),
        std::string("failed to load object ") + content::CORE + " from " + MODELS.name());
    if (!state.core)
        return;
    state.shell_texture =
        partcontent::texture(content::SHELL_TEXTURE.path(),
                             std::string("failed to load ") + content::SHELL_TEXTURE.path());
    if (!state.shell_texture)
        return;
    state.core_texture =
        partcontent::texture(content::CORE_TEXTURE.path(),
                             std::string("failed to load ") + content::CORE_TEXTURE.path());
    if (!state.core_texture)
        return;

    // Unlike the objects and lava textures, a missing credit picture does not end the set-up.
    for (int i = 0; i < CREDITS; ++i) {
        const std::string path = content::CREDITS[i].path();
        state.credits[i] = partcontent::texture(path, "could not load: " + path);
    }

    state.core->get_material_ptr()->set_texture(state.core_texture, 0);
    state.shell->get_material_ptr()->set_texture(state.shell_texture, 0);

    // Black diffuse and ambient: the shells' look is their glow and their texture.
    Material *m = state.shell->get_material_ptr();
    m->emissive_color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m->diffuse_color = Color(0, 0, 0, 255);
    m->ambient_color = m->diffuse_color;

    // One and one adds each shell's colour unscaled, so alpha plays no part and the order of the
    // shells does not change the sum.
    state.shell->set_blending_mode(GL_ONE, GL_ONE);
    state.shell->set_blending(true);

    // Neither mesh is edited after loading: frames change only rotation, scale and the shell's
    // emissive colour.
    state.core->set_dynamic(false);
    state.shell->set_dynamic(false);

    state.built = true;
}

// Defined here, where SceneObject is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
PartVolSph::~PartVolSph() = default;

// ---- the frame ----

void PartVolSph::draw()
{
    if (!state.built)
        return;
    const unsigned long T = time;
    const unsigned long start = partcontent::demo_start(*this, part_volsph::SCRIPT_START);

    state.camera.set_position(Vector3(0.0f, 0.0f, -part_volsph::camera_distance(T, start)),
                              XFORM_LOCAL_PRS);
    state.camera.activate(XFORM_LOCAL_PRS);
    state.light.set_gl_light(0, XFORM_LOCAL_PRS);

    // The angle is time times the current spin, not a running sum, so it needs no replay after a
    // seek. A change of spin therefore shifts the angle by the whole elapsed time: at 10 s, going
    // from 1.0 to 1.1 moves it from 10 to 11.
    draw_ball(dsys::seconds(T) * part_volsph::spin(T, start));
    // The blur's row comes from the demo clock, not from the part time T.
    const float blur = float(state.blur->value(showtracks::row_at(demo_time_of_frame())));
    dsys::radial_blur(dsys::rt_tex[0], blur, Vector2(0.5f, 0.5f), false);

    // Drawn after the blur, so the credits stay sharp.
    if (part_volsph::credits_shown(T, start))
        draw_credits(part_volsph::credits_time(T, start), part_volsph::slide_at(T, start));
}

// Into t0: the shells' inner sides, the core, then the shells' outer sides.
void PartVolSph::draw_ball(float t)
{
    state.core->set_rotation(Vector3(t, 2.0f * t, 0.0f), XFORM_LOCAL_PRS);
    state.shell->set_rotation(Vector3(t, 2.0f * t, 0.0f), XFORM_LOCAL_PRS);
    // The soft path needs all three targets; without any one of them the shells are drawn straight
    // into t0.
    if (dsys::soft_tex[0] && dsys::soft_tex[1] && dsys::rt_tex[0]) {
        draw_ball_soft();
        return;
    }

    ::set_render_target(dsys::rt_tex[0]);

    // With depth testing on, nearer shells could hide those behind them. Drawing order alone does
    // the layering here.
    set_zbuffering(false);

    // With back faces culled, the counter-clockwise pass shows the shells' inner sides.
    set_front_face(GL_CCW);
    shell_pass();

    // Set before the core, so that the core shows its outer side too, and kept for the second
    // shell pass.
    set_front_face(GL_CW);
    state.core->render(XFORM_LOCAL_PRS);

    ::set_render_target(dsys::rt_tex[0]);
    shell_pass();

    set_zbuffering(true);
    ::set_render_target(nullptr);
}

// The caller chooses the target, the front face and the depth state. Scale and level start again
// at 1 on each call, so both passes draw the same set of shells.
void PartVolSph::shell_pass()
{
    // Shell k gets scale 1 + k * step and level 1 - k * fade. With a step of 0.01 and a fade of
    // 0.03, k = 10 gives 1.1 and 0.7. Nothing clamps the level, so fade times (SHELLS - 1) must
    // not exceed 1 if the last shell is not to go negative.
    const float step = part_volsph::shell_step_value();
    const float fade = part_volsph::shell_fade_value();
    float scale = 1.0f;
    float level = 1.0f;
    SceneObject &shell = *state.shell;
    ObjectRun shells;
    for (int k = 0; k < SHELLS; ++k) {
        // All layers share one object and one material, so colour and scale must be set before
        // each render.
        shell.get_material_ptr()->emissive_color = Color(level, level, level, 1.0f);
        shell.set_scaling(Vector3(scale, scale, scale), XFORM_LOCAL_PRS);
        shells.render(shell, XFORM_LOCAL_PRS);
        scale += step;
        level -= fade;
    }
}

void PartVolSph::draw_credits(unsigned long ms, const part_volsph::Slide &slide)
{
    set_alpha_blending(true);
    // Source alpha scales what a line adds and the screen keeps its full value, so credits can
    // only brighten the picture.
    set_blend_func(GL_SRC_ALPHA, GL_ONE);
    {
        // One set-up for all the lines; each line is its own picture.
        dsys::OverlayBatch lines(state.credits[0], false);
        for (int i = 0; i < CREDITS; ++i) {
            Vector2 corner1, corner2;
            part_volsph::credit_corners(i, ms, corner1, corner2, slide);
            // A line at alpha 0 adds nothing (source alpha, one): it is not drawn.
            const float alpha = part_volsph::credit_alpha(i, ms, slide);
            if (alpha <= 0.0f)
                continue;
            // The picture must be switched before the line is added.
            lines.change_texture(state.credits[i]);
            lines.add(corner1, corner2, Color(0.0f, 0.0f, 0.0f, alpha));
        }
    }
    // The batch's block has closed by now, so its destructor runs while blending is still on.
    set_alpha_blending(false);
}
