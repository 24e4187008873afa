// The lava ball: a turning textured core in sixty additive glowing shells, softened by a radial
// blur, with five credit pictures sliding in from the right.
#ifndef BRAKMOOR_PART_VOLSPH_H
#define BRAKMOOR_PART_VOLSPH_H

#include <memory>

#include "dsys/part.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/light.h"
#include "part_volsph_timeline.h"

class SceneObject;
class Texture;
namespace dsys {
namespace sync {
class Track;
}
}  // namespace dsys

class PartVolSph : public dsys::Part {
public:
    PartVolSph();  // loads the two spheres and the lava pictures; a failure ends the set-up
    ~PartVolSph() override;

    void draw() override;
    // The credit pictures for a time in ms since they began.
    void draw_credits(unsigned long ms, const part_volsph::Slide &slide);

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
    void draw_ball_soft();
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
        const dsys::sync::Track *blur = nullptr;  // the show's track, read each frame
        bool built = false;  // set last, once the objects and lava pictures are there
    };
    State state;
};

#endif
