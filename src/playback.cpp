// Playback control: the seek and the pause, both through the time source in use.
#include "playback.h"

#include "dsys/timer.h"

int app_seek(unsigned long ms, const dsys::FrameGrid &grid)
{
    dsys::time_source().seek(ms);
    return dsys::seek(ms, grid);
}

void app_set_paused(bool on)
{
    dsys::time_source().pause(on);
}

bool app_paused()
{
    return !dsys::time_source().playing();
}
