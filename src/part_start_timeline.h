// The opening's timeline: its synced tracks and what the picture does at a part time, GL-free
// (the drawing is in part_start.cpp).
#ifndef BRAKMOOR_PART_START_TIMELINE_H
#define BRAKMOOR_PART_START_TIMELINE_H

#include "dsys/sync/track.h"
#include "math/orvmath.h"
#include "showcontent.h"

// The timeline, as functions of the part time T in ms (the times are the tracks' keys).
namespace part_start {

// ---- the part's tracks (their keys are in showcontent::start) ----
struct Tracks {
    const dsys::sync::Track &centre_fade, &centre_alpha;
    const dsys::sync::Track &first_blur, &blur_peak, &second_blur, &second_blur_amount;
    const dsys::sync::Track &orbiters;
};
// Looked up once, by the first call (the part's constructor makes it).
const Tracks &tracks();

// The centre's alpha before its fade has written one.
const float ALPHA_AT_LOAD = 0.0f;

// Every function below takes the part time T and the part's start on the demo clock, which
// places T on the tracks' rows; the default is where the demo script starts the part.
const unsigned long SCRIPT_START = showcontent::start::SCRIPT_START_MS;

// The centre object fades in: its alpha is written only while fading, and kept after.
bool centre_fading(unsigned long T, unsigned long start = SCRIPT_START);
float centre_alpha(unsigned long T, unsigned long start = SCRIPT_START);
// The picture goes into t0 during either blur.
bool renders_to_texture(unsigned long T, unsigned long start = SCRIPT_START);
// The first blur swells and ebbs (peak sin(pi u), u running 0..1 over its stretch); the second
// follows its amount's track (2 u as shipped).
bool first_blur(unsigned long T, unsigned long start = SCRIPT_START);
float first_blur_amount(unsigned long T, unsigned long start = SCRIPT_START);
bool second_blur(unsigned long T, unsigned long start = SCRIPT_START);
float second_blur_amount(unsigned long T, unsigned long start = SCRIPT_START);
// Orbiting object i (0..2) shows while the orbiters' track is above i.
bool orbiter_shown(int i, unsigned long T, unsigned long start = SCRIPT_START);
// A floor vertex at rest position `rest`, waved for T.
Vector3 floor_wave(const Vector3 &rest, unsigned long T);

}  // namespace part_start

#endif
