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
#include "showtracks.h"
#include "trackwindow.h"

namespace {

// ---- the part's table: its content and its constants (its timing and tuning are its synced
// tracks, showcontent::tunnel2::TRACKS) ----

const float TWIST_MIN_INTERVAL_MS = 33.3333f;  // twist updates come at most this often

namespace content = showcontent::tunnel2;
using content::THING_X;  // where the content puts the thing

constexpr float ZONE_WIDTH = 0.4f;
// The outermost ring reaches as far as the thing does: no vertex is left out of the twist.
static_assert(part_tunnel2::TWIST_ZONES * ZONE_WIDTH >= content::THING_REACH,
              "the rings fall short of the thing");
const float SPIN_STEP = 0.1f;  // radians per update
const float RISE_DEPTH = 20.0f;  // how far below its place the thing starts
const float RISE_SPEED = 10.0f;  // a second
const float MAX_FLASH_MS = 600000.0f;  // a flash track's value beyond this is no flash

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

Tracks::Tracks()
    : rise(&showtracks::show_track(content::RISE)),
      slide(&showtracks::show_track(content::SLIDE)),
      flash(&showtracks::show_track(content::FLASH)),
      torus(&showtracks::show_track(content::TORUS_SHOWN)),
      band(&showtracks::show_track(content::BAND)),
      band_sweep(&showtracks::show_track(content::BAND_SWEEP))
{
}

float thing_height(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window rise;
    if (!trackwindow::window_at(*tracks.rise, start, T, rise))
        return 0.0f;
    if (T < rise.start)
        return -RISE_DEPTH;
    const float t = dsys::seconds(T) - dsys::seconds(rise.start);
    return dsys::seconds(T) < dsys::seconds(rise.end) ? RISE_SPEED * t - RISE_DEPTH : 0.0f;
}

float slide(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window in;
    if (!trackwindow::window_at(*tracks.slide, start, T, in))
        return 1.0f;
    if (T < in.start)
        return 0.0f;
    const float t = dsys::seconds(T) - dsys::seconds(in.start);
    return in.contains(T) ? std::sin(PI * t / 4.0f) : 1.0f;
}

bool torus_shown(const Tracks &tracks, unsigned long start, unsigned long T)
{
    return trackwindow::value_at(*tracks.torus, start, T) != 0.0f;
}

bool negative_band(const Tracks &tracks, unsigned long start, unsigned long T, Vector2 &corner1,
                   Vector2 &corner2)
{
    dsys::Window band;
    if (!trackwindow::window_at(*tracks.band, start, T, band) || !band.contains(T))
        return false;
    const float sweep_s = trackwindow::value_at(*tracks.band_sweep, start, T);
    if (!(sweep_s > 0.0f))
        return false;  // a band that never moves would stand at the left edge, unseen
    float e = float(T - band.start) / 1000.0f / sweep_s;
    corner1 = Vector2(e - 0.3f, 0.3f);
    corner2 = Vector2(e, 0.7f);
    return true;
}

int flashes_near(const Tracks &tracks, unsigned long start, unsigned long T, Flash out[2])
{
    const dsys::sync::Track &track = *tracks.flash;
    if (track.keys().empty())
        return 0;
    int count = 0;
    const std::size_t at = trackwindow::key_at(track, trackwindow::row_of(start, T));
    for (std::size_t i = at; i <= at + 1 && i < track.keys().size(); ++i) {
        const float length = track.keys()[i].value;
        if (!(length >= 1.0f && length <= MAX_FLASH_MS))
            continue;
        Flash f;
        f.peak = trackwindow::part_ms(track.keys()[i].row, start);
        f.length = static_cast<unsigned long>(length);
        if (f.peak < f.length / 2)
            continue;  // it would begin before the part
        out[count++] = f;
    }
    return count;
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
    const unsigned long start = demo_time_of_frame() - time;
    const part_tunnel2::Tracks &tracks = state.tracks;

    if (state.thing)
        state.thing->set_position(
            Vector3(THING_X, part_tunnel2::thing_height(tracks, start, time), 0.0f),
            XFORM_LOCAL_PRS);
    twist(std::uint32_t(time));
    draw_scene_upright();
    draw_rolled_torus(t, part_tunnel2::torus_shown(tracks, start, time));
    draw_sliding_picture(part_tunnel2::slide(tracks, start, time));

    Vector2 c1, c2;
    if (part_tunnel2::negative_band(tracks, start, time, c1, c2))
        dsys::negative(c1, c2);
    part_tunnel2::Flash flashes[2];
    const int n = part_tunnel2::flashes_near(tracks, start, time, flashes);
    for (int i = 0; i < n; ++i)
        dsys::flash(time, flashes[i].peak, flashes[i].length);
}

void PartTunnel2::draw_scene_upright()
{
    if (state.camera)
        state.camera->roll(0.0f, XFORM_LOCAL_PRS);  // up is (0, 1, 0) again
    state.scene->render(XFORM_LOCAL_PRS);
}

void PartTunnel2::draw_rolled_torus(float t, bool torus_shown)
{
    // What follows is seen in a view rolled by t.
    if (state.camera) {
        state.camera->roll(t, XFORM_LOCAL_PRS);
        state.camera->activate(XFORM_LOCAL_PRS);
    }
    if (state.torus && torus_shown) {
        state.torus->set_rotation(Vector3(0.0f, t, 0.0f), XFORM_LOCAL_PRS);
        state.torus->render(XFORM_LOCAL_PRS);
    }
}

void PartTunnel2::draw_sliding_picture(float q)
{
    // Without its picture the overlay would be a plain white screen.
    if (!state.overlay_picture)
        return;
    dsys::overlay(state.overlay_picture, Vector2(q - 1.0f, 0.0f), Vector2(q, 1.0f), Color(1.0f),
                  true);
}
