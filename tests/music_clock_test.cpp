// The music clock driven by a simulated device: requests at the buffer rate with jitter, a slow
// frame, a late start, a hiccup, a device that stops and a stop of the whole process; the demo's
// Timer reading it as its tick source; pausing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dsys/musicclock.h"
#include "dsys/timer.h"

namespace {

constexpr double RATE = 48000.0;
constexpr double BUFFER = 1024.0;
constexpr double BUFFER_MS = BUFFER * 1000.0 / RATE;
constexpr double FRAME_MS = 1000.0 / 60.0;
constexpr double RUN_MS = 3000.0;

// A small fixed sequence of pseudo-random numbers in [-1, 1], the same on every run.
struct Jitter {
    std::uint32_t state = 12345;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

struct Scenario {
    const char *name;
    std::vector<double> requests;  // wall ms of each request; request k follows k buffers
    std::vector<double> reads;  // wall ms of each frame's reading
    double settle_ms;  // from then on the clock is within `slack_ms` of the sound
    double slack_ms;
    double sound_offset_ms;  // the device's sound runs this late against wall time
};

std::vector<double> steady_requests(double start, double jitter_ms, Jitter &j)
{
    std::vector<double> t;
    for (int k = 0; k * BUFFER_MS < RUN_MS; ++k)
        t.push_back(start + k * BUFFER_MS + jitter_ms * std::abs(j.next()));
    std::sort(t.begin(), t.end());
    return t;
}

std::vector<double> frames(double jitter_ms, Jitter &j, double slow_at = -1.0, double slow_ms = 0.0)
{
    std::vector<double> t;
    for (double at = 0.5; at < RUN_MS; at += FRAME_MS + jitter_ms * std::abs(j.next())) {
        if (slow_at >= 0.0 && at >= slow_at && at < slow_at + FRAME_MS)
            at += slow_ms;
        t.push_back(at);
    }
    return t;
}

std::vector<Scenario> scenarios()
{
    Jitter j;
    std::vector<Scenario> all;
    all.push_back({"steady device, steady frames", steady_requests(0.0, 0.0, j), frames(0.0, j),
                   0.0, 2.0, 0.0});
    all.push_back({"device and frames jitter", steady_requests(0.0, 8.0, j), frames(6.0, j), 500.0,
                   12.0, 0.0});
    all.push_back({"one frame takes 200 ms", steady_requests(0.0, 3.0, j),
                   frames(0.0, j, 1000.0, 200.0), 300.0, 8.0, 0.0});
    // The device starts 150 ms after play: the clock, which cannot stand still, runs at half
    // speed until the sound starts and then lets it catch up.
    all.push_back(
        {"device starts late", steady_requests(150.0, 0.0, j), frames(2.0, j), 1000.0, 8.0, 150.0});
    {
        // The device misses 120 ms of requests, then makes them up at once.
        std::vector<double> r = steady_requests(0.0, 0.0, j);
        for (double &t : r) {
            if (t > 1200.0 && t < 1320.0)
                t = 1320.0;
        }
        all.push_back({"device hiccup", r, frames(0.0, j), 200.0, 60.0, 0.0});
    }
    return all;
}

// Runs a scenario: the clock is resumed at wall time 0; each reading is checked against the
// sound the device has played by then (one buffer's time after each request, at the rate).
void run(const Scenario &s,
         const std::function<void(double wall, double reading, double sound)> &check)
{
    dsys::MusicClock clock(RATE, BUFFER);
    clock.resume(0.0);
    std::size_t next_request = 0;
    for (double wall : s.reads) {
        while (next_request < s.requests.size() && s.requests[next_request] <= wall) {
            clock.device_request(std::uint64_t(next_request * BUFFER), s.requests[next_request]);
            ++next_request;
        }
        double sound = std::max(0.0, wall - s.sound_offset_ms);
        check(wall, clock.read(wall), sound);
    }
}

TEST(MusicClock, NeverRunsBackAdvancesEveryFrameAndStaysWithTheSound)
{
    for (const Scenario &s : scenarios()) {
        double last = -1.0, last_wall = 0.0, worst = 0.0;
        bool first = true;
        run(s, [&](double wall, double reading, double sound) {
            if (!first) {
                EXPECT_GE(reading - last, 0.5 * (wall - last_wall) - 1e-9)
                    << s.name << " at " << wall;
                EXPECT_GT(reading, last) << s.name << " at " << wall;
            }
            if (wall >= s.settle_ms)
                worst = std::max(worst, std::abs(reading - sound));
            first = false;
            last = reading;
            last_wall = wall;
        });
        EXPECT_LE(worst, s.slack_ms) << s.name;
    }
}

TEST(MusicClock, ASlowFrameSeesTheTimeThatPassed)
{
    // The reading after a 200 ms frame is 200 ms on, not one frame: pictures skip, sound goes on.
    Jitter j;
    Scenario s = {"slow", steady_requests(0.0, 0.0, j), frames(0.0, j, 1000.0, 200.0), 0.0, 0.0,
                  0.0};
    double before = 0.0, after = 0.0;
    std::size_t i = 0;
    run(s, [&](double wall, double reading, double) {
        if (i > 0 && wall - s.reads[i - 1] > 150.0) {
            after = reading;
            EXPECT_NEAR(after - before, wall - s.reads[i - 1], 3.0);
        }
        before = reading;
        ++i;
    });
    EXPECT_GT(after, 1000.0);
}

TEST(MusicClock, HoldsWhilePausedAndGoesOnWithoutAJump)
{
    dsys::MusicClock clock(RATE, BUFFER);
    // Before play it reads 0.
    EXPECT_EQ(clock.read(50.0), 0.0);
    clock.resume(100.0);
    double wall = 100.0;
    std::uint64_t frames_handed = 0;
    double next_request = 100.0;
    auto advance_to = [&](double until, bool device_runs) {
        for (; wall < until; wall += FRAME_MS) {
            while (device_runs && next_request <= wall) {
                clock.device_request(frames_handed, next_request);
                frames_handed += std::uint64_t(BUFFER);
                next_request += BUFFER_MS;
            }
            clock.read(wall);
        }
    };
    advance_to(1100.0, true);
    double at_pause = clock.read(wall);
    EXPECT_NEAR(at_pause, wall - 100.0, 2.0 * BUFFER_MS);
    clock.pause(wall);
    EXPECT_TRUE(clock.paused());
    // Paused: SDL stops calling back; the clock does not move.
    advance_to(1600.0, false);
    EXPECT_EQ(clock.read(wall), clock.read(wall + 300.0));
    EXPECT_NEAR(clock.read(wall), at_pause, 1e-9);
    clock.resume(wall);
    next_request = wall;
    double resumed = wall;
    advance_to(wall + FRAME_MS * 2, true);
    EXPECT_NEAR(clock.read(wall), at_pause + (wall - resumed), BUFFER_MS);
}

TEST(MusicClock, RunsOnWallTimeWhenTheDeviceStops)
{
    dsys::MusicClock clock(RATE, BUFFER);
    clock.resume(0.0);
    for (int k = 0; k * BUFFER_MS < 1000.0; ++k)
        clock.device_request(std::uint64_t(k * BUFFER), k * BUFFER_MS);
    // No request after 1 s: at least half speed at first, then wall time.
    double last = clock.read(1000.0), at_2s = 0.0;
    for (double wall = 1000.0 + FRAME_MS; wall < 3000.0; wall += FRAME_MS) {
        double r = clock.read(wall);
        EXPECT_GE(r - last, 0.5 * FRAME_MS - 1e-9) << wall;
        last = r;
        if (at_2s == 0.0 && wall >= 2000.0)
            at_2s = r;
    }
    EXPECT_NEAR(last - at_2s, 1000.0, 2.0 * FRAME_MS);
}

TEST(MusicClock, AStopOfTheWholeProcessIsNoStallOfTheDevice)
{
    // SIGSTOP at 1 s, SIGCONT `stop_ms` later: neither the device nor the frames ran meanwhile,
    // and the device goes on from the buffer it was at. Which of the two runs first after the
    // continue is up to the scheduler. The clock must not count the stop: no jump, and from
    // the continue on it is where the sound is.
    struct Case {
        double stop_ms;
        bool device_first;  // the device's request comes before the first frame's reading
    };
    const Case cases[] = {{5000.0, true},  {5000.0, false}, {1000.0, true},
                          {1000.0, false}, {600.0, false},  {30000.0, true}};
    for (const Case &c : cases) {
        const std::string what = std::to_string(int(c.stop_ms)) + " ms stop, " +
                                 (c.device_first ? "device" : "frames") + " first";
        const double stopped = 1000.0, continued = stopped + c.stop_ms;
        // Wall time to the sound's time: the device played nothing while stopped.
        auto sound_at = [&](double wall) { return wall < stopped ? wall : wall - c.stop_ms; };
        dsys::MusicClock clock(RATE, BUFFER);
        clock.resume(0.0);
        std::uint64_t handed = 0;
        double next_request = 0.0, next_frame = 0.5;
        double last = 0.0, before_stop = 0.0, worst = 0.0;
        bool first_after = true;
        // The first to run after the continue runs at once, the other 3 ms later.
        const double device_late = c.device_first ? 0.0 : 3.0, frame_late = 3.0 - device_late;
        while (next_frame < continued + 3000.0) {
            if (next_request <= next_frame) {
                clock.device_request(handed, next_request);
                handed += std::uint64_t(BUFFER);
                next_request += BUFFER_MS;
                if (next_request >= stopped && next_request < continued)
                    next_request = continued + device_late;
                continue;
            }
            const double r = clock.read(next_frame);
            EXPECT_GE(r, last) << what;
            if (next_frame >= continued && first_after) {
                first_after = false;
                EXPECT_LE(r - before_stop, 100.0) << what << ": the clock jumped on the continue";
            }
            if (next_frame >= continued + 1000.0)
                worst = std::max(worst, std::abs(r - sound_at(next_frame)));
            last = r;
            if (next_frame < stopped)
                before_stop = r;
            next_frame += FRAME_MS;
            if (next_frame >= stopped && next_frame < continued)
                next_frame = continued + frame_late;
        }
        EXPECT_LE(worst, 2.0 * BUFFER_MS) << what;
    }
}

// The demo's Timer over the clock, as the show installs it: time comes from the audio position.
dsys::MusicClock *tick_clock = nullptr;
double tick_wall = 0.0;
std::uint32_t clock_ticks()
{
    return std::uint32_t(std::floor(tick_clock->read(tick_wall)));
}

TEST(MusicClock, TheDemoTimerFollowsAFakeAudioPosition)
{
    dsys::MusicClock clock(RATE, BUFFER);
    tick_clock = &clock;
    dsys::WallClock source(clock_ticks);
    dsys::TimeSource *old = dsys::use_time_source(&source);
    clock.resume(0.0);
    tick_wall = 0.0;
    dsys::Timer demo;
    demo.start();
    // The device runs 0.5 % slow (as SDL's dummy driver does): the demo follows the sound,
    // not the wall clock.
    const double device_ms_per_buffer = BUFFER_MS * 1.005;
    unsigned long last = 0;
    std::uint64_t handed = 0;
    double next_request = 0.0;
    for (tick_wall = 0.0; tick_wall < 20000.0; tick_wall += FRAME_MS) {
        while (next_request <= tick_wall) {
            clock.device_request(handed, next_request);
            handed += std::uint64_t(BUFFER);
            next_request += device_ms_per_buffer;
        }
        unsigned long ms = demo.get_msec();
        EXPECT_GE(ms, last);
        last = ms;
    }
    double sound_ms = tick_wall / 1.005;
    EXPECT_NEAR(double(last), sound_ms, 25.0);
    EXPECT_GT(tick_wall - double(last), 80.0);  // well apart from the wall clock after 20 s
    dsys::use_time_source(old);
    tick_clock = nullptr;
}

}  // namespace

// A device that takes a quarter second at a time (SDL's waveout on Windows) where 1024 frames
// were asked for: told the real buffer, the clock runs with the sound between its requests
// instead of stalling a buffer and a half after each one.
TEST(MusicClock, FollowsADeviceWithALargerBufferThanAskedFor)
{
    constexpr double BIG = 11028.0;
    constexpr double BIG_MS = BIG * 1000.0 / RATE;
    dsys::MusicClock clock(RATE, BUFFER);
    clock.set_buffer_frames(BIG);
    clock.resume(0.0);
    int request = 0;
    double worst = 0.0, last = 0.0, worst_step = 0.0;
    for (double wall = 0.5; wall < RUN_MS; wall += FRAME_MS) {
        while (request * BIG_MS <= wall) {
            clock.device_request(std::uint64_t(request * BIG), request * BIG_MS);
            ++request;
        }
        double reading = clock.read(wall);
        if (wall > 500.0) {
            worst = std::max(worst, std::abs(reading - wall));
            worst_step = std::max(worst_step, std::abs(reading - last - FRAME_MS));
        }
        last = reading;
    }
    EXPECT_LT(worst, 2.0);
    EXPECT_LT(worst_step, 1.0);
}
