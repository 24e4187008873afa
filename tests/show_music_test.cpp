// The show with music, as the program runs it on its own clock: orvalis.conf names a module, the
// demo clock follows the sound handed to the device from the first tick, holds with the music's
// pause and runs on through its seek, "end." comes when the music has played that long, and
// shut-down closes the device and gives the clock back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "show.h"
#include "dsys/music.h"
#include "dsys/musicdecoder.h"
#include "dsys/timer.h"
#include "support/capture_helpers.h"
#include "support/glcontext.h"
#include "support/musicfixture.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(ShowMusic, TheDemoClockFollowsTheMusicUntilEndAndTheDeviceCloses)
{
    std::string conf = glcontext::read_text_file(capture_test::show_dir() + "/orvalis.conf");
    ASSERT_NE(conf, "") << "no generated show in " << capture_test::show_dir();
    // The test's own module, named last so it wins over any the generated show names.
    std::string show = capture_test::make_show("music_show", "0 start_part part_start\n1200 end.\n",
                                               conf + "\nmusic = data/bursts.mod\n");
    ASSERT_NE(show, "");
    ASSERT_TRUE(music_test::write_file(show + "/data/bursts.mod", music_test::make_module()));
    std::filesystem::current_path(show);

    glcontext::pin_gl_driver();
    ASSERT_TRUE(dsys::system_ticks_in_use());
    Show running_show{ShowDesc()};
    ASSERT_EQ(running_show.start(), 0);
    std::string log = glcontext::read_text_file("orvalis.log");
    EXPECT_NE(log.find("[ORVALIS] Clock: music (data/bursts.mod, module (mod), 48000 Hz stereo)\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(dsys::system_ticks_in_use());
    EXPECT_TRUE(dsys::music_is_open());
    EXPECT_FALSE(dsys::music_paused());

    Clock::time_point start = Clock::now();
    std::uint32_t last = dsys::get_ticks(), first = last;
    int passes = 0;
    bool paused_once = false, sought_once = false;
    while (running_show.pass()) {
        std::uint32_t t = dsys::get_ticks();
        ASSERT_GE(t, last) << "the clock ran back";
        last = t;
        ++passes;
        if (t >= 400 && !paused_once) {
            // A pause of the show holds the music and with it the demo's time.
            paused_once = true;
            running_show.time().pause(true);
            std::uint32_t held = dsys::get_ticks();
            SDL_Delay(150);
            EXPECT_TRUE(running_show.pass());
            EXPECT_EQ(dsys::get_ticks(), held);
            running_show.time().pause(false);
        }
        if (t >= 600 && !sought_once) {
            // A seek moves the piece; the demo's time runs on unbroken.
            sought_once = true;
            running_show.time().seek(3000);
            EXPECT_NEAR(double(dsys::music_position_ms()), 3000.0, 20.0);
            EXPECT_LT(dsys::get_ticks() - t, 50u);
        }
        ASSERT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0) << "no end";
    }
    // The script's end came on the music's time: 1.2 s of sound handed to the device.
    double handed_ms = double(dsys::music_frames_handed()) * 1000.0 / dsys::MUSIC_RATE;
    EXPECT_LT(first, 30u);
    EXPECT_GE(last, 1200u);
    // (A device thread starved on a loaded machine lags; the clock runs on at half speed at least.)
    EXPECT_NEAR(double(last), handed_ms, 100.0);
    EXPECT_GT(passes, 5);
    EXPECT_TRUE(paused_once && sought_once);

    Clock::time_point stop = Clock::now();
    running_show.shut_down();
    double shutdown_ms = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
    EXPECT_LT(shutdown_ms, 1000.0);
    EXPECT_FALSE(dsys::music_is_open());
    EXPECT_TRUE(dsys::system_ticks_in_use());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

}  // namespace
