// The screen fade: its darkness over time, moves that start from where the last one stands, and
// the veil it draws over a frame.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "dsys/fade.h"
#include "orvalis/renderstate.h"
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
