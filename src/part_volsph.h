// The lava ball: a turning textured core in sixty additive glowing shells, softened by a radial
// blur, with five credit pictures sliding in from the right.
#ifndef BRAKMOOR_PART_VOLSPH_H
#define BRAKMOOR_PART_VOLSPH_H

#include <memory>

#include "dsys/part.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/light.h"
#include "showcontent.h"

class SceneObject;
class Texture;

namespace part_volsph {

const int CREDITS = showcontent::volsph::CREDIT_COUNT;
const int SHELLS = 30;  // per pass; two passes a frame

// ---- the timeline, as functions of the time (the times are in part_volsph.cpp's table)

// Whether the credits are drawn, and the time in ms since they began.
bool credits_shown(unsigned long T);
unsigned long credits_time(unsigned long T);
// Credit i at `ms` since the credits began: its x, its alpha (cos of x clamped to [0, 1],
// itself clamped to [0, 1]) and its corners.
float credit_x(int i, unsigned long ms);
float credit_alpha(int i, unsigned long ms);
void credit_corners(int i, unsigned long ms, Vector2 &corner1, Vector2 &corner2);
// Scale growth and glow loss from one shell to the next.
float shell_step_value();
float shell_fade_value();
// Shell k (0..29) of a pass: scale and glow level, accumulated as the pass draws them.
float shell_scale(int k);
float shell_level(int k);

// ---- process-wide state

// Written by PartVolSph's constructor (the pictures, borrowed from the texture manager, none
// where one is missing, and the credits' vertical offsets) and by the first frame drawn (the
// shell steps); kept for the whole run.
struct Shared {
    Texture *shell_texture = nullptr;
    Texture *credits[CREDITS] = {};
    float credit_y[CREDITS] = {};
    bool shell_values_ready = false;
    float shell_step = 0.0f;
    float shell_fade = 0.0f;
};
const Shared &shared();

}  // namespace part_volsph

class PartVolSph : public dsys::Part {
public:
    PartVolSph();   // loads the two spheres and the lava pictures; a failure ends the set-up
    ~PartVolSph() override;

    void draw() override;
    // The credit pictures for a time in ms since they began.
    void draw_credits(unsigned long ms);

    // True once the objects and both lava textures are there: draw() draws nothing before.
    bool complete() const { return built; }

    // For inspection: the part's own pieces and the core's picture (the texture manager's).
    SceneObject *get_core() const { return core.get(); }
    SceneObject *get_shell() const { return shell.get(); }
    Texture *get_core_texture() const { return core_texture; }
    const Camera &get_camera() const { return camera; }
    const PointLight &get_light() const { return light; }

private:
    void draw_ball(float t);
    void shell_pass();

    std::unique_ptr<SceneObject> core;
    std::unique_ptr<SceneObject> shell;
    Texture *core_texture = nullptr;  // borrowed from the texture manager
    Camera camera;
    PointLight light;
    bool built = false;
};

#endif
