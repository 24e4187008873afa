// Tunnel part: the camera circles a ring tunnel looking a little ahead, the view rolls back
// and forth, and a picture is blended over every frame.
#ifndef BRAKMOOR_PART_TUNNEL_H
#define BRAKMOOR_PART_TUNNEL_H

#include <memory>

#include "dsys/part.h"
#include "dsys/seek.h"
#include "showcontent.h"

class Scene;
class TargetCamera;
class Texture;

namespace part_tunnel {

// ---- the timeline, as functions of the part time T in ms and of the part's start on the demo
// clock, which places T on the synced tracks' rows (by default where the demo script starts it)

const unsigned long SCRIPT_START = showcontent::tunnel::SCRIPT_START_MS;

// Roll of the view at T (radians, before the camera takes it modulo pi): the roll's track
// times a sway of three waves, which the roll speed's track hurries.
float roll(unsigned long T, unsigned long start = SCRIPT_START);
// The scene's ambient grey, how far ahead the camera looks (seconds of its circling) and the
// overlay picture's brightness.
float ambient(unsigned long T, unsigned long start = SCRIPT_START);
float look_ahead(unsigned long T, unsigned long start = SCRIPT_START);
float overlay_level(unsigned long T, unsigned long start = SCRIPT_START);

// ---- the camera's rig

// Moves the eye round the ring's centre line in the y = 0 plane, once every 2 pi seconds of
// part time, the target a little ahead of it: the eye's own position and the target become
// the origin and sine/cosine translation controllers carry both.
void rig_circle_camera(TargetCamera &camera);
// Puts the rigged camera's target `seconds` ahead of it.
void look_ahead_by(TargetCamera &camera, float seconds);

}  // namespace part_tunnel

class PartTunnel : public dsys::Part, public dsys::SeekablePart {
public:
    PartTunnel();
    ~PartTunnel() override;

    void draw() override;
    // What the part carries between frames, as a replay of `history` leaves it.
    void catch_up(const dsys::PartHistory &history) override;

    Scene *get_scene() const { return state.scene.get(); }  // none when it could not be loaded

private:
    void draw_overlay(float level);

    // Everything the part keeps, all of it filled by the constructor from the content.
    struct State {
        std::unique_ptr<Scene> scene;
        TargetCamera *camera = nullptr;  // borrowed: owned by `scene`
        Texture *overlay_picture = nullptr;  // borrowed: the texture manager keeps it
    };
    State state;
};

#endif
