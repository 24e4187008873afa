// Tunnel part: the ring tunnel seen from a camera that circles the ring's centre line, rolling,
// with a picture blended over the whole screen.
#include "part_tunnel.h"

#include <cmath>
#include <string>

#include "dsys/rendertarget.h"
#include "dsys/timeline.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "partcontent.h"
#include "showcontent.h"
#include "showtracks.h"

namespace {

// ---- the part's content and its constants; its synced values are in showcontent::tunnel ----

namespace content = showcontent::tunnel;
using content::CIRCLE_RADIUS;  // the ring's centre line, as the content makes it
using showtracks::PartClock;

// The part's tracks, looked up once, by the first call (the part's constructor makes it).
struct Tracks {
    const dsys::sync::Track &roll, &roll_speed, &ambient, &look_ahead, &overlay;
};
const Tracks &tracks()
{
    static const Tracks t{
        showtracks::show_track(content::ROLL), showtracks::show_track(content::ROLL_SPEED),
        showtracks::show_track(content::AMBIENT), showtracks::show_track(content::LOOK_AHEAD),
        showtracks::show_track(content::OVERLAY_LEVEL)};
    return t;
}

Color grey(float level)
{
    return Color(level, level, level, 1.0f);
}

void add_circle_controllers(XFormNode &node, float phase)
{
    MotionController sx(CTRL_SIN, TIME_FREE);
    sx.set_sin_func(1.0f, CIRCLE_RADIUS, phase);
    sx.set_control_axis(CTRL_X);
    MotionController cz(CTRL_COS, TIME_FREE);
    cz.set_sin_func(1.0f, CIRCLE_RADIUS, phase);
    cz.set_control_axis(CTRL_Z);
    node.add_controller(sx, CTRL_TRANSLATION);
    node.add_controller(cz, CTRL_TRANSLATION);
}

}  // namespace

// ---- the timeline ----

namespace part_tunnel {

float roll(unsigned long T, unsigned long start)
{
    const PartClock clock{start, T};
    // The view rolls all along: the picture changes only with the time.
    const float t = dsys::seconds(T) * showtracks::value_at(tracks().roll_speed, clock);
    const float sway = 2.0f * std::cos(t / 2.0f) + std::sin(t) + std::cos(2.0f * t) / 2.0f;
    return showtracks::value_at(tracks().roll, clock) * sway;
}

float ambient(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().ambient, PartClock{start, T});
}

float look_ahead(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().look_ahead, PartClock{start, T});
}

void look_ahead_by(TargetCamera &cam, float seconds)
{
    for (MotionController &c : cam.target.get_controllers(CTRL_TRANSLATION))
        c.set_sin_func(1.0f, CIRCLE_RADIUS, seconds);
}

float overlay_level(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().overlay, PartClock{start, T});
}

void rig_circle_camera(TargetCamera &cam)
{
    cam.set_position(Vector3(0, 0, 0), XFORM_LOCAL_PRS);
    cam.set_target(Vector3(0, 0, 0));
    add_circle_controllers(cam, 0.0f);
    add_circle_controllers(cam.target, look_ahead(0));
}

}  // namespace part_tunnel

// ---- set-up ----

PartTunnel::PartTunnel() : Part()
{
    set_name(content::PART);
    tracks();
    SetTexturePath(showcontent::DATA_DIR);
    state.scene = partcontent::scene(content::SCENE.path(), std::string("could not load scene \"") +
                                                                content::SCENE.name() + "\"");
    if (!state.scene)
        return;
    partcontent::report_scene_lacks(content::PART, content::SCENE.name(), *state.scene,
                                    {true, true, {}, {}});
    state.scene->set_ambient_light(grey(part_tunnel::ambient(0)));

    // The loader makes target cameras; any other kind has no target to rig.
    state.camera = dynamic_cast<TargetCamera *>(state.scene->get_active_camera());
    if (state.camera)
        part_tunnel::rig_circle_camera(*state.camera);

    state.overlay_picture = partcontent::texture(content::OVERLAY.path());
}

PartTunnel::~PartTunnel() = default;

void PartTunnel::catch_up(const dsys::PartHistory &history)
{
    // The scene's projection outlives the frame: parts without a scene draw with it.
    if (state.scene && !history.empty())
        state.scene->set_projection();
}

void PartTunnel::draw()
{
    if (!state.scene)
        return;
    const std::uint32_t t = std::uint32_t(time);
    const unsigned long start = partcontent::demo_start(*this, part_tunnel::SCRIPT_START);
    if (state.camera) {
        part_tunnel::look_ahead_by(*state.camera, part_tunnel::look_ahead(time, start));
        state.camera->roll(part_tunnel::roll(time, start), t);
    }
    state.scene->set_ambient_light(grey(part_tunnel::ambient(time, start)));
    state.scene->render(t);
    draw_overlay(part_tunnel::overlay_level(time, start));
}

void PartTunnel::draw_overlay(float level)
{
    // Without its picture the overlay would be a plain white screen over the tunnel.
    if (state.overlay_picture)
        dsys::overlay(state.overlay_picture, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(level),
                      true);
}
