// The furry ball: a pulsating sphere in ten transparent fur shells before a turning greetings
// backdrop, softened by a radial blur, with the greetings text added after five seconds.
#ifndef BRAKMOOR_PART_HAIRY_H
#define BRAKMOOR_PART_HAIRY_H

#include <vector>

#include "dsys/part.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/geometry.h"
#include "orvalis/light.h"

class SceneObject;
class Texture;

class PartHairy : public dsys::Part {
public:
    PartHairy();   // loads SphereMed of data/spheres.ase; without it nothing else is set up
    ~PartHairy() override;

    void draw() override;
    // Rewrites the sphere's vertex positions from their rest positions for the current `time`.
    void displace(float amplitude, float speed);

    // True once the sphere is loaded and the backdrop is built: draw() draws nothing before.
    bool complete() const { return sphere != nullptr; }

    // sin and cos mapped into [0, 1].
    static float usin(float x);
    static float ucos(float x);

    // ---- the timeline, as functions of the part time T in ms ----

    // The displacement's amplitude and speed: a calm swell before 3 s, fast pulsing after.
    static float displace_amplitude(unsigned long T);
    static float displace_speed(unsigned long T);
    // Rest position p displaced at time T. The angles are taken of coordinates clamped to
    // [-1, 1], so a vertex just outside the unit sphere cannot produce a NaN.
    static Vector3 displaced(const Vector3 &p, float amplitude, float speed, unsigned long T);
    // Fur shell i (0..9): its alpha and scale.
    static float shell_alpha(int i);
    static float shell_scale(int i);
    // The greetings text is added from 5 s on.
    static bool greetings_shown(unsigned long T);

    SceneObject *sphere = nullptr;
    PointLight light;
    Camera camera;
    Texture *fur_texture = nullptr;
    std::vector<Vertex> sphere_rest;  // the sphere's vertices as loaded
};

// The backdrop square and the two greetings pictures, made by the constructor and kept for the
// whole run.
SceneObject *hairy_greetz_plane();
Texture *hairy_greetz_background();
Texture *hairy_greetz_text();

#endif
