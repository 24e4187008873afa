// The finale's timeline: what the picture does at a part time, read from the part's synced
// tracks, GL-free (the drawing is in part_pic.cpp).
#ifndef BRAKMOOR_PART_PIC_TIMELINE_H
#define BRAKMOOR_PART_PIC_TIMELINE_H

#include "dsys/sync/track.h"
#include "dsys/timeline.h"
#include "math/orvmath.h"

namespace part_pic {

// ---- the part's synced values (showcontent::pic::TRACKS), looked up once by name
struct Tracks {
    const dsys::sync::Track *fade_in;
    const dsys::sync::Track *blur_sweep;
    const dsys::sync::Track *sweep_amount;
    const dsys::sync::Track *ripple;
    const dsys::sync::Track *flight;
    const dsys::sync::Track *camera_hold;
    const dsys::sync::Track *fade_out;
    const dsys::sync::Track *title;
    const dsys::sync::Track *title_shrink;
    const dsys::sync::Track *particles;

    Tracks();  // the show's tracks
};

// ---- the timeline, as functions of the part time T in ms of a part started at demo time
// `start` (the tracks are on the piece's rows from the demo's start)

// Fade in from black at the start: the black overlay's alpha 1 - u.
bool fading_in(const Tracks &tracks, unsigned long start, unsigned long T);
float fade_alpha(const Tracks &tracks, unsigned long start, unsigned long T);
// The additive blur sweep: amount peak sin(pi d), centre (d / 2 + 0.25, 0.5), d running 0..1.
bool blur_sweep(const Tracks &tracks, unsigned long start, unsigned long T);
float blur_amount(const Tracks &tracks, unsigned long start, unsigned long T);
Vector2 blur_center(const Tracks &tracks, unsigned long start, unsigned long T);
// The plane ripples from a time on: the height added to a rest vertex at time T.
bool rippling(const Tracks &tracks, unsigned long start, unsigned long T);
float ripple_height(const Vector3 &rest, unsigned long T);
// The camera's flight along its path: its window in part time, when the track has one.
bool flight(const Tracks &tracks, unsigned long start, unsigned long T, dsys::Window &window);
// The plane's alpha is written only while fading out (1 - u), and kept after.
bool fading_out(const Tracks &tracks, unsigned long start, unsigned long T);
float plane_alpha(const Tracks &tracks, unsigned long start, unsigned long T);
// Near the end of its flight the camera is held at the end of its path.
bool camera_held(const Tracks &tracks, unsigned long start, unsigned long T);
// The title band: its alpha, and its corners (shrinking towards the middle for a while).
bool title_shown(const Tracks &tracks, unsigned long start, unsigned long T);
float title_alpha(const Tracks &tracks, unsigned long start, unsigned long T);
void title_corners(const Tracks &tracks, unsigned long start, unsigned long T, Vector2 &corner1,
                   Vector2 &corner2);
// Path parameter of particle q (delay factor `delay`) at time T: the flight's progress in
// unsigned arithmetic, less q * delay, clamped to [0, 1].
float particle_param(const Tracks &tracks, unsigned long start, unsigned long T, int q,
                     float delay);

const int PATHS = 5;
const int PARTICLES = 10;

}  // namespace part_pic

#endif
