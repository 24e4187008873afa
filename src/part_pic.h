// The finale: a picture on a rippling plane, an additive blur sweep, a camera flight, the title
// band and streams of glowing particles.
#ifndef BRAKMOOR_PART_PIC_H
#define BRAKMOOR_PART_PIC_H

#include <memory>
#include <vector>

#include "dsys/part.h"
#include "dsys/seek.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/geometry.h"
#include "orvalis/light.h"

class SceneObject;
class Texture;

namespace part_pic {

// ---- the timeline, as functions of the part time T in ms (the times are in part_pic.cpp's table)

// Fade in from black at the start: the black overlay's alpha 1 - u.
bool fading_in(unsigned long T);
float fade_alpha(unsigned long T);
// The additive blur sweep: amount 2 sin(pi d), centre (d / 2 + 0.25, 0.5), d running 0..1.
bool blur_sweep(unsigned long T);
float blur_amount(unsigned long T);
Vector2 blur_center(unsigned long T);
// The plane ripples from a time on: the height added to a rest vertex at time T.
bool rippling(unsigned long T);
float ripple_height(const Vector3 &rest, unsigned long T);
// The plane's alpha is written only while fading out (1 - u), and kept after.
bool fading_out(unsigned long T);
float plane_alpha(unsigned long T);
// Near the end of its flight the camera is held at the end of its path.
bool camera_held(unsigned long T);
// The title band: its alpha, and its corners (shrinking towards the middle for a while).
bool title_shown(unsigned long T);
float title_alpha(unsigned long T);
void title_corners(unsigned long T, Vector2 &corner1, Vector2 &corner2);
// Path parameter of particle q (delay factor `delay`) at time T: the flight's progress in
// unsigned arithmetic, less q * delay, clamped to [0, 1].
float particle_param(unsigned long T, int q, float delay);

const int PATHS = 5;
const int PARTICLES = 10;

}  // namespace part_pic

class PartPic : public dsys::Part, public dsys::SeekablePart {
public:
    PartPic();
    ~PartPic() override;

    void draw() override;
    // What the part carries between frames, as a replay of `history` leaves it.
    void catch_up(const dsys::PartHistory &history) override;

    // The plane's vertices rippled for T, normals made anew.
    void ripple(unsigned long T);

    // For inspection: the part's own pieces and the sprite (the texture manager's).
    SceneObject *get_plane() const { return state.plane.get(); }
    const CatmullRomSpline *get_camera_path() const { return state.cam_path.get(); }
    const PointLight &get_light() const { return state.light; }
    const TargetCamera &get_camera() const { return state.camera; }
    const CatmullRomSpline &get_particle_path(int r) const { return state.paths[r]; }
    float get_particle_delay(int r, int q) const { return state.delay[r][q]; }
    Texture *get_sprite() const { return state.sprite; }

private:
    void place_camera(unsigned long T);
    void draw_plane(unsigned long T);
    void sweep_onto_screen(unsigned long T);
    void fade_from_black(unsigned long T);
    void draw_title(unsigned long T);
    void draw_particles(unsigned long T);

    // Everything the part keeps. The constructor fills it; after that draw() and catch_up()
    // write only the plane's vertices and alpha, which carry over between frames, and the
    // camera's own position.
    struct State {
        std::unique_ptr<SceneObject> plane;
        std::vector<Vertex> plane_rest;  // the plane's vertices as made
        float plane_alpha_at_load = 1.0f;  // the constructor's, for a replay before the fade
        std::unique_ptr<CatmullRomSpline> cam_path;  // the camera's controller rides it
        PointLight light{Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f)};
        // Placed by its path controller alone, its own position the origin; held by draw().
        TargetCamera camera{Vector3(0, 0, 0), Vector3(0, 0, 0)};
        // The particles: path r, and particle q's delay factor on it, drawn at random by the
        // constructor.
        CatmullRomSpline paths[part_pic::PATHS];
        float delay[part_pic::PATHS][part_pic::PARTICLES] = {};
        Texture *sprite = nullptr;  // borrowed: the texture manager keeps it
    };
    State state;
};

#endif
