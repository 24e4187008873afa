// Playback control of the show: seeking and pausing, through the demo's time source so that
// what keeps time with the demo (the music) follows.
#ifndef BRAKMOOR_PLAYBACK_H
#define BRAKMOOR_PLAYBACK_H

#include "dsys/seek.h"

// The one way the application seeks: the time source's seek (the music goes there first, so a
// clock that follows it already reads the new position), then dsys::seek on `grid`. Returns what
// dsys::seek returned (0 done, -1 the script ended before `ms`, 1 no script).
int app_seek(unsigned long ms, const dsys::FrameGrid &grid = dsys::FrameGrid());

// Pauses or resumes the time source: every timer stops at once (the demo clock and the parts'
// clocks), so the picture holds.
void app_set_paused(bool paused);
bool app_paused();

#endif
