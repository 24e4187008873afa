// Second tunnel part: the thing (showcontent::tunnel2::THING) twisted ring by ring as it rises,
// a picture sliding in, a flash that brings in the torus spinning in a rolled view, and a
// negative band sweeping across.
#include "part_tunnel2.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "dsys/rendertarget.h"
#include "dsys/timeline.h"
#include "orvalis/camera.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "partcontent.h"
#include "showcontent.h"

namespace {

// ---- the part's table: its windows of part time (ms), its content and its constants ----

constexpr dsys::Window RISE = {0, 2000};  // the thing rises into place
constexpr dsys::Window SLIDE = {0, 2000};  // the picture slides in from the left
constexpr dsys::Window FLASH = {10850, 11150};  // a white flash, brightest at its peak
constexpr unsigned long FLASH_PEAK = FLASH.start + FLASH.length() / 2;
constexpr dsys::Window TORUS = {FLASH_PEAK, dsys::UNTIL_END};  // brought in by the flash
constexpr dsys::Window BAND = {14000, 24000};  // the inverted band sweeps across
const float TWIST_MIN_INTERVAL_MS = 33.3333f;  // twist updates come at most this often

namespace content = showcontent::tunnel2;
using content::THING_X;  // where the content puts the thing

constexpr float ZONE_WIDTH = 0.4f;
// The outermost ring reaches as far as the thing does: no vertex is left out of the twist.
static_assert(part_tunnel2::TWIST_ZONES * ZONE_WIDTH >= content::THING_REACH,
              "the rings fall short of the thing");
const float SPIN_STEP = 0.1f;  // radians per update
const float BAND_SWEEP_S = 7.0f;  // seconds for the band to cross the screen once

}  // namespace

// ---- the twist ----

namespace part_tunnel2 {

TwistState::TwistState()
{
    for (int i = 0; i < TWIST_ZONES; ++i)
        zones[i].radius = float(i + 1) * ZONE_WIDTH;
}

bool twist_zones(TwistState &s, std::uint32_t T)
{
    if (float(std::uint32_t(T - s.last_update)) < TWIST_MIN_INTERVAL_MS)
        return false;
    s.last_update = T;
    const float t = dsys::seconds(T);

    s.spin.rotate(Vector3(0, 0, 1), SPIN_STEP);
    const Vector3 axis = Vector3(1, 0, 1).transformed(s.spin).normalized();
    const float angle = std::sin(t) / 10.0f + std::cos(2.0f * t) / 20.0f;

    // Each ring takes over the orientation of the ring inside it; the centre gets the new one.
    for (int i = TWIST_ZONES - 1; i >= 1; --i) {
        s.zones[i].orientation = s.zones[i - 1].orientation;
        s.zones[i].matrix = s.zones[i].orientation.get_rotation_matrix();
    }
    s.zones[0].orientation.rotate(axis, angle);
    s.zones[0].matrix = s.zones[0].orientation.get_rotation_matrix();
    return true;
}

int twist_zone_index(const TwistState &s, float r)
{
    for (int j = 0; j < TWIST_ZONES; ++j) {
        if (s.zones[j].radius >= r)
            return j;
    }
    return -1;
}

void twist_vertices(const TwistState &s, const Vertex *rest_vertices, Vertex *out, unsigned n)
{
    for (unsigned k = 0; k < n; ++k) {
        const Vector3 &p = rest_vertices[k].pos;
        int j = twist_zone_index(s, p.length());
        if (j < 0) {
            std::fprintf(stderr, "vertex out of any zone!\n");
            continue;
        }
        out[k].pos = p.transformed(s.zones[j].matrix);
    }
}

// ---- the timeline ----

float thing_height(unsigned long T)
{
    const float t = dsys::seconds(T);
    return t < dsys::seconds(RISE.end) ? 10.0f * t - 20.0f : 0.0f;
}

float slide(unsigned long T)
{
    const float t = dsys::seconds(T);
    return SLIDE.contains(T) ? std::sin(PI * t / 4.0f) : 1.0f;
}

bool torus_shown(unsigned long T)
{
    return TORUS.reached(T);
}

bool negative_band(unsigned long T, Vector2 &corner1, Vector2 &corner2)
{
    if (!BAND.contains(T))
        return false;
    float e = float(T - BAND.start) / 1000.0f / BAND_SWEEP_S;
    corner1 = Vector2(e - 0.3f, 0.3f);
    corner2 = Vector2(e, 0.7f);
    return true;
}

}  // namespace part_tunnel2

// ---- set-up ----

PartTunnel2::PartTunnel2() : Part()
{
    set_name(content::PART);
    SetTexturePath(showcontent::DATA_DIR);
    state.scene = partcontent::scene(content::SCENE.path(), std::string("could not load scene \"") +
                                                                content::SCENE.name() + "\"");
    if (!state.scene)
        return;
    Scene &scene = *state.scene;
    partcontent::report_scene_lacks(content::PART, content::SCENE.name(), scene,
                                    {true, true, {}, {content::THING, content::TORUS}});

    state.torus = scene.take_object(content::TORUS);
    state.thing = scene.get_object(content::THING);
    state.camera = scene.get_active_camera();

    if (state.thing)
        state.thing->set_dynamic(true);

    if (state.thing) {
        const VertexArray &va = state.thing->get_mesh().get_vertex_array();
        state.rest.assign(va.get_data(), va.get_data() + va.get_count());
    }

    // The zone radii are fixed when the twist state is made.
    state.overlay_picture = partcontent::texture(content::OVERLAY.path());
}

PartTunnel2::~PartTunnel2() = default;

void PartTunnel2::twist(std::uint32_t T)
{
    if (!state.thing)
        return;
    if (!part_tunnel2::twist_zones(state.twist, T))
        return;
    VertexArray &va = state.thing->get_mod_mesh().get_mod_vertex_array();
    const std::vector<Vertex> &rest = state.rest;
    unsigned n = va.get_count() < rest.size() ? va.get_count() : unsigned(rest.size());
    part_tunnel2::twist_vertices(state.twist, rest.data(), va.get_mod_data(), n);
}

void PartTunnel2::catch_up(const dsys::PartHistory &history)
{
    if (!state.scene)
        return;
    // The scene's projection outlives the frame: parts without a scene draw with it.
    if (!history.empty())
        state.scene->set_projection();
    if (!state.thing)
        return;  // draw() would not have twisted either
    // Every zone holds an orientation accumulated over all updates so far, so no shorter
    // stretch brings it back: the updates are run from the first, which is only arithmetic on
    // twenty quaternions (the vertices are twisted once, for the last).
    part_tunnel2::TwistState &twist_state = state.twist;
    twist_state = part_tunnel2::TwistState();
    bool updated = false;
    history.for_each_time([&](unsigned long t) {
        updated = part_tunnel2::twist_zones(twist_state, std::uint32_t(t)) || updated;
    });
    VertexArray &va = state.thing->get_mod_mesh().get_mod_vertex_array();
    const std::vector<Vertex> &rest = state.rest;
    unsigned n = va.get_count() < rest.size() ? va.get_count() : unsigned(rest.size());
    if (updated) {
        part_tunnel2::twist_vertices(twist_state, rest.data(), va.get_mod_data(), n);
    } else {
        Vertex *v = va.get_mod_data();
        for (unsigned i = 0; i < n; ++i)
            v[i].pos = rest[i].pos;
    }
}

void PartTunnel2::draw()
{
    if (!state.scene)
        return;
    const float t = dsys::seconds(time);

    if (state.thing)
        state.thing->set_position(Vector3(THING_X, part_tunnel2::thing_height(time), 0.0f),
                                  XFORM_LOCAL_PRS);
    twist(std::uint32_t(time));
    draw_scene_upright();
    draw_rolled_torus(t);
    draw_sliding_picture();

    Vector2 c1, c2;
    if (part_tunnel2::negative_band(time, c1, c2))
        dsys::negative(c1, c2);
    dsys::flash(time, FLASH_PEAK, FLASH.length());
}

void PartTunnel2::draw_scene_upright()
{
    if (state.camera)
        state.camera->roll(0.0f, XFORM_LOCAL_PRS);  // up is (0, 1, 0) again
    state.scene->render(XFORM_LOCAL_PRS);
}

void PartTunnel2::draw_rolled_torus(float t)
{
    // What follows is seen in a view rolled by t.
    if (state.camera) {
        state.camera->roll(t, XFORM_LOCAL_PRS);
        state.camera->activate(XFORM_LOCAL_PRS);
    }
    if (state.torus && part_tunnel2::torus_shown(time)) {
        state.torus->set_rotation(Vector3(0.0f, t, 0.0f), XFORM_LOCAL_PRS);
        state.torus->render(XFORM_LOCAL_PRS);
    }
}

void PartTunnel2::draw_sliding_picture()
{
    // Without its picture the overlay would be a plain white screen.
    if (!state.overlay_picture)
        return;
    const float q = part_tunnel2::slide(time);
    dsys::overlay(state.overlay_picture, Vector2(q - 1.0f, 0.0f), Vector2(q, 1.0f), Color(1.0f),
                  true);
}
