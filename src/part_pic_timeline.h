// The finale's timeline: its windows of part time and what the picture does at a part time,
// GL-free (the drawing is in part_pic.cpp).
#ifndef BRAKMOOR_PART_PIC_TIMELINE_H
#define BRAKMOOR_PART_PIC_TIMELINE_H

#include "dsys/timeline.h"
#include "math/orvmath.h"

namespace part_pic {

// ---- the part's table: its windows of part time (ms) ----
const dsys::Window FADE_IN{0, 1000};
const dsys::Window BLUR_SWEEP{7000, 11000};
const dsys::Window RIPPLE{10000, dsys::UNTIL_END};
const dsys::Window CAMERA_FLIGHT{14000, 23000};  // clamped at both ends
const dsys::Window FADE_OUT{20000, 23000};  // the last alpha written is kept after it
const dsys::Window CAMERA_HELD{22900, dsys::UNTIL_END};
constexpr dsys::Window TITLE_RISE{22000, 24000};  // the title fades in, shown from its start on
// The title's alpha is the progress over the stretch just before its rise, less one.
constexpr dsys::Window BEFORE_TITLE_RISE{TITLE_RISE.start - TITLE_RISE.length(), TITLE_RISE.start};
const dsys::Window TITLE_SHRINK{27000, 30000};
const dsys::Window PARTICLE_FLIGHT{22000, 27000};

// ---- the timeline, as functions of the part time T in ms (the times are in the table above)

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

#endif
