// The shipped content's look where a viewer once saw faults: the greetings backdrop reaches the
// screen's corners while it turns, and its turning square's edge does not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/capture_helpers.h"

using namespace capture_test;

TEST(EffectsLook, GreetingsBackdropFillsTheCornersAsItTurns)
{
    Settings s;
    s.fps = "10";
    s.width = 320;
    s.height = 240;
    const Region corners[] = {{0.0, 0.0, 0.08, 0.08},
                              {0.92, 0.0, 1.0, 0.08},
                              {0.0, 0.92, 0.08, 1.0},
                              {0.92, 0.92, 1.0, 1.0}};
    // Before the greetings come in, at two angles of the turning backdrop.
    for (unsigned long ms : {1000ul, 3500ul}) {
        Frame f = render_part_time("part_hairy", ms, s);
        ASSERT_FALSE(f.picture.empty()) << last_stderr();
        EXPECT_EQ(last_stderr().find("greetz-surround"), std::string::npos) << last_stderr();
        for (const Region &r : corners)
            EXPECT_GT(mean_color(f.picture, r).luma(), 8.0)
                << "corner at " << r.x0 << "," << r.y0 << " at " << ms << " ms";
    }
}

// Outside the backdrop's round disc only the still surround may show: the lit square turning
// behind it would darken these side bands by a different amount at each angle.
TEST(EffectsLook, GreetingsBackdropEdgeDoesNotShowAsItTurns)
{
    Settings s;
    s.fps = "10";
    s.width = 320;
    s.height = 240;
    // Before the greetings come in, at angles of the square some 45 degrees apart.
    const unsigned long times[] = {1000ul, 2300ul, 3400ul};
    std::vector<Picture> frames;
    for (unsigned long ms : times) {
        Frame f = render_part_time("part_hairy", ms, s);
        ASSERT_FALSE(f.picture.empty()) << last_stderr();
        frames.push_back(f.picture);
    }
    for (double x0 : {0.0, 0.05, 0.90, 0.95})
        for (double y0 = 0.1; y0 < 0.85; y0 += 0.1) {
            const Region r = {x0, y0, x0 + 0.05, y0 + 0.1};
            const Rgb first = mean_color(frames[0], r);
            for (size_t i = 1; i < frames.size(); ++i) {
                const Rgb later = mean_color(frames[i], r);
                const double step =
                    std::max({std::abs(later.r - first.r), std::abs(later.g - first.g),
                              std::abs(later.b - first.b)});
                EXPECT_LT(step, 1.0) << "band at " << x0 << "," << y0 << " changes between "
                                     << times[0] << " and " << times[i] << " ms";
            }
        }
}
