// The lava ball: a turning textured core in sixty additive glowing shells, softened by a radial
// blur, with five credit pictures sliding in from the right.
#ifndef BRAKMOOR_PART_VOLSPH_H
#define BRAKMOOR_PART_VOLSPH_H

#include "dsys/part.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/light.h"

class SceneObject;
class Texture;

class PartVolSph : public dsys::Part {
public:
    static const int CREDITS = 5;
    static const int SHELLS = 30;  // per pass; two passes a frame

    PartVolSph();   // loads spheres.ase and the lava pictures; a failure ends the set-up
    ~PartVolSph() override;

    void draw() override;
    // The credit pictures for a time in ms since they began.
    void draw_credits(unsigned long ms);

    // True once the objects and both lava textures are there: draw() draws nothing before.
    bool complete() const { return built; }

    // ---- the timeline, as functions of the time ----

    // Credits are drawn from part time 1000 on, with draw_credits(T - 1000).
    static bool credits_shown(unsigned long T);
    // Credit i at `ms` since the credits began: its x, its alpha (cos of x clamped to [0, 1],
    // itself clamped to [0, 1]) and its corners.
    static float credit_x(int i, unsigned long ms);
    static float credit_alpha(int i, unsigned long ms);
    static void credit_corners(int i, unsigned long ms, Vector2 &corner1, Vector2 &corner2);
    // Scale growth and glow loss from one shell to the next.
    static float shell_step_value();
    static float shell_fade_value();
    // Shell k (0..29) of a pass: scale and glow level, accumulated as the pass draws them.
    static float shell_scale(int k);
    static float shell_level(int k);

    SceneObject *core = nullptr;
    SceneObject *shell = nullptr;
    Texture *core_texture = nullptr;
    Camera camera;
    PointLight light;

private:
    void shell_pass();

    bool built = false;
};

// The credit pictures' vertical offsets and the pictures themselves (none where one is missing).
float volsph_credit_y(int i);
Texture *volsph_credit(int i);
Texture *volsph_shell_texture();

#endif
