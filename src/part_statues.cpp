// Statues part: the camera follows its path through the statue scene while a knot morphs
// between two shapes at four places, stars glow additively, the picture twice swells through a
// radial blur, and between the blurs' middles everything is shown as a negative.
#include "part_statues.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dsys/rendertarget.h"
#include "dsys/timeline.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "partcontent.h"
#include "showcontent.h"
#include "trackwindow.h"

namespace {

// ---- the part's table: its content and its constants (its timing and tuning are its synced
// tracks, showcontent::statues::TRACKS) ----

namespace content = showcontent::statues;

// The camera's flight along the path until the first frame puts it in the flight track's
// window: the shipped one.
const dsys::Window FLIGHT = {0, 32000};

const Vector2 BLUR_CENTRE(0.5f, 0.5f);

// Two copies per morph pass, on opposite corners, the passes out of step with each other: the
// pass runs `lead` ms ahead of the part with its own half period.
struct MorphPass {
    std::uint32_t lead;
    std::uint32_t half_period;
    Vector3 places[2];
};
const MorphPass MORPH_PASSES[2] = {
    {500, 2000, {Vector3(70, 30, 70), Vector3(-70, 30, -70)}},
    {900, 2100, {Vector3(-70, 30, 70), Vector3(70, 30, -70)}},
};

}  // namespace

// ---- the timeline ----

namespace part_statues {

void morph_vertices(const Vertex *shape1, const Vertex *shape2, Vertex *out, unsigned n,
                    std::uint32_t T, std::uint32_t half_period, float scale)
{
    MorphPhase p = morph_phase(T, half_period);
    const Vertex *from = p.back ? shape2 : shape1;
    const Vertex *to = p.back ? shape1 : shape2;
    for (unsigned i = 0; i < n; ++i)
        out[i].pos = (from[i].pos + (to[i].pos - from[i].pos) * p.f) * scale;
}

void rig_path_camera(Camera &cam, Curve &path)
{
    path.set_arc_parametrization(true);
    cam.set_position(Vector3(0, 0, 0), XFORM_LOCAL_PRS);
    cam.add_controller(MotionController(&path, FLIGHT.start, FLIGHT.end, TIME_CLAMP),
                       CTRL_TRANSLATION);
}

}  // namespace part_statues

// ---- set-up ----

PartStatues::PartStatues() : Part()
{
    set_name(content::PART);
    SetTexturePath(showcontent::DATA_DIR);
    state.scene = partcontent::scene(content::SCENE.path(), std::string("could not load scene \"") +
                                                                content::SCENE.name() + "\"");
    if (!state.scene)
        return;
    Scene &scene = *state.scene;
    partcontent::report_scene_lacks(
        content::PART, content::SCENE.name(), scene,
        {true,
         true,
         {content::CAMERA_PATH},
         {content::KNOTS[0], content::KNOTS[1], content::STARS[0], content::STARS[1]}});

    for (int i = 0; i < 2; ++i) {
        state.knots[i] = scene.take_object(content::KNOTS[i]);
        if (state.knots[i])
            state.knots[i]->set_dynamic(true);
    }
    if (state.knots[0]) {
        state.morph = std::make_unique<SceneObject>(*state.knots[0]);
        state.morph->set_dynamic(true);
    }

    Camera *camera = scene.get_active_camera();
    Curve *path = scene.get_curve(content::CAMERA_PATH);
    if (camera && path) {
        part_statues::rig_path_camera(*camera, *path);
        state.flying_camera = camera;
    }

    for (int i = 0; i < 2; ++i) {
        state.stars[i] = scene.take_object(content::STARS[i]);
        if (!state.stars[i])
            continue;
        // They add their light to the picture.
        state.stars[i]->set_zwrite(false);
        state.stars[i]->set_blending(true);
        state.stars[i]->set_blending_mode(GL_ONE, GL_ONE);
    }

    // Before the first frame: the value the ambient track starts with.
    scene.set_ambient_light(Color(float(state.tracks.ambient->value(0.0))));
}

PartStatues::~PartStatues() = default;

void PartStatues::morph_step(std::uint32_t T, std::uint32_t half_period, float scale)
{
    SceneObject *morph = state.morph.get();
    const SceneObject *knot1 = state.knots[0].get(), *knot2 = state.knots[1].get();
    if (!morph || !knot1 || !knot2)
        return;
    // A second shape of another size blends only as far as both shapes go.
    unsigned n = std::min(knot1->get_mesh().get_vertex_array().get_count(),
                          knot2->get_mesh().get_vertex_array().get_count());
    n = std::min(n, morph->get_mesh().get_vertex_array().get_count());
    part_statues::morph_vertices(knot1->get_mesh().get_vertex_array().get_data(),
                                 knot2->get_mesh().get_vertex_array().get_data(),
                                 morph->get_mod_mesh().get_mod_vertex_array().get_mod_data(), n, T,
                                 half_period, scale);
}

void PartStatues::catch_up(const dsys::PartHistory &history)
{
    if (!state.scene)
        return;  // draw() never ran its state forward
    // The negative is set only in the later half of a blur and kept after it: the latest frame
    // drawn in such a half decides it. Within a blur the half comes last, so the last frame in
    // the blur tells whether any frame of that run reached the half.
    // The scene's projection outlives the frame: parts without a scene draw with it.
    if (!history.empty())
        state.scene->set_projection();
    state.negative_on = false;
    const dsys::sync::Track &swells = *state.tracks.blur;
    const std::vector<dsys::PartRun> &runs = history.runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        // The run's part time 0 is at this demo time, as demo_time_of_frame() has it.
        const unsigned long start = history.grid().tick(run->first_frame);
        for (std::size_t w = swells.keys().size(); w-- > 0;) {
            if (!trackwindow::opens(swells, w))
                continue;
            const dsys::Window swell = trackwindow::stretch(swells, w, start);
            unsigned long t;  // the last frame inside the window: [start + 1, end)
            if (swell.end <= swell.start + 1 ||
                !history.last_time_in(*run, swell.start + 1, swell.end, t))
                continue;
            part_statues::Blur b = part_statues::blur(state.tracks, start, t);
            if (b.u > 0.5f) {
                state.negative_on = b.negative_after;
                return;
            }
        }
    }
}

void PartStatues::draw()
{
    if (!state.scene)
        return;
    const unsigned long start = demo_time_of_frame() - time;
    const part_statues::Tracks &tracks = state.tracks;
    const part_statues::Blur blur = part_statues::blur(tracks, start, time);
    state.negative_on = part_statues::negative(tracks, start, time, state.negative_on);

    dsys::Window flight;
    if (state.flying_camera && trackwindow::window_at(*tracks.flight, start, time, flight))
        for (MotionController &c : state.flying_camera->get_controllers(CTRL_TRANSLATION))
            c.set_time_range(std::uint32_t(flight.start), std::uint32_t(flight.end));
    state.scene->set_ambient_light(Color(trackwindow::value_at(*tracks.ambient, start, time)));

    if (blur.on)
        ::set_render_target(dsys::rt_tex[0]);
    state.scene->render(std::uint32_t(time));
    draw_stars_and_morphs(std::uint32_t(time),
                          trackwindow::value_at(*tracks.morph_scale, start, time));
    if (blur.on)
        blur_onto_screen(blur.amount);

    if (state.negative_on)
        dsys::negative(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
}

void PartStatues::draw_stars_and_morphs(std::uint32_t t, float morph_scale)
{
    ObjectRun run;
    for (const std::unique_ptr<SceneObject> &s : state.stars) {
        if (s)
            run.render(*s, XFORM_LOCAL_PRS);
    }
    SceneObject *morph = state.morph.get();
    if (morph && state.knots[0] && state.knots[1]) {
        for (const MorphPass &pass : MORPH_PASSES) {
            morph_step(t + pass.lead, pass.half_period, morph_scale);
            for (const Vector3 &place : pass.places) {
                morph->set_position(place, XFORM_LOCAL_PRS);
                run.render(*morph, XFORM_LOCAL_PRS);
            }
        }
    }
    run.finish();
}

void PartStatues::blur_onto_screen(float amount)
{
    ::set_render_target(nullptr);
    clear(Color(0.0f));
    dsys::radial_blur(dsys::rt_tex[0], amount, BLUR_CENTRE, false);
}
