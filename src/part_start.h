// The opening effect: four objects over a waving grid floor, a circling camera and two stretches
// seen through a radial blur.
#ifndef BRAKMOOR_PART_START_H
#define BRAKMOOR_PART_START_H

#include <vector>

#include "dsys/part.h"
#include "dsys/seek.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/geometry.h"
#include "orvalis/light.h"

class SceneObject;
class Texture;

class PartStart : public dsys::Part, public dsys::SeekablePart {
public:
    PartStart();   // loads data/brakmoor.ase; a missing object is reported and ends the set-up
    ~PartStart() override;

    void draw() override;
    // What the part carries between frames, as a replay of `history` leaves it.
    void catch_up(const dsys::PartHistory &history) override;

    // True once every object is loaded and the floor is built: draw() draws nothing before.
    bool complete() const { return built; }

    // ---- the timeline, as functions of the part time T in ms ----

    // The centre object's alpha is written only inside [2000, 6000): (t - 2) / 6 there.
    static bool centre_fading(unsigned long T);
    static float centre_alpha(unsigned long T);
    // The picture goes into t0 during [7000, 11000) and [18000, 21000).
    static bool renders_to_texture(unsigned long T);
    // First blur: [7000, 11000), amount 2 sin(pi u), u = (t - 7) / 4.
    static bool first_blur(unsigned long T);
    static float first_blur_amount(unsigned long T);
    // Second blur: [18000, 21000), amount 2 u, u = (t - 18) / 3.
    static bool second_blur(unsigned long T);
    static float second_blur_amount(unsigned long T);
    // Orbiting object i (0..2) shows from 12 s, 14 s and 16 s on.
    static bool orbiter_shown(int i, unsigned long T);
    // A floor vertex at rest position `rest`, waved for T.
    static Vector3 floor_wave(const Vector3 &rest, unsigned long T);

    SceneObject *objects[4] = {nullptr, nullptr, nullptr, nullptr};  // centre, then the orbiters
    PointLight lights[2];
    TargetCamera camera;
    SceneObject *floor = nullptr;
    Texture *grid_texture = nullptr;  // handed to the texture manager, which keeps it
    std::vector<Vertex> floor_rest;   // the floor's vertices as generated

private:
    bool built = false;
};

#endif
