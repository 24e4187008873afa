// The furry ball: sine-displaced sphere vertices, ten blended fur shells, the turning backdrop,
// a light radial blur over all of it and the greetings added on top.
#include "part_hairy.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "dsys/rendertarget.h"
#include "dsys/timeline.h"
#include "orvalis/aseimport.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/xformnode.h"
#include "partcontent.h"
#include "showcontent.h"

namespace {

namespace content = showcontent::hairy;
using showcontent::spheres::MODELS;

// ---- the scene ----
const Vector3 LIGHT_POSITION(0, 10, -20);
const Vector2 BACKDROP_SIZE(9.0f, 9.0f);
// shell_alpha() and shell_scale() divide by ten on their own, so this count can't change alone:
// with 12 shells, shell 11 would get an alpha of 1 - 11/10 = -0.1.
const int SHELLS = 10;

}  // namespace

// ---- set-up ----

PartHairy::PartHairy() : Part()
{
    set_name(content::PART);
    // Called for its side effect: the track lookup is done during set-up, not in the first frame.
    part_hairy::tracks();

    state.light.set_position(LIGHT_POSITION, XFORM_LOCAL_PRS);
    // Only a starting value, for part time 0 at the script's start; draw() sets the distance again
    // each frame.
    state.camera.set_position(Vector3(0.0f, 0.0f, -part_hairy::camera_distance(0)),
                              XFORM_LOCAL_PRS);

    set_load_path(showcontent::DATA_DIR, PATH_MODELS);

    state.sphere = partcontent::ase_object(content::BALL, MODELS.name(),
                                           std::string("failed to load object \"") + content::BALL +
                                               "\" from \"" + MODELS.name() + "\"");
    // Leaving here keeps greetz_plane null as well, so complete() stays false and draw() returns
    // at once.
    if (!state.sphere)
        return;

    const VertexArray &va = state.sphere->get_mesh().get_vertex_array();
    // Copied before the first displace(). Each frame starts from these positions, so displacements
    // never pile up on one another.
    state.sphere_rest.assign(va.get_data(), va.get_data() + va.get_count());

    state.fur_texture = partcontent::texture(content::FUR.path());
    state.greetz_background = partcontent::texture(content::GREETZ_BACKGROUND.path());
    state.greetz_text = partcontent::texture(content::GREETZ_TEXT.path());
    // A show without it is a complete show.
    state.greetz_surround = partcontent::optional_texture(content::GREETZ_SURROUND.path());

    state.greetz_plane = std::make_unique<SceneObject>();
    // The normal points down negative z, the side the camera is on for a positive distance.
    create_plane(state.greetz_plane->get_mod_mesh(), Plane(Vector3(0, 0, 0), Vector3(0, 0, -1)),
                 BACKDROP_SIZE, 1);
    state.greetz_plane->get_material_ptr()->set_texture(state.greetz_background, 0);
    // The square passes through the origin and is drawn before the sphere. Without depth writes it
    // can't hide the parts of the ball that lie behind its plane.
    state.greetz_plane->set_zwrite(false);
    state.greetz_plane->set_blending(true);  // its picture's edge fades out over the surround
}

PartHairy::~PartHairy() = default;

// Uses the part's own `time`, so calling it twice within a frame gives the same shape. Only the
// positions are written.
void PartHairy::displace(float amplitude, float speed)
{
    if (!state.sphere)
        return;
    VertexArray &va = state.sphere->get_mod_mesh().get_mod_vertex_array();
    Vertex *v = va.get_mod_data();
    const std::vector<Vertex> &rest = state.sphere_rest;
    // The smaller of the two counts keeps both the read and the write in bounds if mesh and rest
    // copy ever differ in size.
    const unsigned n = va.get_count() < rest.size() ? va.get_count() : unsigned(rest.size());
    for (unsigned i = 0; i < n; ++i)
        v[i].pos = part_hairy::displaced(rest[i].pos, amplitude, speed, time);
}

// ---- the frame ----

void PartHairy::draw()
{
    if (!complete())
        return;
    const unsigned long T = time;
    const float t = dsys::seconds(T);
    // Every track-driven value below gets this start together with T, so they all read the tracks
    // at the same moment.
    const unsigned long start = partcontent::demo_start(*this, part_hairy::SCRIPT_START);

    state.camera.set_position(Vector3(0.0f, 0.0f, -part_hairy::camera_distance(T, start)),
                              XFORM_LOCAL_PRS);
    state.camera.activate(XFORM_LOCAL_PRS);
    state.light.set_gl_light(0, XFORM_LOCAL_PRS);

    // Done before either pass over the sphere, so the solid ball and its shells share one shape.
    displace(part_hairy::displace_amplitude(T, start), part_hairy::displace_speed(T, start));
    state.sphere->set_rotation(Vector3(t, t, 0.0f), XFORM_LOCAL_PRS);

    ::set_render_target(dsys::rt_tex[0]);
    // The order matters: the backdrop leaves no depth behind, the solid sphere covers it, and the
    // shells blend over both.
    draw_backdrop(t);
    state.sphere->render(XFORM_LOCAL_PRS);
    draw_fur_shells();
    ::set_render_target(nullptr);

    // The blur reads rt_tex[0], so the target has to be switched back first. The greetings come
    // after it and stay sharp.
    blur_onto_screen(part_hairy::blur_amount(T, start));
    if (part_hairy::greetings_shown(T, start))
        add_greetings();
}

// The surround, where there is one, and the backdrop square turning behind the sphere.
void PartHairy::draw_backdrop(float t)
{
    if (state.greetz_surround)
        dsys::overlay(state.greetz_surround, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(1),
                      false);
    state.greetz_plane->set_rotation(Vector3(0.0f, 0.0f, t), XFORM_LOCAL_PRS);
    state.greetz_plane->render(XFORM_LOCAL_PRS);
}

// The sphere again in growing, fading shells with the fur picture; it is left as it was before.
void PartHairy::draw_fur_shells()
{
    SceneObject &sphere = *state.sphere;
    // Shell 0 has scale 1 and coincides with the solid sphere, so a depth test would have to
    // settle ties. With it off, the shells blend in loop order, from the inside out.
    set_zbuffering(false);
    sphere.set_blending(true);
    sphere.get_material_ptr()->set_texture(state.fur_texture, 0);
    ObjectRun shells;
    for (int i = 0; i < SHELLS; ++i) {
        // Shell 3, for example, is drawn at scale 1.06 with alpha 0.7.
        const float scale = part_hairy::shell_scale(i);
        sphere.get_material_ptr()->alpha = part_hairy::shell_alpha(i);
        sphere.set_scaling(Vector3(scale, scale, scale), XFORM_LOCAL_PRS);
        shells.render(sphere, XFORM_LOCAL_PRS);
    }
    shells.finish();

    // The next frame's solid pass uses this same object. Without the reset it would be drawn
    // blended, with the fur picture and at the last shell's scale of 1.18.
    sphere.set_scaling(Vector3(1, 1, 1), XFORM_LOCAL_PRS);
    sphere.get_material_ptr()->set_texture(nullptr, 0);
    sphere.set_blending(false);
    set_zbuffering(true);
}

// Expects the screen to be the current target: the clear would otherwise wipe the scene that is
// about to be blurred.
void PartHairy::blur_onto_screen(float amount)
{
    clear(Color(0));
    clear_zbuffer_stencil(1.0f, 0);
    dsys::radial_blur(dsys::rt_tex[0], amount, Vector2(0.5f, 0.5f), false);
}

// Added onto the picture: black in the text adds nothing.
void PartHairy::add_greetings()
{
    set_alpha_blending(true);
    // Source and destination both count in full: 0.3 of text over 0.5 of picture gives 0.8.
    set_blend_func(GL_ONE, GL_ONE);
    dsys::overlay(state.greetz_text, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(0), false);
    set_alpha_blending(false);
}
