// The screen fade as the show uses it: through black between the lava ball and the picture, and
// the ending, where the shrinking title and the lava ball go dark before the title would return.
#include <gtest/gtest.h>

#include <string>

#include "dsys/script.h"
#include "support/capture_helpers.h"
#include "support/showscript.h"

using namespace capture_test;

namespace {

// Where the show's script starts the finale: its synced tracks (the fade-in, the title) are on
// the music's rows, so its timeline plays as written only from there.
unsigned long finale_start()
{
    unsigned long ms = 0;
    EXPECT_TRUE(showscript::first_time(showscript::read(show_dir() + "/data/demoscript"),
                                       dsys::CMD_START_PART, ms, "part_pic"));
    return ms;
}

std::string at(unsigned long ms)
{
    return std::to_string(ms);
}

Settings small(const std::string &show)
{
    Settings s;
    s.fps = "10";
    s.width = 160;
    s.height = 120;
    s.show = show;
    return s;
}

}  // namespace

TEST(ShowFade, EndingDarkensSteadilyAndHidesTheTitlesReturn)
{
    // The finale's layers as the show stacks them, with its ending's fade at part time 27 s.
    const unsigned long pic = finale_start();
    const std::string show = make_show("ending_show",
                                       "0 rename_part volsph bg_volsph\n"
                                       "0 start_part bg_volsph\n" +
                                           at(pic) + " start_part part_pic\n" + at(pic + 27000) +
                                           " fade 2900 1\n" + at(pic + 31500) + " end.\n");
    ASSERT_FALSE(show.empty());
    std::vector<Frame> frames = render_range(pic + 26500, pic + 31400, small(show));
    ASSERT_EQ(frames.size(), 50u) << last_stderr();
    EXPECT_EQ(last_stderr().find("ERROR"), std::string::npos) << last_stderr();
    double previous = 1e9;
    for (const Frame &f : frames) {
        const double luma = mean_color(f.picture).luma();
        if (f.time_ms < pic + 26950) {
            EXPECT_GT(luma, 10.0) << "the title over the lava ball before the fade, " << f.time_ms;
        } else if (f.time_ms < pic + 29850) {
            // Darker every frame (the particles add a little; the veil takes far more).
            EXPECT_LT(luma, previous + 0.5) << f.time_ms;
        } else {
            // Black from the fade's end, so the title's return to full size at 30 s never shows.
            EXPECT_EQ(max_channel(f.picture), 0) << f.time_ms;
        }
        previous = luma;
    }
}

TEST(ShowFade, LavaBallGoesThroughBlackIntoThePicture)
{
    // The dip 2 s into the show's stretch of the lava ball, as the show has it before the
    // finale; times below are from there.
    const unsigned long from = finale_start() - 2000;
    const std::string show =
        make_show("dip_show",
                  "0 rename_part volsph bg_volsph\n"
                  "0 start_part bg_volsph\n" +
                      at(from + 1200) + " fade 800 1\n" + at(from + 2000) + " fade 0 0\n" +
                      at(from + 2000) + " start_part part_pic\n" + at(from + 4000) + " end.\n");
    ASSERT_FALSE(show.empty());
    std::vector<Frame> frames = render_range(from + 1000, from + 3000, small(show));
    ASSERT_EQ(frames.size(), 21u) << last_stderr();
    auto luma_at = [&](double ms) {
        ms += double(from);
        for (const Frame &f : frames)
            if (f.time_ms > ms - 1 && f.time_ms < ms + 1)
                return mean_color(f.picture).luma();
        ADD_FAILURE() << "no frame at " << ms;
        return -1.0;
    };
    EXPECT_GT(luma_at(1200), 3.0);  // the lava ball, full
    EXPECT_LT(luma_at(1600), luma_at(1200));  // dimming
    EXPECT_LT(luma_at(1900), luma_at(1600));
    EXPECT_LT(luma_at(2000), 0.5);  // the one black frame: the dip's bottom
    EXPECT_GT(luma_at(2500), luma_at(2100));  // the picture fading in, veil gone
    EXPECT_GT(luma_at(3000), 10.0);
}
