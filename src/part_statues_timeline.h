// The statues' timeline: the blur windows, the negative switch and the morph's phase as
// functions of part time, GL-free (the drawing is in part_statues.cpp).
#ifndef BRAKMOOR_PART_STATUES_TIMELINE_H
#define BRAKMOOR_PART_STATUES_TIMELINE_H

#include <cstdint>

#include "dsys/timeline.h"

namespace part_statues {

// ---- the part's table: its windows of part time (ms)
// The two blurs; each is on only strictly inside its window (Window::inside).
const dsys::Window BLUR[2] = {{7000, 11000}, {22500, 28000}};

// ---- the timeline, as functions of the part time T in ms (the times in the table above)

// The blur of one frame: `on` only strictly inside one of the two blur windows; then `interval`
// (0 or 1) names it, u runs 0..1 through it and amount = sin(u * pi).
struct Blur {
    bool on = false;
    int interval = -1;
    float u = 0.0f;
    float amount = 0.0f;
};
Blur blur(unsigned long T);

// The negative switch after the frame at T, given its value before: set past the middle of the
// first blur window, cleared past the middle of the second, kept elsewhere.
bool negative(unsigned long T, bool negative_on);

// ---- the morph

// Where a morph pass stands: `back` in the second half of each period (second knot towards
// the first), f in [0, 1) the fraction of the current half.
struct MorphPhase {
    bool back = false;
    float f = 0.0f;
};
MorphPhase morph_phase(std::uint32_t T, std::uint32_t half_period);  // half_period > 0

}  // namespace part_statues

#endif
