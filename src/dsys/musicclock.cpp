// The music clock: frames handed to the device, turned into a smooth millisecond reading.
#include "dsys/musicclock.h"

#include <algorithm>

namespace dsys {

namespace {

// A device silent for this long of running time is taken as gone: the clock then runs on that
// time rather than crawl after an audio position that no longer moves.
constexpr double STALL_MS = 500.0;

}  // namespace

MusicClock::MusicClock(double rate, double buffer_frames)
    : frames_per_ms(rate / 1000.0), max_lead_ms(1.5 * buffer_frames * 1000.0 / rate)
{
}

double MusicClock::running_at(double wall_ms) const
{
    if (!any_event)
        return run_ms;
    return run_ms + std::clamp(wall_ms - last_event_wall, 0.0, GAP_MS);
}

double MusicClock::running(double wall_ms)
{
    const double run = running_at(wall_ms);
    if (!any_event || wall_ms > last_event_wall)
        last_event_wall = wall_ms;
    any_event = true;
    run_ms = run;
    return run;
}

void MusicClock::set_buffer_frames(double buffer_frames)
{
    max_lead_ms = 1.5 * buffer_frames / frames_per_ms;
}

void MusicClock::device_request(std::uint64_t frames, double wall_ms)
{
    anchor_ms = double(frames) / frames_per_ms;
    anchor_run = running(wall_ms);
    anchored = true;
}

void MusicClock::pause(double wall_ms)
{
    if (is_paused)
        return;
    read(wall_ms);
    is_paused = true;
}

void MusicClock::resume(double wall_ms)
{
    if (!is_paused)
        return;
    is_paused = false;
    // The device's count picks up where it stopped; until it asks again, run on from here.
    anchor_ms = std::max(anchor_ms, value);
    anchor_run = running(wall_ms);
    anchored = true;
    value_run = anchor_run;
}

double MusicClock::target(double wall_ms) const
{
    return target_at(running_at(wall_ms));
}

double MusicClock::target_at(double run) const
{
    if (is_paused || !anchored)
        return value;
    double since = run - anchor_run;
    if (since > STALL_MS)
        return value + std::max(0.0, run - value_run);
    // Between requests the device plays on, but never much past what it was handed.
    return anchor_ms + std::clamp(since, 0.0, max_lead_ms);
}

double MusicClock::read(double wall_ms)
{
    if (is_paused)
        return value;
    const double run = running(wall_ms);
    double goal = target_at(run);
    if (!read_once) {
        read_once = true;
        value = std::max(value, goal);
        value_run = run;
        return value;
    }
    double dt = std::max(0.0, run - value_run);
    value_run = run;
    double error = goal - (value + dt);
    if (error > JUMP_MS) {
        value = goal;
    } else {
        // Slew: the error shrinks by the share dt / (dt + SLEW_MS) of it per reading, and the
        // clock never runs slower than half the running time.
        double step = dt + error * dt / (dt + SLEW_MS);
        value += std::max(step, 0.5 * dt);
    }
    return value;
}

}  // namespace dsys
