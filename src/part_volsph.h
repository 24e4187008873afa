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
// itself clamped to [0, 1]) and its corners (at the credit's own height).
float credit_x(int i, unsigned long ms);
float credit_alpha(int i, unsigned long ms);
void credit_corners(int i, unsigned long ms, Vector2 &corner1, Vector2 &corner2);
// Scale growth and glow loss from one shell to the next.
float shell_step_value();
float shell_fade_value();
// Shell k (0..29) of a pass: scale and glow level, accumulated as the pass draws them.
float shell_scale(int k);
float shell_level(int k);

}  // namespace part_volsph

class PartVolSph : public dsys::Part {
public:
    PartVolSph();  // loads the two spheres and the lava pictures; a failure ends the set-up
    ~PartVolSph() override;

    void draw() override;
    // The credit pictures for a time in ms since they began.
    void draw_credits(unsigned long ms);

    // True once the objects and both lava textures are there: draw() draws nothing before.
    bool complete() const { return state.built; }

    // For inspection: the part's own pieces (none where missing). The pictures it borrows are the
    // texture manager's (find_texture).
    SceneObject *get_core() const { return state.core.get(); }
    SceneObject *get_shell() const { return state.shell.get(); }
    const Camera &get_camera() const { return state.camera; }
    const PointLight &get_light() const { return state.light; }

private:
    void draw_ball(float t);
    void shell_pass();

    // Everything the part keeps, all of it filled by the constructor, which stops at the first
    // missing object or lava picture; draw() turns, scales and tints the objects each frame.
    struct State {
        std::unique_ptr<SceneObject> core;
        std::unique_ptr<SceneObject> shell;
        // Borrowed: the texture manager keeps them.
        Texture *core_texture = nullptr;
        Texture *shell_texture = nullptr;
        Texture *credits[part_volsph::CREDITS] = {};  // none where one is missing
        Camera camera;
        PointLight light{Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f)};
        bool built = false;  // set last, once the objects and lava pictures are there
    };
    State state;
};

#endif
