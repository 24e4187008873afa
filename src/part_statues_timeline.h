// The statues' timeline: the blur swells, the negative switch and the morph's phase as functions
// of part time, read from the part's synced tracks, GL-free (the drawing is in part_statues.cpp).
#ifndef BRAKMOOR_PART_STATUES_TIMELINE_H
#define BRAKMOOR_PART_STATUES_TIMELINE_H

#include <cstdint>

#include "dsys/sync/track.h"
#include "dsys/timeline.h"

namespace part_statues {

// ---- the part's synced values (showcontent::statues::TRACKS), looked up once by name
struct Tracks {
    const dsys::sync::Track *blur;  // the swells' windows
    const dsys::sync::Track *blur_amount;
    const dsys::sync::Track *negative;
    const dsys::sync::Track *ambient;
    const dsys::sync::Track *morph_scale;
    const dsys::sync::Track *flight;  // the camera's window on its path

    Tracks();  // the show's tracks
};

// ---- the timeline, as functions of the part time T in ms of a part started at demo time
// `start` (the tracks are on the piece's rows from the demo's start)

// The blur of one frame: `on` only strictly inside a swell's window; then u runs 0..1 through
// it, amount = peak sin(u * pi), and `negative_after` is what the negative switches to past the
// swell's middle.
struct Blur {
    bool on = false;
    bool negative_after = false;
    float u = 0.0f;
    float amount = 0.0f;
};
Blur blur(const Tracks &tracks, unsigned long start, unsigned long T);

// The negative switch after the frame at T, given its value before: set to the swell's
// `negative_after` past its middle, kept elsewhere.
bool negative(const Tracks &tracks, unsigned long start, unsigned long T, bool negative_on);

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
