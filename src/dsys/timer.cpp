// The demo's millisecond clock and its replaceable tick source.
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

// The tick source of every Timer; replaced only through set_tick_function().
TickFunction tick_source = monotonic_ticks;

}  // namespace

TickFunction set_tick_function(TickFunction tick)
{
    TickFunction old = tick_source;
    tick_source = tick ? tick : monotonic_ticks;
    return old;
}

bool system_ticks_in_use()
{
    return tick_source == monotonic_ticks;
}

std::uint32_t get_ticks()
{
    return tick_source();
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
