// The finale: a picture on a rippling plane, an additive blur sweep, a camera flight, the title
// band and streams of glowing particles.
#ifndef BRAKMOOR_PART_PIC_H
#define BRAKMOOR_PART_PIC_H

#include "dsys/part.h"
#include "dsys/seek.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/light.h"

class SceneObject;
class CatmullRomSpline;
class Texture;

class PartPic : public dsys::Part, public dsys::SeekablePart {
public:
    PartPic();
    ~PartPic() override;

    void draw() override;
    // What the part carries between frames, as a replay of `history` leaves it.
    void catch_up(const dsys::PartHistory &history) override;

    // ---- the timeline, as functions of the part time T in ms ----

    // Fade in from black during [0, 1000): the black overlay's alpha 1 - t.
    static bool fading_in(unsigned long T);
    static float fade_alpha(unsigned long T);
    // The additive blur sweep during [7000, 11000): amount 2 sin(pi d), centre (d / 2 + 0.25,
    // 0.5), d = (t - 7) / 4.
    static bool blur_sweep(unsigned long T);
    static float blur_amount(unsigned long T);
    static Vector2 blur_center(unsigned long T);
    // The plane ripples from 10 s on: the height added to a rest vertex at time T.
    static bool rippling(unsigned long T);
    static float ripple_height(const Vector3 &rest, unsigned long T);
    // The plane's alpha is written only during [20000, 23000): 1 - (t - 20) / 3.
    static bool fading_out(unsigned long T);
    static float plane_alpha(unsigned long T);
    // From 22900 ms the camera is held at the end of its path.
    static bool camera_held(unsigned long T);
    // The title band from 22 s: its alpha, and its corners (shrinking during [27000, 30000)).
    static bool title_shown(unsigned long T);
    static float title_alpha(unsigned long T);
    static void title_corners(unsigned long T, Vector2 &corner1, Vector2 &corner2);
    // Path parameter of particle q (delay factor `delay`) at time T: (T - 22000) / 5000 in
    // unsigned arithmetic, less q * delay, clamped to [0, 1].
    static float particle_param(unsigned long T, int q, float delay);

    // The plane's vertices rippled for T, normals made anew.
    void ripple(unsigned long T);

    SceneObject *plane = nullptr;
    PointLight light;
    TargetCamera camera;
};

// The process-wide pieces the constructor makes: the camera path (none once the part is deleted),
// the five particle paths, and particle q's delay factor on path r.
CatmullRomSpline *pic_camera_path();
CatmullRomSpline &pic_particle_path(int r);
float pic_particle_delay(int r, int q);

#endif
