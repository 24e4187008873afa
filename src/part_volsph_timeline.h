// The lava ball's timeline: the credits' slide and the shells' steps as functions of part time,
// GL-free (the drawing is in part_volsph.cpp).
#ifndef BRAKMOOR_PART_VOLSPH_TIMELINE_H
#define BRAKMOOR_PART_VOLSPH_TIMELINE_H

#include "math/orvmath.h"
#include "showcontent.h"

namespace part_volsph {

const int CREDITS = showcontent::volsph::CREDIT_COUNT;
const int SHELLS = 30;  // per pass; two passes a frame

// ---- the timeline, as functions of the time (the times are in part_volsph_timeline.cpp's table)

// Whether the credits are drawn, and the time in ms since they began.
bool credits_shown(unsigned long T);
unsigned long credits_time(unsigned long T);
// Credit i at `ms` since the credits began: its x, its alpha (cos of x clamped to [0, 1],
// itself clamped to [0, 1]) and its corners (at the credit's own height).
float credit_x(int i, unsigned long ms);
float credit_alpha(int i, unsigned long ms);
void credit_corners(int i, unsigned long ms, Vector2 &corner1, Vector2 &corner2);
// Scale growth and glow loss from one shell to the next.
float shell_step_value();
float shell_fade_value();
// Shell k (0..29) of a pass: scale and glow level, accumulated as the pass draws them.
float shell_scale(int k);
float shell_level(int k);

}  // namespace part_volsph

#endif
