// The finale: the picture on a finely subdivided plane, its blur sweep, ripples, camera flight and
// fade-out, then the title band and the particle streams.
#include "part_pic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsys/rendertarget.h"
#include "dsys/timeline.h"
#include "orvalis/curve.h"
#include "orvalis/geometry.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/xformnode.h"
#include "partcontent.h"
#include "showcontent.h"
#include "trackwindow.h"

using part_pic::PARTICLES;
using part_pic::PATHS;

namespace {

using dsys::Window;

namespace content = showcontent::pic;
// Asked for by name every frame the title shows; one string for all of them, so that asking
// allocates nothing.
const std::string TITLE_PICTURE = content::TITLE.path();

// ---- the scene ----
const Vector3 LIGHT_POSITION(0, 50, -80);
const Vector2 PLANE_SIZE(32.0f, 24.0f);
const int PLANE_SUBDIVISIONS = 50;
const Vector3 CAMERA_PATH[5] = {
    Vector3(0, 0, -26),  Vector3(-30, 10, -66), Vector3(-40, 10, -106),
    Vector3(0, 0, -116), Vector3(30, -10, -96),
};
const Vector3 CAMERA_HOLD(30, -10, -96);
const float PARTICLE_X[4] = {1.3f, 0.9f, 0.4f, -0.2f};
const float SPRITE_HALF = 0.04f;
// The camera's flight until the first frame puts it in the flight track's window: the shipped
// one.
const Window CAMERA_FLIGHT{14000, 23000};

}  // namespace

// ---- set-up ----

PartPic::PartPic() : Part()
{
    set_name(content::PART);

    state.light.set_position(LIGHT_POSITION, XFORM_LOCAL_PRS);

    state.plane = std::make_unique<SceneObject>();
    SceneObject &plane = *state.plane;
    create_plane(plane.get_mod_mesh(), Plane(Vector3(0, 0, 0), Vector3(0, 0, -1)), PLANE_SIZE,
                 PLANE_SUBDIVISIONS);
    plane.get_material_ptr()->set_texture(partcontent::texture(content::PAINTING.path()), 0);
    plane.set_blending(true);
    state.plane_alpha_at_load = plane.get_material_ptr()->alpha;

    const VertexArray &va = plane.get_mesh().get_vertex_array();
    state.plane_rest.assign(va.get_data(), va.get_data() + va.get_count());

    state.cam_path = std::make_unique<CatmullRomSpline>();
    for (const Vector3 &p : CAMERA_PATH)
        state.cam_path->add_control_point(p);
    state.cam_path->set_arc_parametrization(true);
    state.camera.add_controller(
        MotionController(state.cam_path.get(), CAMERA_FLIGHT.start, CAMERA_FLIGHT.end, TIME_CLAMP),
        CTRL_TRANSLATION);

    for (int r = 0; r < PATHS; ++r) {
        CatmullRomSpline &path = state.paths[r];
        for (float x : PARTICLE_X)
            path.add_control_point(Vector3(x, 0.25f + 0.5f * frand(), 0.0f));
        path.set_arc_parametrization(true);
        for (int q = 0; q < PARTICLES; ++q)
            state.delay[r][q] = 0.1f * frand();
    }

    state.sprite = partcontent::texture(content::PARTICLE.path());
    // Loaded with the rest, so that the first frame of the title does not read the file.
    partcontent::texture(TITLE_PICTURE);
}

PartPic::~PartPic() = default;

void PartPic::ripple(unsigned long T)
{
    Mesh &mesh = state.plane->get_mod_mesh();
    VertexArray &va = mesh.get_mod_vertex_array();
    Vertex *v = va.get_mod_data();
    const std::vector<Vertex> &rest = state.plane_rest;
    const unsigned n = va.get_count() < rest.size() ? va.get_count() : unsigned(rest.size());
    for (unsigned i = 0; i < n; ++i) {
        const Vector3 &p = rest[i].pos;
        v[i].pos = p + Vector3(0.0f, 0.0f, part_pic::ripple_height(p, T));
    }
    mesh.calculate_normals();
}

void PartPic::catch_up(const dsys::PartHistory &history)
{
    // The plane keeps the last ripple and the last fade-out alpha written; all else is
    // computed anew each frame.
    unsigned long T, start;
    state.plane->get_material_ptr()->alpha =
        last_time_in_windows(history, *state.tracks.fade_out, T, start)
            ? part_pic::plane_alpha(state.tracks, start, T)
            : state.plane_alpha_at_load;
    if (last_time_in_windows(history, *state.tracks.ripple, T, start)) {
        ripple(T);
    } else {
        VertexArray &va = state.plane->get_mod_mesh().get_mod_vertex_array();
        const std::vector<Vertex> &rest = state.plane_rest;
        const unsigned n = va.get_count() < rest.size() ? va.get_count() : unsigned(rest.size());
        std::copy(rest.begin(), rest.begin() + n, va.get_mod_data());
    }
}

// The latest frame of `history` in a window of `track`: its part time and the demo time of its
// run's part time 0.
bool PartPic::last_time_in_windows(const dsys::PartHistory &history, const dsys::sync::Track &track,
                                   unsigned long &T, unsigned long &start)
{
    const std::vector<dsys::PartRun> &runs = history.runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        start = history.grid().tick(run->first_frame);
        for (std::size_t w = track.keys().size(); w-- > 0;) {
            if (!trackwindow::opens(track, w))
                continue;
            const Window window = trackwindow::stretch(track, w, start);
            if (history.last_time_in(*run, window.start, window.end, T))
                return true;
        }
    }
    return false;
}

// ---- the frame ----

void PartPic::draw()
{
    const unsigned long T = time;
    state.start = demo_time_of_frame() - time;

    place_camera(T);
    state.light.set_gl_light(0, XFORM_LOCAL_PRS);

    const bool sweep = part_pic::blur_sweep(state.tracks, state.start, T);
    if (sweep)
        ::set_render_target(dsys::rt_tex[0]);
    draw_plane(T);
    if (sweep)
        sweep_onto_screen(T);

    if (part_pic::fading_in(state.tracks, state.start, T))
        fade_from_black(T);
    if (part_pic::title_shown(state.tracks, state.start, T))
        draw_title(T);
    draw_particles(T);
}

void PartPic::place_camera(unsigned long T)
{
    if (part_pic::camera_held(state.tracks, state.start, T)) {
        state.camera.set_position(CAMERA_HOLD, XFORM_LOCAL_PRS);
        state.camera.activate(XFORM_LOCAL_PRS);
    } else {
        Window flight;
        if (part_pic::flight(state.tracks, state.start, T, flight))
            for (MotionController &c : state.camera.get_controllers(CTRL_TRANSLATION))
                c.set_time_range(uint32_t(flight.start), uint32_t(flight.end));
        // The hold position must not offset the path when the part is started again.
        state.camera.set_position(Vector3(0, 0, 0), XFORM_LOCAL_PRS);
        state.camera.activate(static_cast<uint32_t>(T));
    }
}

// The picture on its plane, fading out and rippling in their stretches.
void PartPic::draw_plane(unsigned long T)
{
    // Outside the fade the alpha keeps the last value written.
    if (part_pic::fading_out(state.tracks, state.start, T))
        state.plane->get_material_ptr()->alpha =
            part_pic::plane_alpha(state.tracks, state.start, T);

    if (part_pic::rippling(state.tracks, state.start, T))
        ripple(T);

    state.plane->render(XFORM_LOCAL_PRS);
}

// Many dark layers, added up, give a bright streaked picture.
void PartPic::sweep_onto_screen(unsigned long T)
{
    dsys::overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, 0.94f),
                  true);
    ::set_render_target(nullptr);
    clear(Color(0));
    dsys::radial_blur(dsys::rt_tex[0], part_pic::blur_amount(state.tracks, state.start, T),
                      part_pic::blur_center(state.tracks, state.start, T), true);
}

void PartPic::fade_from_black(unsigned long T)
{
    dsys::overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f),
                  Color(0.0f, 0.0f, 0.0f, part_pic::fade_alpha(state.tracks, state.start, T)),
                  true);
}

void PartPic::draw_title(unsigned long T)
{
    Vector2 corner1, corner2;
    part_pic::title_corners(state.tracks, state.start, T, corner1, corner2);
    dsys::overlay(get_texture(TITLE_PICTURE), corner1, corner2,
                  Color(1.0f, 1.0f, 1.0f, part_pic::title_alpha(state.tracks, state.start, T)),
                  true);
}

// Added onto the picture, all of a frame's sparks in one draw.
void PartPic::draw_particles(unsigned long T)
{
    set_alpha_blending(true);
    set_blend_func(GL_ONE, GL_ONE);
    {
        dsys::OverlayBatch sparks(state.sprite, false);
        for (int r = 0; r < PATHS; ++r)
            for (int q = 0; q < PARTICLES; ++q) {
                const float x =
                    part_pic::particle_param(state.tracks, state.start, T, q, state.delay[r][q]);
                const Vector3 P = state.paths[r].interpolate(x);
                sparks.add_sprite(Vector2(P.x - SPRITE_HALF, P.y - SPRITE_HALF),
                                  Vector2(P.x + SPRITE_HALF, P.y + SPRITE_HALF), Color(1));
            }
    }
    set_alpha_blending(false);
}
