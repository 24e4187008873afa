// The screen fade: its darkness over time, moves that start from where the last one stands, and
// the veil it draws over a frame.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dsys/fade.h"
#include "dsys/part.h"
#include "dsys/timer.h"
#include "orvalis/renderstate.h"
#include "support/faketick.h"
#include "support/glcontext.h"

TEST(ScreenFade, DarknessMovesLinearlyAndHolds)
{
    struct Case {
        unsigned long start, duration;
        float from, to;
        unsigned long now;
        float want;
    };
    const Case cases[] = {
        {1000, 800, 0.0f, 1.0f, 0, 0.0f},  // before the move: where it starts
        {1000, 800, 0.0f, 1.0f, 1000, 0.0f},
        {1000, 800, 0.0f, 1.0f, 1400, 0.5f},
        {1000, 800, 0.0f, 1.0f, 1800, 1.0f},  // reached at start + duration, then held
        {1000, 800, 0.0f, 1.0f, 90000, 1.0f},
        {1000, 0, 1.0f, 0.0f, 1000, 0.0f},  // no duration: at once
        {1000, 400, 1.0f, 0.25f, 1200, 0.625f},
    };
    for (const Case &c : cases) {
        dsys::ScreenFade f;
        f.start = c.start;
        f.duration = c.duration;
        f.from = c.from;
        f.to = c.to;
        EXPECT_NEAR(f.darkness(c.now), c.want, 1e-5f)
            << c.start << "+" << c.duration << " at " << c.now;
    }
}

TEST(ScreenFade, ANewMoveStartsFromTheDarknessReached)
{
    dsys::set_fade(0, 0, 0.0f);
    dsys::set_fade(1000, 1000, 1.0f);
    dsys::set_fade(1500, 500, 0.0f);  // halfway: back from 0.5
    EXPECT_NEAR(dsys::get_fade().darkness(1500), 0.5f, 1e-5f);
    EXPECT_NEAR(dsys::get_fade().darkness(1750), 0.25f, 1e-5f);
    EXPECT_NEAR(dsys::get_fade().darkness(2000), 0.0f, 1e-5f);
    dsys::set_fade(3000, 0, 7.0f);  // darkness is clamped
    EXPECT_FLOAT_EQ(dsys::get_fade().darkness(3000), 1.0f);
    dsys::set_fade(0, 0, 0.0f);
}

// The script's fade lines move from the time their command is due, however late the frame that
// runs them comes; a demo started again starts clear.
TEST(ScreenFade, ScriptFadesStartAtTheirCommandsTime)
{
    struct Probe {
        unsigned long at;
        float want;
    };
    struct Case {
        const char *what;
        std::string script;
        unsigned long run_at;  // the frame that runs the due commands
        std::vector<Probe> probes;
    } const cases[] = {
        {"due at 1000, run at 1010",
         "1000 fade 100 1\n9000 end.\n",
         1010,
         {{1010, 0.1f}, {1050, 0.5f}, {1100, 1.0f}, {5000, 1.0f}}},
        {"run at its own time", "1000 fade 100 1\n9000 end.\n", 1000, {{1000, 0.0f}, {1010, 0.1f}}},
        // Both run by one late frame: the second starts from where the first stood at 1100.
        {"two due in one frame",
         "1000 fade 200 1\n1100 fade 100 0.25\n9000 end.\n",
         1150,
         {{1150, 0.375f}, {1200, 0.25f}}},
        {"part of the way at once", "0 fade 0 0.5\n9000 end.\n", 30, {{30, 0.5f}, {0, 0.5f}}},
        {"not due yet", "1000 fade 100 1\n9000 end.\n", 999, {{999, 0.0f}, {1100, 0.0f}}},
    };
    dsys::TimeSource *const old_source = dsys::use_time_source(&faketick::source);
    dsys::set_script_name("fade_test_script");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream("fade_test_script", std::ios::trunc) << c.script;
        dsys::set_fade(0, 0, 0.7f);  // what an earlier run left
        faketick::now = 0;
        ASSERT_TRUE(dsys::start_demo());
        EXPECT_EQ(dsys::get_fade().darkness(0), 0.0f) << "a new start begins clear";
        faketick::now = std::uint32_t(c.run_at);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dsys::run_due_commands(), 0);
        testing::internal::GetCapturedStderr();
        for (const Probe &p : c.probes)
            EXPECT_NEAR(dsys::get_fade().darkness(p.at), p.want, 1e-5f) << "at " << p.at;
        // Started again while it runs: clear, and the script read from the top again.
        faketick::now = 20000;
        ASSERT_TRUE(dsys::start_demo());
        EXPECT_EQ(dsys::get_fade().darkness(0), 0.0f);
        faketick::now = std::uint32_t(20000 + c.run_at);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dsys::run_due_commands(), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_NEAR(dsys::get_fade().darkness(c.probes[0].at), c.probes[0].want, 1e-5f)
            << "started again";
        dsys::end_demo();
    }
    dsys::set_fade(0, 0, 0.0f);
    dsys::set_script_name("data/demoscript");
    dsys::use_time_source(old_source);
    std::remove("fade_test_script");
}

class FadeDraw : public GLContextTest {};

TEST_F(FadeDraw, VeilDarkensTheWholePictureAndNothingWhenClear)
{
    struct Case {
        float darkness;
        int want;  // red of a full red screen after the veil
    };
    for (const Case &c : {Case{0.0f, 255}, Case{0.5f, 128}, Case{1.0f, 0}}) {
        clear(Color(1.0f, 0.0f, 0.0f, 1.0f));
        dsys::set_fade(0, 0, c.darkness);
        dsys::draw_fade(10);
        glcontext::finish();
        unsigned char px[2][3] = {};
        glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px[0]);
        glReadPixels(639, 479, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px[1]);
        for (auto &p : px)
            EXPECT_NEAR(int(p[0]), c.want, 1) << c.darkness;
    }
    dsys::set_fade(0, 0, 0.0f);
}

namespace {

std::uint32_t veiled_centre = 0;
void read_centre_before_flip()
{
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &veiled_centre);
}

class WhitePart : public dsys::Part {
public:
    WhitePart() : Part("white") {}
    void draw() override { clear(Color(1.0f, 1.0f, 1.0f, 1.0f)); }
};

}  // namespace

// Each frame draws the veil for the demo time of that frame, over the parts.
TEST_F(FadeDraw, FramesDrawTheVeilOfTheirDemoTime)
{
    WhitePart white;
    dsys::add_part(&white);
    std::ofstream("fade_frame_script", std::ios::trunc)
        << "0 start_part white\n0 fade 200 1\n1000 end.\n";
    dsys::TimeSource *const old_source = dsys::use_time_source(&faketick::source);
    dsys::set_script_name("fade_frame_script");
    faketick::now = 0;
    ASSERT_TRUE(dsys::start_demo());
    const FlipHook old_hook = set_flip_hook(read_centre_before_flip);
    struct Case {
        std::uint32_t at;
        int red;
    } const cases[] = {{0, 255}, {50, 191}, {100, 128}, {300, 0}};
    for (const Case &c : cases) {
        faketick::now = c.at;
        veiled_centre = 0x12345678u;
        testing::internal::CaptureStderr();
        EXPECT_EQ(dsys::update_graphics(), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_NEAR(int(veiled_centre & 0xFF), c.red, 1) << "at " << c.at;
    }
    set_flip_hook(old_hook);
    dsys::end_demo();
    dsys::remove_all_parts();
    dsys::set_fade(0, 0, 0.0f);
    dsys::set_script_name("data/demoscript");
    dsys::use_time_source(old_source);
    std::remove("fade_frame_script");
}
