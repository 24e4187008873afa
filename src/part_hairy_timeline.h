// The furry ball's timeline: the displacement, the fur shells and the greetings as functions of
// part time, GL-free (the drawing is in part_hairy.cpp).
#ifndef BRAKMOOR_PART_HAIRY_TIMELINE_H
#define BRAKMOOR_PART_HAIRY_TIMELINE_H

#include "dsys/sync/track.h"
#include "math/orvmath.h"
#include "showcontent.h"

// The timeline, as functions of the part time T in ms (the times are the tracks' keys).
namespace part_hairy {

// ---- the part's tracks (their keys are in showcontent::hairy) ----
struct Tracks {
    const dsys::sync::Track &pulse, &pulse_depth, &pulse_base, &speed, &greetings, &blur;
    const dsys::sync::Track &camera_distance;
};
// Looked up once, by the first call (the part's constructor makes it).
const Tracks &tracks();

// The functions of T below also take the part's start on the demo clock, which places T on the
// tracks' rows; the default is where the demo script starts the part.
const unsigned long SCRIPT_START = showcontent::hairy::SCRIPT_START_MS;

// sin and cos mapped into [0, 1].
float usin(float x);
float ucos(float x);

// The displacement's amplitude and speed: a calm swell first, fast pulsing after.
float displace_amplitude(unsigned long T, unsigned long start = SCRIPT_START);
float displace_speed(unsigned long T, unsigned long start = SCRIPT_START);
// Rest position p displaced at time T. The angles are taken of coordinates clamped to
// [-1, 1], so a vertex just outside the unit sphere cannot produce a NaN.
Vector3 displaced(const Vector3 &p, float amplitude, float speed, unsigned long T);
// Fur shell i (0..9): its alpha and scale.
float shell_alpha(int i);
float shell_scale(int i);
// Whether the greetings text is added.
bool greetings_shown(unsigned long T, unsigned long start = SCRIPT_START);
// The radial blur's amount and the camera's distance from the ball.
float blur_amount(unsigned long T, unsigned long start = SCRIPT_START);
float camera_distance(unsigned long T, unsigned long start = SCRIPT_START);

}  // namespace part_hairy

#endif
