// Playback control: the seek with its hook and a tick source that can be paused.
#include "playback.h"

#include "dsys/timer.h"

namespace {

// Written only by the setters below.
SeekHook seek_hook = nullptr;
PauseHook pause_hook = nullptr;

// The pausable clock: the underlying source less the time spent paused. Written only by
// app_use_pausable_clock and app_set_paused.
dsys::TickFunction underlying = nullptr;
std::uint32_t paused_total = 0;  // ms the clock has stood still so far
bool paused = false;
std::uint32_t paused_at = 0;  // the clock's reading when it stopped

std::uint32_t pausable_tick()
{
    if (paused)
        return paused_at;
    return underlying() - paused_total;
}

}  // namespace

SeekHook app_set_seek_hook(SeekHook hook)
{
    SeekHook old = seek_hook;
    seek_hook = hook;
    return old;
}

PauseHook app_set_pause_hook(PauseHook hook)
{
    PauseHook old = pause_hook;
    pause_hook = hook;
    return old;
}

int app_seek(unsigned long ms, const dsys::FrameGrid &grid)
{
    if (seek_hook)
        seek_hook(ms);
    return dsys::seek(ms, grid);
}

void app_use_pausable_clock()
{
    if (underlying)
        return;
    paused_total = 0;
    paused = false;
    underlying = dsys::set_tick_function(pausable_tick);
}

void app_set_paused(bool on)
{
    if (!underlying || on == paused)
        return;
    if (on) {
        paused_at = pausable_tick();
        paused = true;
    } else {
        // The clock goes on from where it stood.
        paused_total = underlying() - paused_at;
        paused = false;
    }
    if (pause_hook)
        pause_hook(on);
}

bool app_paused()
{
    return paused;
}
