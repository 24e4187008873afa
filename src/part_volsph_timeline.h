// The lava ball's timeline: the credits' slide and the shells' steps as functions of part time,
// GL-free (the drawing is in part_volsph.cpp).
#ifndef BRAKMOOR_PART_VOLSPH_TIMELINE_H
#define BRAKMOOR_PART_VOLSPH_TIMELINE_H

#include "dsys/sync/track.h"
#include "math/orvmath.h"
#include "showcontent.h"

namespace part_volsph {

const int CREDITS = showcontent::volsph::CREDIT_COUNT;
const int SHELLS = 30;  // per pass; two passes a frame

// ---- the part's tracks (their keys are in showcontent::volsph) ----
struct Tracks {
    const dsys::sync::Track &credits, &credit_pace, &credit_gap, &camera_distance, &spin;
};
// Looked up once, by the first call (the part's constructor makes it).
const Tracks &tracks();

// ---- the timeline, as functions of the part time T and of the part's start on the demo clock,
// which places T on the tracks' rows (by default where the demo script starts it)

const unsigned long SCRIPT_START = showcontent::volsph::SCRIPT_START_MS;

// Whether the credits are drawn, and the time in ms since they began.
bool credits_shown(unsigned long T, unsigned long start = SCRIPT_START);
unsigned long credits_time(unsigned long T, unsigned long start = SCRIPT_START);
// How the credits slide at T: the seconds a unit of the slide takes, and how many units
// behind one another they come.
struct Slide {
    float pace;
    float gap;
};
Slide slide_at(unsigned long T, unsigned long start = SCRIPT_START);
// The camera's distance from the ball and the ball's turn in radians per second.
float camera_distance(unsigned long T, unsigned long start = SCRIPT_START);
float spin(unsigned long T, unsigned long start = SCRIPT_START);
// Credit i at `ms` since the credits began, sliding as `slide` says: its x, its alpha (cos of x
// clamped to [0, 1], itself clamped to [0, 1]) and its corners (at the credit's own height).
float credit_x(int i, unsigned long ms, const Slide &slide = slide_at(0));
float credit_alpha(int i, unsigned long ms, const Slide &slide = slide_at(0));
void credit_corners(int i, unsigned long ms, Vector2 &corner1, Vector2 &corner2,
                    const Slide &slide = slide_at(0));
// Scale growth and glow loss from one shell to the next.
float shell_step_value();
float shell_fade_value();
// Shell k (0..29) of a pass: scale and glow level, accumulated as the pass draws them.
float shell_scale(int k);
float shell_level(int k);

}  // namespace part_volsph

#endif
