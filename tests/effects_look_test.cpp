// The shipped content's look where a viewer once saw gaps: the greetings backdrop reaches the
// screen's corners while it turns.
#include <gtest/gtest.h>

#include "support/capture_helpers.h"

using namespace capture_test;

TEST(EffectsLook, GreetingsBackdropFillsTheCornersAsItTurns)
{
    Settings s;
    s.fps = "10";
    s.width = 320;
    s.height = 240;
    const Region corners[] = {{0.0, 0.0, 0.08, 0.08}, {0.92, 0.0, 1.0, 0.08},
                              {0.0, 0.92, 0.08, 1.0}, {0.92, 0.92, 1.0, 1.0}};
    // Before the greetings come in, at two angles of the turning backdrop.
    for (unsigned long ms : {1000ul, 3500ul}) {
        Frame f = render_part_time("part_hairy", ms, s);
        ASSERT_FALSE(f.picture.empty()) << last_stderr();
        EXPECT_EQ(last_stderr().find("greetz-surround"), std::string::npos) << last_stderr();
        for (const Region &r : corners)
            EXPECT_GT(mean_color(f.picture, r).luma(), 8.0) << "corner at " << r.x0 << "," << r.y0
                                                            << " at " << ms << " ms";
    }
}
