// The demo's clock while music plays: the audio position (frames handed to the device), smoothed
// between the device's requests so it never runs backwards and moves on at every reading, and
// not misled by a stop of the whole process.
// Pure arithmetic over the times it is given: no SDL, no threads.
#ifndef DSYS_MUSICCLOCK_H
#define DSYS_MUSICCLOCK_H

#include <cstdint>

namespace dsys {

class MusicClock {
public:
    // `rate`: frames per second; `buffer_frames`: what the device asks for at a time.
    MusicClock(double rate, double buffer_frames);

    // The device asks for its next buffer at wall time `wall_ms`, having been handed `frames`
    // frames in all before it (ms on any steady clock; only differences count).
    void device_request(std::uint64_t frames, double wall_ms);
    // The device asks for `buffer_frames` at a time after all (SDL's waveout driver on Windows
    // takes at least a quarter second whatever is asked for).
    void set_buffer_frames(double buffer_frames);
    // While paused the clock holds; resuming starts counting from `wall_ms` again.
    void pause(double wall_ms);
    void resume(double wall_ms);
    bool paused() const { return is_paused; }

    // The clock in ms at wall time `wall_ms`: never less than the reading before, more by at
    // least half the running time since then while running (wall time, but a stop of the
    // process counts as GAP_MS at most), and pulled towards the audio position (at most one
    // buffer and a half ahead of the last request).
    double read(double wall_ms);
    // The unsmoothed estimate the reading is pulled towards.
    double target(double wall_ms) const;

    // The most wall time that passes between two events (a request or a running reading)
    // counts for. The device asks every buffer and the frames read far more often than this;
    // a longer stretch without either is a stop of the whole process (SIGSTOP, a suspended
    // machine), in which nothing was played or drawn, not a device that stalled while the
    // show ran on.
    static constexpr double GAP_MS = 100.0;
    // Errors larger than this are jumped over forwards (a late first request) instead of
    // being slewed away.
    static constexpr double JUMP_MS = 120.0;
    // A smaller error is taken out over about this much wall time.
    static constexpr double SLEW_MS = 250.0;

private:
    // Running time at `wall_ms`: wall time with every stretch between two events cut to
    // GAP_MS. running() also makes `wall_ms` the last event.
    double running_at(double wall_ms) const;
    double running(double wall_ms);
    double target_at(double run) const;

    double frames_per_ms;
    double max_lead_ms;  // how far past the last request the estimate may run
    double anchor_ms = 0.0;  // audio ms handed before the last request
    double anchor_run = 0.0;  // running ms of that request (or of the resume)
    bool anchored = false;
    bool is_paused = true;
    double value = 0.0;  // the last reading
    double value_run = 0.0;  // its running time
    bool read_once = false;
    double run_ms = 0.0;  // running time at the last event
    double last_event_wall = 0.0;  // wall ms of the last event
    bool any_event = false;
};

}  // namespace dsys

#endif
