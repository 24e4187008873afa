// The music player on SDL's real audio drivers: position, pause and seek on the dummy device;
// which clock the show runs and why (no music, a bad file, no device, a caller's own clock);
// a failed seek; and, on the disk device, that a 200 ms frame leaves no gap or repeat in what the
// device got.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dsys/music.h"
#include "dsys/musicdecoder.h"
#include "dsys/timer.h"
#include "support/glcontext.h"
#include "support/musicfixture.h"
#include "support/oggfault.h"

namespace fs = std::filesystem;
using namespace music_test;

namespace {

using Clock = std::chrono::steady_clock;

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double handed_ms()
{
    return double(dsys::music_frames_handed()) * 1000.0 / dsys::MUSIC_RATE;
}

// How far the clock may be from the sound handed to the device. A starved device thread (a
// loaded machine) lags behind the clock, which runs on at no less than half speed.
constexpr double FOLLOW_MS = 100.0;

// The clock over `wall_ms` of real time: about that much on an idle machine, never more than a
// buffer and a half beyond it, never less than half of it.
void expect_paced(double clock_ms, double wall_ms, const char *what)
{
    EXPECT_LE(clock_ms, wall_ms * 1.02 + 40.0) << what;
    EXPECT_GE(clock_ms, wall_ms * 0.5 - 1.0) << what;
}

// Each test picks its driver; the player starts SDL's audio itself and stops it again.
class MusicPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(write_file("bursts.mod", make_module()));
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        dsys::music_end_show();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(MusicPlayer, ReportsPositionPausesAndSeeks)
{
    ASSERT_EQ(dsys::music_open("bursts.mod"), "");
    EXPECT_TRUE(dsys::music_is_open());
    EXPECT_TRUE(dsys::music_paused());
    sleep_ms(50);
    EXPECT_EQ(dsys::music_ticks(), 0u) << "the clock runs before play";
    EXPECT_EQ(dsys::music_frames_handed(), 0u);

    Clock::time_point start = Clock::now();
    dsys::music_play();
    std::uint32_t last = 0;
    while (ms_since(start) < 400.0) {
        std::uint32_t t = dsys::music_ticks();
        EXPECT_GE(t, last);
        last = t;
        sleep_ms(5);
    }
    double played = ms_since(start);
    // The clock follows what the device was handed; the dummy device takes it in real time.
    EXPECT_NEAR(double(dsys::music_ticks()), handed_ms(), FOLLOW_MS);
    expect_paced(double(dsys::music_ticks()), played, "playing");
    EXPECT_NEAR(double(dsys::music_position_ms()), double(dsys::music_ticks()), 2.0);

    dsys::music_pause();
    EXPECT_TRUE(dsys::music_paused());
    std::uint32_t at_pause = dsys::music_ticks();
    std::uint64_t handed_at_pause = dsys::music_frames_handed();
    sleep_ms(200);
    EXPECT_EQ(dsys::music_ticks(), at_pause);
    EXPECT_EQ(dsys::music_frames_handed(), handed_at_pause);

    Clock::time_point resume = Clock::now();
    dsys::music_play();
    sleep_ms(100);
    std::uint32_t resumed = dsys::music_ticks();
    EXPECT_GT(resumed, at_pause);
    expect_paced(double(resumed - at_pause), ms_since(resume), "resumed");

    // A seek moves the piece, not the clock.
    std::uint32_t before_seek = dsys::music_ticks();
    dsys::music_seek(2000);
    std::uint32_t after_seek = dsys::music_ticks();
    EXPECT_GE(after_seek, before_seek);
    EXPECT_LT(after_seek - before_seek, 50u);
    EXPECT_NEAR(double(dsys::music_position_ms()), 2000.0, 20.0);
    Clock::time_point sought = Clock::now();
    sleep_ms(200);
    std::uint32_t later = dsys::music_ticks();
    // The piece goes on from 2000 ms as the clock goes on.
    EXPECT_NEAR(double(dsys::music_position_ms()), 2000.0 + double(later - after_seek), 25.0);
    expect_paced(double(later - after_seek), ms_since(sought), "after the seek");

    Clock::time_point stop = Clock::now();
    dsys::music_stop();
    EXPECT_LT(ms_since(stop), 200.0) << "stopping waits for the device";
    EXPECT_FALSE(dsys::music_is_open());
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the player leaves SDL's audio as it found it";
}

TEST_F(MusicPlayer, SaysWhichClockRunsAndWhy)
{
    ASSERT_TRUE(write_file("broken.xm", std::vector<unsigned char>(500, 'x')));
    struct Case {
        const char *what;
        std::string path;
        const char *driver;
        bool own_clock;  // a caller drives the clock itself
        bool music_clock;  // the music becomes the clock
        const char *log;  // in orvalis.log
        const char *err;  // on stderr ("" for nothing)
    };
    const std::vector<Case> cases = {
        {"no music", "", "dummy", false, false,
         "Clock: system clock (no music named in orvalis.conf)", ""},
        {"music", "bursts.mod", "dummy", false, true,
         "Clock: music (bursts.mod, module (mod), 48000 Hz stereo)", ""},
        {"a bad file", "broken.xm", "dummy", false, false,
         "Clock: system clock (music not played: broken.xm: ",
         "music: broken.xm: not a module libopenmpt can read"},
        {"a missing file", "gone.ogg", "dummy", false, false,
         "Clock: system clock (music not played: gone.ogg: ",
         "music: gone.ogg: No such file or directory; the show plays silently"},
        {"no device", "bursts.mod", "nosuchdriver", false, false,
         "Clock: system clock (music not played: the audio device could not be opened (",
         "music: the audio device could not be opened (No available audio device); the show plays "
         "silently"},
        {"a caller's clock", "bursts.mod", "dummy", true, false,
         "Clock: the caller's own tick source; bursts.mod is not played", ""},
        {"a caller's clock, no music", "", "dummy", true, false,
         "Clock: the caller's own tick source\n", ""},
    };
    for (const Case &c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        fs::remove("orvalis.log");
        dsys::FixedStep own;
        own.set(77);
        if (c.own_clock)
            dsys::use_time_source(&own);
        StderrCapture err;
        bool music = dsys::music_begin_show(c.path);
        std::string text = err.finish();
        EXPECT_EQ(music, c.music_clock) << c.what;
        EXPECT_EQ(dsys::music_is_open(), c.music_clock) << c.what;
        EXPECT_EQ(dsys::system_ticks_in_use(), !c.music_clock && !c.own_clock) << c.what;
        std::string log = glcontext::read_text_file("orvalis.log");
        EXPECT_NE(log.find(std::string("[ORVALIS] ") + c.log), std::string::npos) << c.what << ":\n"
                                                                                  << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ":\n" << log;
        if (*c.err) {
            EXPECT_EQ(text.rfind(c.err, 0), 0u) << c.what << ": " << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
        } else {
            EXPECT_EQ(text, "") << c.what;
        }
        if (c.own_clock) {
            EXPECT_EQ(dsys::get_ticks(), 77u) << c.what;
        }
        dsys::music_end_show();
        dsys::use_time_source(nullptr);
        EXPECT_FALSE(dsys::music_is_open()) << c.what;
        EXPECT_TRUE(dsys::system_ticks_in_use()) << c.what;
    }
}

TEST_F(MusicPlayer, AFailedSeekLeavesTheDeviceSilentAndTheShowGoingOn)
{
    // The file of the crash on the audio thread: a seek that fails, then silence, not a decoder
    // read on from the failed place.
    ASSERT_TRUE(write_file("damaged_long.ogg", damaged_setup_long_ogg()));
    ASSERT_TRUE(dsys::music_begin_show("damaged_long.ogg"));
    StderrCapture err;
    dsys::music_seek(60000);
    sleep_ms(150);
    const std::uint64_t handed = dsys::music_frames_handed();
    sleep_ms(150);
    EXPECT_GT(dsys::music_frames_handed(), handed) << "the device goes on (with silence)";
    EXPECT_EQ(err.finish(), "music: damaged_long.ogg: could not seek to 60000 ms\n");
    dsys::music_end_show();
}

TEST_F(MusicPlayer, ASlowFrameLeavesNoGapOrRepeatInTheSound)
{
    // The disk device writes every buffer it is handed; at 21 ms a buffer it runs in real time.
    const std::string recorded = (fs::current_path() / "recorded.raw").string();
    fs::remove(recorded);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "21", 1);
    ASSERT_TRUE(dsys::music_begin_show("bursts.mod"));

    // Frames of 16 ms, one of them 200 ms, each reading the demo clock as a frame does.
    dsys::Timer demo;
    demo.start();
    Clock::time_point start = Clock::now();
    unsigned long last = 0, jump = 0;
    double slow_ms = 0.0;
    int frame = 0;
    while (ms_since(start) < 1200.0) {
        Clock::time_point frame_start = Clock::now();
        sleep_ms(frame == 30 ? 200 : 16);
        unsigned long t = demo.get_msec();
        EXPECT_GE(t, last);
        if (frame == 30) {
            jump = t - last;
            slow_ms = ms_since(frame_start);
        }
        last = t;
        ++frame;
    }
    // The frame after the slow one sees the time that passed.
    EXPECT_GE(slow_ms, 200.0);
    expect_paced(double(jump), slow_ms, "the slow frame");
    std::uint64_t handed = dsys::music_frames_handed();
    EXPECT_NEAR(double(last), handed_ms(), FOLLOW_MS);
    dsys::music_end_show();
    EXPECT_TRUE(dsys::system_ticks_in_use());

    std::ifstream in(recorded, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The device plays silence while it waits for play: whole buffers of zeros come first.
    const std::size_t buffer_bytes = dsys::MUSIC_BUFFER_FRAMES * 4;
    std::size_t lead = 0;
    while (lead + buffer_bytes <= bytes.size() &&
           std::all_of(bytes.begin() + std::ptrdiff_t(lead),
                       bytes.begin() + std::ptrdiff_t(lead + buffer_bytes),
                       [](char c) { return c == 0; }))
        lead += buffer_bytes;
    std::size_t frames = (bytes.size() - lead) / 4;
    EXPECT_EQ(frames, handed) << "every buffer handed over was played, once";
    EXPECT_GT(frames, std::size_t(dsys::MUSIC_RATE / 2)) << "half a second of sound at the least";
    std::string why;
    std::vector<std::int16_t> offline = dsys::render_music("bursts.mod", 0, frames, why);
    ASSERT_EQ(offline.size(), frames * 2) << why;
    EXPECT_EQ(std::memcmp(bytes.data() + lead, offline.data(), frames * 4), 0)
        << "the device did not get the piece as rendered offline";
}

}  // namespace
