// Seeking with the real parts: every part at three times, the frame drawn right after a seek
// against the frame a replay of every earlier frame draws, byte for byte; and the second
// tunnel's twist, updated every 33 ms, at the capture tool's 60 frames a second.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "show.h"
#include "dsys/part.h"
#include "dsys/seek.h"
#include "dsys/timer.h"
#include "orvalis/config.h"
#include "orvalis/renderstate.h"
#include "support/capture_helpers.h"
#include "support/glcontext.h"
#include "support/faketick.h"

namespace {

const int W = 160, H = 120;

// The back buffer just before the swap, when asked for.
bool grab = false;
std::vector<std::uint8_t> grabbed;
void grab_before_flip()
{
    if (!grab)
        return;
    grabbed.assign(std::size_t(W) * H * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, grabbed.data());
}

// One frame at `ms`; its pixels.
std::vector<std::uint8_t> frame_at(std::uint32_t ms)
{
    faketick::now = ms;
    grab = true;
    grabbed.clear();
    EXPECT_EQ(dsys::update_graphics(), 0) << "no frame at " << ms;
    grab = false;
    return grabbed;
}

int largest_difference(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    if (a.size() != b.size())
        return 256;
    int d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

class SeekFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string script =
            glcontext::read_text_file(capture_test::show_dir() + "/data/demoscript");
        ASSERT_NE(script, "") << "the generated show is missing";
        const std::string dir = capture_test::make_show(
            "seek_show", script,
            "fullscreen = false\nresolution = 160x120\nbpp = 32\nzbuffer = 24\nstencil = 8\n");
        ASSERT_NE(dir, "");
        ASSERT_EQ(chdir(dir.c_str()), 0);
        glcontext::pin_gl_driver();
        ShowDesc desc;
        desc.time = &faketick::source;
        desc.before_flip = grab_before_flip;
        show = std::make_unique<Show>(desc);
        faketick::now = 0;
        ASSERT_EQ(show->start(), 0);
        up = true;
    }
    static void TearDownTestSuite() { show.reset(); }
    void SetUp() override { ASSERT_TRUE(up); }

    // Replays from demo time 0 on `grid` up to the last of `times`, keeping their frames.
    static std::map<unsigned long, std::vector<std::uint8_t>> replay(
        const dsys::FrameGrid &grid, std::vector<unsigned long> times)
    {
        std::sort(times.begin(), times.end());
        std::map<unsigned long, std::vector<std::uint8_t>> frames;
        // The replay starts as the show does: from the top, fresh.
        faketick::now = 0;
        EXPECT_EQ(show->seek(0, grid), 0);
        for (std::uint64_t k = 0; grid.tick(k) <= times.back(); ++k) {
            const std::uint32_t t = grid.tick(k);
            if (std::binary_search(times.begin(), times.end(), t)) {
                frames[t] = frame_at(t);
            } else {
                faketick::now = t;
                EXPECT_EQ(dsys::update_graphics(), 0) << "at " << t;
            }
        }
        return frames;
    }

    static std::unique_ptr<Show> show;
    static bool up;
};
std::unique_ptr<Show> SeekFrames::show;
bool SeekFrames::up = false;

// Three times in each part's stretch of the show: early, in the middle of what it carries
// (the start part's latched alpha, the statues' negative, the twist, the picture's ripple and
// latched fade), late; the finale's two layers; a grid of 5 frames a second.
TEST_F(SeekFrames, EveryPartAtThreeTimesIsTheReplaysFrame)
{
    const std::vector<unsigned long> times = {
        1000,   8000,   19600,  // part_start: fade, first blur, second blur after the fade
        22000,  30000,  38800,  // part_tunnel
        45000,  50000,  66000,  // part_statues: before, inside and after the negative stretch
        72000,  80000,  90800,  // part_hairy
        92000,  103000, 115400,  // part_tunnel2
        116000, 125000, 137000,  // volsph as bg_volsph
        139000, 150000, 162000,  // part_pic over bg_volsph
        138000, 167000,  // through the screen fade into the finale, and out at the end
    };
    const dsys::FrameGrid grid{5.0, 1.0};
    std::map<unsigned long, std::vector<std::uint8_t>> want = replay(grid, times);

    // Back from the end, then forward from the start: every seek leaves some other time.
    std::vector<unsigned long> order(times.rbegin(), times.rend());
    order.insert(order.end(), times.begin(), times.end());
    for (unsigned long t : order) {
        faketick::now = std::uint32_t(t);  // the clock the frame is then drawn at
        ASSERT_EQ(show->seek(t, grid), 0);
        const std::vector<std::uint8_t> got = frame_at(std::uint32_t(t));
        ASSERT_FALSE(want[t].empty());
        EXPECT_EQ(largest_difference(got, want[t]), 0) << "at " << t << " ms";
    }
}

// The twist's gate skips frames at 60 frames a second (it updates every 33.3 ms); the seek
// runs the same updates, so the twisted object comes out the same.
TEST_F(SeekFrames, TwistAtSixtyFramesASecondIsTheReplays)
{
    std::ofstream("data/tunnel2_alone", std::ios::trunc)
        << "0 start_part part_tunnel2\n20000 end.\n";
    dsys::set_script_name("data/tunnel2_alone");
    const std::vector<unsigned long> times = {1016, 2500, 6000};
    const dsys::FrameGrid grid{60.0, 1.0};
    std::map<unsigned long, std::vector<std::uint8_t>> want = replay(grid, times);
    for (unsigned long t : {6000ul, 1016ul, 2500ul}) {
        faketick::now = std::uint32_t(t);
        ASSERT_EQ(show->seek(t, grid), 0);
        EXPECT_EQ(largest_difference(frame_at(std::uint32_t(t)), want[t]), 0)
            << "at " << t << " ms";
    }
    dsys::set_script_name("data/demoscript");
}

}  // namespace
