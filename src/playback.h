// Playback control of the show: seeking and pausing, each with a hook so that the music (or
// anything else that keeps time with the demo) follows.
#ifndef BRAKMOOR_PLAYBACK_H
#define BRAKMOOR_PLAYBACK_H

#include "dsys/seek.h"

// Called with the demo time sought at every seek, before the demo system's part of it, so that a
// tick source that follows the music already reads the new position; none by default. Returns
// the hook that was set.
typedef void (*SeekHook)(unsigned long ms);
SeekHook app_set_seek_hook(SeekHook hook);
// Called when the show pauses (true) or resumes (false); none by default.
typedef void (*PauseHook)(bool paused);
PauseHook app_set_pause_hook(PauseHook hook);

// The one way the application seeks: the seek hook, then dsys::seek on `grid`. Returns what
// dsys::seek returned (0 done, -1 the script ended before `ms`, 1 no script).
int app_seek(unsigned long ms, const dsys::FrameGrid &grid = dsys::FrameGrid());

// Makes the demo's tick source one that can stand still, over the source in use now. Pausing
// stops every timer at once (the demo clock and the parts' clocks), so the picture holds.
void app_use_pausable_clock();
// Pauses or resumes the pausable clock (nothing without it) and calls the pause hook on a change.
void app_set_paused(bool paused);
bool app_paused();

#endif
