// The demo's millisecond clock: unsigned 32-bit ticks that wrap, read from one time source.
#ifndef DSYS_TIMER_H
#define DSYS_TIMER_H

#include <cstdint>

namespace dsys {

// Where the demo's time comes from: a millisecond tick that every Timer counts against, and the
// controls a driver of the show (the working keys, an editor's link) moves it with.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // The current tick in ms (32 bits, wrapping).
    virtual std::uint32_t now() = 0;
    // Moves what keeps time with the demo (the music) to demo time `ms`. The demo's own timers
    // are moved by the seek of the demo (dsys::seek), against now().
    virtual void seek(unsigned long ms) = 0;
    // Holds (true) or resumes (false): while held, now() stands still.
    virtual void pause(bool paused) = 0;
    virtual bool playing() const = 0;
};

// A monotonic clock that can be paused: the time spent paused is left out, so the clock goes on
// from where it stood. It reads `read` (the system's monotonic clock reduced to 32 bits unless
// another reading is given). A seek moves nothing of its own.
class WallClock : public TimeSource {
public:
    typedef std::uint32_t (*Reading)();
    explicit WallClock(Reading read = nullptr);

    std::uint32_t now() override;
    void seek(unsigned long) override {}
    void pause(bool paused) override;
    bool playing() const override { return !paused; }

private:
    Reading read;
    std::uint32_t paused_total = 0;  // ms the clock has stood still so far
    bool paused = false;
    std::uint32_t paused_at = 0;  // the clock's reading when it stopped
};

// A clock that moves only when told: one frame time after another (the capture's frames). A
// seek puts it at the time sought; pausing only records the state, the clock stands still anyway.
class FixedStep : public TimeSource {
public:
    void set(std::uint32_t tick) { tick_ = tick; }
    std::uint32_t now() override { return tick_; }
    void seek(unsigned long ms) override { tick_ = std::uint32_t(ms); }
    void pause(bool paused) override { held = paused; }
    bool playing() const override { return !held; }

private:
    std::uint32_t tick_ = 0;
    bool held = false;
};

// Makes `source` the one every Timer reads (nullptr: the system's wall clock) and returns the
// one that was in use. The show does it once, from its description; a seek puts its virtual
// clock in place for the replay; tests put in their own clock.
TimeSource *use_time_source(TimeSource *source);
// The source every Timer reads now.
TimeSource &time_source();
// The current tick of the source in use.
std::uint32_t get_ticks();
// true while the system's wall clock is the source in use.
bool system_ticks_in_use();

class Timer {
public:
    Timer() = default;

    void start();  // the start tick becomes the current tick
    unsigned long get_msec() const;  // current - start in 32-bit arithmetic: right across the wrap
    std::uint32_t started() const { return start_tick; }  // the tick start() took

private:
    std::uint32_t start_tick = 0;
};

}  // namespace dsys

#endif
