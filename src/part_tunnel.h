// Tunnel part: the camera circles a ring tunnel looking a little ahead, the view rolls back
// and forth, and a picture is blended over every frame.
#ifndef BRAKMOOR_PART_TUNNEL_H
#define BRAKMOOR_PART_TUNNEL_H

#include <memory>

#include "dsys/part.h"
#include "dsys/seek.h"

class Scene;
class TargetCamera;
class Texture;

namespace part_tunnel {

// ---- the timeline, as functions of the part time T in ms (its window in part_tunnel.cpp's table)

// Roll of the view at T (radians, before the camera takes it modulo pi).
float roll(unsigned long T);

// ---- the camera's rig

// Moves the eye round the ring's centre line in the y = 0 plane, once every 2 pi seconds of
// part time, the target a little ahead of it: the eye's own position and the target become
// the origin and sine/cosine translation controllers carry both.
void rig_circle_camera(TargetCamera &camera);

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
    void draw_overlay();

    // Everything the part keeps, all of it filled by the constructor from the content.
    struct State {
        std::unique_ptr<Scene> scene;
        TargetCamera *camera = nullptr;  // borrowed: owned by `scene`
        Texture *overlay_picture = nullptr;  // borrowed: the texture manager keeps it
    };
    State state;
};

#endif
