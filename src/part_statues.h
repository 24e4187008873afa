// Statues part: a camera flight along a path through a statue scene, with morphing knots,
// additive star fields, two radial-blur swells and a negative stretch between their middles.
#ifndef BRAKMOOR_PART_STATUES_H
#define BRAKMOOR_PART_STATUES_H

#include <cstdint>
#include <memory>

#include "dsys/part.h"
#include "dsys/seek.h"
#include "part_statues_timeline.h"

class Camera;
class Curve;
class Scene;
class SceneObject;
struct Vertex;

namespace part_statues {

// ---- the morph's vertices, and the camera's rig (the timeline and the morph's phase are in
// part_statues_timeline.h)

// Writes the positions of n vertices of `out`: the blend of the two shapes for T, scaled by the
// morph scale `scale`. Other vertex fields are left alone.
void morph_vertices(const Vertex *shape1, const Vertex *shape2, Vertex *out, unsigned n,
                    std::uint32_t T, std::uint32_t half_period, float scale);

// Puts the camera at the origin (own values) and on `path` (arc-length parametrised) for the
// shipped flight window, held at the ends; each frame moves the window to the flight track's.
void rig_path_camera(Camera &camera, Curve &path);

}  // namespace part_statues

class PartStatues : public dsys::Part, public dsys::SeekablePart {
public:
    PartStatues();
    ~PartStatues() override;

    void draw() override;
    // What the part carries between frames, as a replay of `history` leaves it.
    void catch_up(const dsys::PartHistory &history) override;
    void morph_step(std::uint32_t T, std::uint32_t half_period, float scale);

    // For inspection; each may be none when the content lacks it.
    Scene *get_scene() const { return state.scene.get(); }
    SceneObject *get_morph() const { return state.morph.get(); }
    SceneObject *get_knot(int i) const { return state.knots[i == 0 ? 0 : 1].get(); }
    SceneObject *get_stars(int i) const { return state.stars[i].get(); }
    bool get_negative_on() const { return state.negative_on; }

private:
    // The phases of a frame, in the order draw() runs them.
    void draw_stars_and_morphs(std::uint32_t time, float morph_scale);
    void blur_onto_screen(float amount);

    // Everything the part keeps. The constructor fills it from the content; after that draw()
    // and catch_up() write only `negative_on`, which carries over between frames and runs, and
    // the scene's ambient light and camera window, which each frame sets from the tracks.
    struct State {
        part_statues::Tracks tracks;
        std::unique_ptr<Scene> scene;
        std::unique_ptr<SceneObject> knots[2];  // taken out of the scene
        std::unique_ptr<SceneObject> morph;  // a copy of the first knot
        std::unique_ptr<SceneObject> stars[2];  // taken out of the scene
        Camera *flying_camera = nullptr;  // borrowed from `scene`: the one on the path
        bool negative_on = false;
    };
    State state;
};

#endif
