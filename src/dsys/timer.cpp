// The demo's millisecond clock and the time source it reads.
#include "dsys/timer.h"

#include <chrono>

namespace dsys {

namespace {

std::uint32_t monotonic_ticks()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);  // wraps like the system tick counter
}

WallClock &system_clock()
{
    static WallClock clock;
    return clock;
}

// The source of every Timer. Not a member of anything: the parts' clocks are made by the part
// table before any show exists, and a seek puts its virtual clock here for its replay. Written
// only by use_time_source().
TimeSource *in_use = nullptr;

}  // namespace

WallClock::WallClock(Reading r) : read(r ? r : monotonic_ticks) {}

std::uint32_t WallClock::now()
{
    if (paused)
        return paused_at;
    return read() - paused_total;
}

void WallClock::pause(bool on)
{
    if (on == paused)
        return;
    if (on) {
        paused_at = now();
        paused = true;
    } else {
        paused_total = read() - paused_at;
        paused = false;
    }
}

TimeSource *use_time_source(TimeSource *source)
{
    TimeSource *old = &time_source();
    in_use = source;
    return old;
}

TimeSource &time_source()
{
    return in_use ? *in_use : system_clock();
}

bool system_ticks_in_use()
{
    return &time_source() == &system_clock();
}

std::uint32_t get_ticks()
{
    return time_source().now();
}

void Timer::start()
{
    start_tick = get_ticks();
}

unsigned long Timer::get_msec() const
{
    return static_cast<std::uint32_t>(get_ticks() - start_tick);
}

}  // namespace dsys
