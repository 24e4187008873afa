// The demo's millisecond clock: unsigned 32-bit ticks that wrap, read through one replaceable source.
#ifndef DSYS_TIMER_H
#define DSYS_TIMER_H

#include <cstdint>

namespace dsys {

// Source of the millisecond tick. The default reads a monotonic clock reduced to 32 bits.
typedef std::uint32_t (*TickFunction)();

// Replaces the tick source for every Timer (tests, fixed-step rendering); nullptr restores the
// default. Returns the source that was in use.
TickFunction set_tick_function(TickFunction tick);
// The current tick of the source in use.
std::uint32_t get_ticks();
// true while the default source (the system's monotonic clock) is in use.
bool system_ticks_in_use();

class Timer {
public:
    Timer() = default;

    void start();  // the start tick becomes the current tick
    unsigned long get_msec() const;  // current - start in 32-bit arithmetic: right across the wrap

private:
    std::uint32_t start_tick = 0;
};

}  // namespace dsys

#endif
