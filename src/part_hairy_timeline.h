// The furry ball's timeline: the displacement, the fur shells and the greetings as functions of
// part time, GL-free (the drawing is in part_hairy.cpp).
#ifndef BRAKMOOR_PART_HAIRY_TIMELINE_H
#define BRAKMOOR_PART_HAIRY_TIMELINE_H

#include "math/orvmath.h"

// The timeline, as functions of the part time T in ms (the times are in part_hairy_timeline.cpp's table).
namespace part_hairy {

// sin and cos mapped into [0, 1].
float usin(float x);
float ucos(float x);

// The displacement's amplitude and speed: a calm swell first, fast pulsing after.
float displace_amplitude(unsigned long T);
float displace_speed(unsigned long T);
// Rest position p displaced at time T. The angles are taken of coordinates clamped to
// [-1, 1], so a vertex just outside the unit sphere cannot produce a NaN.
Vector3 displaced(const Vector3 &p, float amplitude, float speed, unsigned long T);
// Fur shell i (0..9): its alpha and scale.
float shell_alpha(int i);
float shell_scale(int i);
// Whether the greetings text is added.
bool greetings_shown(unsigned long T);

}  // namespace part_hairy

#endif
