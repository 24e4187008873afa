// The opening's timeline: its windows of part time and what the picture does at a part time,
// GL-free (the drawing is in part_start.cpp).
#ifndef BRAKMOOR_PART_START_TIMELINE_H
#define BRAKMOOR_PART_START_TIMELINE_H

#include "dsys/timeline.h"
#include "math/orvmath.h"

// The timeline, as functions of the part time T in ms (the times are in the table below).
namespace part_start {

// ---- the part's table: its windows of part time (ms) ----
// The centre's alpha would reach 1 at the ramp's end; it is written only while fading, and kept.
const dsys::Window CENTRE_FADE{2000, 6000};
const dsys::Window CENTRE_ALPHA_RAMP{2000, 8000};
const float ALPHA_AT_LOAD = 0.0f;
const dsys::Window FIRST_BLUR{7000, 11000};
const dsys::Window SECOND_BLUR{18000, 21000};
// Each orbiting object shows from its window's start on.
const dsys::Window ORBITERS[3] = {
    {12000, dsys::UNTIL_END}, {14000, dsys::UNTIL_END}, {16000, dsys::UNTIL_END}};

// The centre object fades in: its alpha is written only while fading, and kept after.
bool centre_fading(unsigned long T);
float centre_alpha(unsigned long T);
// The picture goes into t0 during either blur.
bool renders_to_texture(unsigned long T);
// The first blur swells and ebbs (2 sin(pi u)); the second grows (2 u), u running 0..1 over each.
bool first_blur(unsigned long T);
float first_blur_amount(unsigned long T);
bool second_blur(unsigned long T);
float second_blur_amount(unsigned long T);
// Orbiting object i (0..2) shows from its own time on, one after another.
bool orbiter_shown(int i, unsigned long T);
// A floor vertex at rest position `rest`, waved for T.
Vector3 floor_wave(const Vector3 &rest, unsigned long T);

}  // namespace part_start

#endif
