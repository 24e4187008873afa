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
#include "part_pic_timeline.h"

class SceneObject;
class Texture;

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
    static bool last_time_in_windows(const dsys::PartHistory &history,
                                     const dsys::sync::Track &track, unsigned long &T,
                                     unsigned long &start);

    // Everything the part keeps. The constructor fills it; after that draw() and catch_up()
    // write only the plane's vertices and alpha, which carry over between frames, the camera's
    // own position and flight window, and `start`.
    struct State {
        part_pic::Tracks tracks;
        unsigned long start = 0;  // the demo time of part time 0, for this frame's tracks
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
