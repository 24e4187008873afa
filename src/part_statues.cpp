// Statues part: the camera follows "cpath01" through data/statues.3ds while a knot morphs
// between two shapes at four places, stars glow additively, the picture twice swells through a
// radial blur, and between the blurs' middles everything is shown as a negative.
#include "part_statues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsys/rendertarget.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"

namespace {

struct Interval {
    unsigned long start, end;  // ms of part time, both excluded
};
const Interval BLUR_INTERVALS[2] = {{7000, 11000}, {22500, 28000}};

const std::uint32_t PATH_END_MS = 32000;
const float MORPH_SCALE = 0.6f;

// Module state, one copy for the program: written by the constructor (camera) and by draw()
// (negative_on, which carries over between frames and runs of the part).
Camera *camera = nullptr;
bool negative_on = false;

// Takes the named object out of the scene; the caller owns it then.
SceneObject *take_object(Scene &scene, const char *name)
{
    SceneObject *o = scene.get_object(name);
    if (o)
        scene.remove_object(o);
    return o;
}

}  // namespace

StatuesBlur statues_blur(unsigned long time)
{
    StatuesBlur b;
    for (int w = 0; w < 2; ++w) {
        const Interval &iv = BLUR_INTERVALS[w];
        if (iv.start < time && time < iv.end) {
            b.on = true;
            b.interval = w;
            b.u = float(time - iv.start) / float(iv.end - iv.start);
            b.amount = std::sin(b.u * PI);
        }
    }
    return b;
}

bool statues_negative(unsigned long time, bool negative_on)
{
    StatuesBlur b = statues_blur(time);
    if (b.on && b.u > 0.5f)
        return b.interval == 0;
    return negative_on;
}

MorphPhase morph_phase(std::uint32_t time, std::uint32_t half_period)
{
    MorphPhase p;
    p.back = time % (2 * half_period) >= half_period;
    p.f = float(time % half_period) / float(half_period);
    return p;
}

void morph_vertices(const Vertex *shape1, const Vertex *shape2, Vertex *out, unsigned n,
                    std::uint32_t time, std::uint32_t half_period)
{
    MorphPhase p = morph_phase(time, half_period);
    const Vertex *from = p.back ? shape2 : shape1;
    const Vertex *to = p.back ? shape1 : shape2;
    for (unsigned i = 0; i < n; ++i)
        out[i].pos = (from[i].pos + (to[i].pos - from[i].pos) * p.f) * MORPH_SCALE;
}

void rig_path_camera(Camera &cam, Curve &path)
{
    path.set_arc_parametrization(true);
    cam.set_position(Vector3(0, 0, 0), XFORM_LOCAL_PRS);
    cam.add_controller(MotionController(&path, 0, PATH_END_MS, TIME_CLAMP), CTRL_TRANSLATION);
}

PartStatues::PartStatues() : Part()
{
    set_name("part_statues");
    SetTexturePath("data/");
    if (!LoadScene("data/statues.3ds", &scene)) {
        scene = nullptr;
        std::fprintf(stderr, "could not load scene \"statues.3ds\"\n");
        return;
    }

    knot1 = take_object(*scene, "tknot1");
    knot2 = take_object(*scene, "tknot2");
    if (knot1)
        knot1->set_dynamic(true);
    if (knot2)
        knot2->set_dynamic(true);
    if (knot1) {
        morph = new SceneObject(*knot1);
        morph->set_dynamic(true);
    }

    camera = scene->get_active_camera();
    Curve *path = scene->get_curve("cpath01");
    if (camera && path)
        rig_path_camera(*camera, *path);

    const char *star_names[2] = {"stars1", "stars2"};
    for (int i = 0; i < 2; ++i) {
        stars[i] = take_object(*scene, star_names[i]);
        if (!stars[i])
            continue;
        // They add their light to the picture.
        stars[i]->set_zwrite(false);
        stars[i]->set_blending(true);
        stars[i]->set_blending_mode(GL_ONE, GL_ONE);
    }

    scene->set_ambient_light(Color(0.2f));
}

PartStatues::~PartStatues()
{
    if (scene && camera == scene->get_active_camera())
        camera = nullptr;  // it goes with the scene
    delete scene;
    delete morph;
    delete knot1;
    delete knot2;
    delete stars[0];
    delete stars[1];
}

bool PartStatues::get_negative_on()
{
    return negative_on;
}

void PartStatues::morph_step(std::uint32_t t, std::uint32_t half_period)
{
    if (!morph || !knot1 || !knot2)
        return;
    // A second shape of another size blends only as far as both shapes go.
    unsigned n = std::min(knot1->get_mesh().get_vertex_array().get_count(),
                          knot2->get_mesh().get_vertex_array().get_count());
    n = std::min(n, morph->get_mesh().get_vertex_array().get_count());
    morph_vertices(knot1->get_mesh().get_vertex_array().get_data(),
                   knot2->get_mesh().get_vertex_array().get_data(),
                   morph->get_mod_mesh().get_mod_vertex_array().get_mod_data(), n, t, half_period);
}

void PartStatues::catch_up(const dsys::PartHistory &history)
{
    if (!scene)
        return;  // draw() never ran its state forward
    // The negative is set only in the later half of a blur and kept after it: the latest frame
    // drawn in such a half decides it. Within a blur the half comes last, so the last frame in
    // the blur tells whether any frame of that run reached the half.
    // The scene's projection outlives the frame: parts without a scene draw with it.
    if (!history.empty())
        scene->set_projection();
    negative_on = false;
    const std::vector<dsys::PartRun> &runs = history.runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        for (int w = 1; w >= 0; --w) {
            unsigned long t;
            if (!history.last_time_in(*run, BLUR_INTERVALS[w].start + 1, BLUR_INTERVALS[w].end, t))
                continue;
            StatuesBlur b = statues_blur(t);
            if (b.u > 0.5f) {
                negative_on = statues_negative(t, false);
                return;
            }
        }
    }
}

void PartStatues::draw()
{
    if (!scene)
        return;
    const std::uint32_t t = std::uint32_t(time);

    StatuesBlur blur = statues_blur(time);
    negative_on = statues_negative(time, negative_on);

    if (blur.on)
        ::set_render_target(dsys::rt_tex[0]);

    scene->render(t);
    ObjectRun run;
    for (SceneObject *s : stars) {
        if (s)
            run.render(*s, XFORM_LOCAL_PRS);
    }

    if (morph && knot1 && knot2) {
        // Two copies per pass, on opposite corners, the passes out of step with each other.
        morph_step(t + 500, 2000);
        morph->set_position(Vector3(70, 30, 70), XFORM_LOCAL_PRS);
        run.render(*morph, XFORM_LOCAL_PRS);
        morph->set_position(Vector3(-70, 30, -70), XFORM_LOCAL_PRS);
        run.render(*morph, XFORM_LOCAL_PRS);

        morph_step(t + 900, 2100);
        morph->set_position(Vector3(-70, 30, 70), XFORM_LOCAL_PRS);
        run.render(*morph, XFORM_LOCAL_PRS);
        morph->set_position(Vector3(70, 30, -70), XFORM_LOCAL_PRS);
        run.render(*morph, XFORM_LOCAL_PRS);
    }
    run.finish();

    if (blur.on) {
        ::set_render_target(nullptr);
        clear(Color(0.0f));
        dsys::radial_blur(dsys::rt_tex[0], blur.amount, Vector2(0.5f, 0.5f), false);
    }

    if (negative_on)
        dsys::negative(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
}
