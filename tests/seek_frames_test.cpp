// Seeking with the real parts: every part at three times, the frame drawn right after a seek
// against the frame a replay of every earlier frame draws, byte for byte; and the second
// tunnel's twist, updated every 33 ms, at the capture tool's 60 frames a second.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/seek.h"
#include "dsys/timer.h"
#include "orvalis/config.h"
#include "orvalis/renderstate.h"
#include "show.h"
#include "showtracks.h"
#include "support/capture_helpers.h"
#include "support/faketick.h"
#include "support/glcontext.h"
#include "support/showscript.h"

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

    // What a replay kept at one of its times: the frame, and the projection the frames before
    // it left for the parts that draw without a scene of their own.
    struct Kept {
        std::vector<std::uint8_t> pixels;
        Matrix4x4 projection;
    };

    // Replays from demo time 0 on `grid` up to the last of `times`, keeping their frames.
    static std::map<unsigned long, Kept> replay(const dsys::FrameGrid &grid,
                                                std::vector<unsigned long> times)
    {
        std::sort(times.begin(), times.end());
        std::map<unsigned long, Kept> frames;
        // The replay starts as the show does: from the top, fresh.
        faketick::now = 0;
        EXPECT_EQ(show->seek(0, grid), 0);
        for (std::uint64_t k = 0; grid.tick(k) <= times.back(); ++k) {
            const std::uint32_t t = grid.tick(k);
            if (std::binary_search(times.begin(), times.end(), t)) {
                frames[t].projection = get_matrix(XFORM_PROJECTION);
                frames[t].pixels = frame_at(t);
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
// latched fade), late; the finale's two layers; through each screen fade; a grid of 5 frames a
// second. The times are part times from where the script starts each part, so they stay in
// their stretch however the show is cut.
TEST_F(SeekFrames, EveryPartAtThreeTimesIsTheReplaysFrame)
{
    const struct {
        const char *part;  // as the script starts it
        unsigned long at[3];  // part times
    } stretches[] = {
        {"part_start", {1000, 8000, 19600}},  // fade, first blur, second blur after the fade
        {"part_tunnel", {1000, 9000, 17800}},
        {"part_statues", {6000, 11000, 27000}},  // before, inside and after the negative stretch
        {"part_hairy", {1000, 9000, 19800}},
        {"part_tunnel2", {1000, 12000, 24400}},
        {"bg_volsph", {500, 9500, 21500}},  // volsph, renamed
        {"part_pic", {500, 11500, 23500}},  // over bg_volsph
    };
    const dsys::FrameGrid grid{5.0, 1.0};
    // Only the grid's frames are kept by the replay.
    auto on_grid = [&grid](double ms) { return grid.tick(grid.first_at_or_after(ms)); };
    const std::vector<showscript::Command> script =
        showscript::read(capture_test::show_dir() + "/data/demoscript");
    std::vector<unsigned long> times;
    for (const auto &s : stretches) {
        unsigned long from = 0;
        ASSERT_TRUE(showscript::first_time(script, dsys::CMD_START_PART, from, s.part)) << s.part;
        for (unsigned long t : s.at)
            times.push_back(on_grid(double(from + t)));
    }
    // Halfway through every fade to black ("MS fade DURATION 1").
    int fades = 0;
    for (const showscript::Command &c : script) {
        unsigned long duration = 0;
        float to = 0;
        if (c.type == dsys::CMD_FADE &&
            std::sscanf(c.argument.c_str(), "%lu %f", &duration, &to) == 2 && to == 1.0f) {
            times.push_back(on_grid(double(c.ms) + double(duration) / 2));
            ++fades;
        }
    }
    ASSERT_GT(fades, 0) << "the show goes through black on its way into the finale";
    // The first frame, with nothing drawn before it, and the second tunnel's first frame, before
    // any twist.
    times.insert(times.begin(), 0);
    unsigned long tunnel2_from = 0;
    ASSERT_TRUE(showscript::first_time(script, dsys::CMD_START_PART, tunnel2_from, "part_tunnel2"));
    times.push_back(on_grid(double(tunnel2_from)));
    std::map<unsigned long, Kept> want = replay(grid, times);

    // Back from the end, then forward from the start: every seek leaves some other time.
    std::vector<unsigned long> order(times.rbegin(), times.rend());
    order.insert(order.end(), times.begin(), times.end());
    for (unsigned long t : order) {
        faketick::now = std::uint32_t(t);  // the clock the frame is then drawn at
        ASSERT_EQ(show->seek(t, grid), 0);
        // Before the first frame the ambient light is GL's own default; after any frame it is
        // the black every part leaves.
        GLfloat ambient[4];
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        const GLfloat want_ambient = t == 0 ? 0.2f : 0.0f;
        EXPECT_EQ(ambient[0], want_ambient) << "at " << t << " ms";
        EXPECT_EQ(ambient[2], want_ambient) << "at " << t << " ms";
        EXPECT_EQ(ambient[3], 1.0f) << "at " << t << " ms";
        EXPECT_EQ(get_matrix(XFORM_PROJECTION), want[t].projection) << "at " << t << " ms";
        const std::vector<std::uint8_t> got = frame_at(std::uint32_t(t));
        ASSERT_FALSE(want[t].pixels.empty());
        EXPECT_EQ(largest_difference(got, want[t].pixels), 0) << "at " << t << " ms";
    }
}

// At 60 frames a second: the second tunnel's twist, whose gate skips frames (it updates every
// 33.3 ms), and the start part's latched alpha, whose last frame inside the fade lies within
// 100 ms of its end. The seek runs the same updates and latches the same frame.
TEST_F(SeekFrames, SixtyFramesASecondAreTheReplays)
{
    struct Case {
        const char *script;
        std::vector<unsigned long> times;  // in the order seeked
    } const cases[] = {
        {"0 start_part part_tunnel2\n20000 end.\n", {6000, 1016, 2500}},
        {"0 start_part part_start\n20000 end.\n", {7000, 6000}},
    };
    const dsys::FrameGrid grid{60.0, 1.0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        std::ofstream("data/sixty_alone", std::ios::trunc) << c.script;
        dsys::set_script_name("data/sixty_alone");
        std::map<unsigned long, Kept> want = replay(grid, c.times);
        for (unsigned long t : c.times) {
            faketick::now = std::uint32_t(t);
            ASSERT_EQ(show->seek(t, grid), 0);
            EXPECT_EQ(largest_difference(frame_at(std::uint32_t(t)), want[t].pixels), 0)
                << "at " << t << " ms";
        }
    }
    dsys::set_script_name("data/demoscript");
}

// Windows moved as an editor moves them: a swell early in the statues turns the negative on
// before the shipped ones do, and the finale fades its picture out early and keeps it gone. A
// seek takes what the parts carry from the tracks' windows, as the frames did.
TEST_F(SeekFrames, WithMovedWindowsTheSeeksAreTheReplays)
{
    struct Restore {
        ~Restore() { showtracks::ship_keys(); }
    } restore;
    auto track = [](const char *name) -> dsys::sync::Track & {
        for (dsys::sync::Track &t : showtracks::show_tracks())
            if (t.name() == name)
                return t;
        ADD_FAILURE() << "no track " << name;
        return showtracks::show_tracks().front();
    };
    const std::vector<showscript::Command> script =
        showscript::read(capture_test::show_dir() + "/data/demoscript");
    unsigned long statues = 0, pic = 0;
    ASSERT_TRUE(showscript::first_time(script, dsys::CMD_START_PART, statues, "part_statues"));
    ASSERT_TRUE(showscript::first_time(script, dsys::CMD_START_PART, pic, "part_pic"));
    // Rows 330..346 (2.25-4.25 s into the statues) and 1200..1210 (11.5-12.75 s into the
    // finale); both parts start on a row.
    const dsys::FrameGrid grid{5.0, 1.0};
    auto on_grid = [&grid](double ms) { return grid.tick(grid.first_at_or_after(ms)); };
    const std::vector<unsigned long> times = {on_grid(double(statues + 5000)),
                                              on_grid(double(pic + 13000))};
    std::map<unsigned long, Kept> shipped;
    for (unsigned long t : times) {
        faketick::now = std::uint32_t(t);
        ASSERT_EQ(show->seek(t, grid), 0);
        shipped[t].pixels = frame_at(std::uint32_t(t));
    }

    track("part_statues:blur").set_key({330, 1.0f, dsys::sync::STEP});
    track("part_statues:blur").set_key({346, 0.0f, dsys::sync::STEP});
    track("part_pic:fade_out").set_key({1200, 1.0f, dsys::sync::STEP});
    track("part_pic:fade_out").set_key({1210, 0.0f, dsys::sync::STEP});
    std::map<unsigned long, Kept> want = replay(grid, times);
    for (auto t = times.rbegin(); t != times.rend(); ++t) {
        faketick::now = std::uint32_t(*t);
        ASSERT_EQ(show->seek(*t, grid), 0);
        const std::vector<std::uint8_t> got = frame_at(std::uint32_t(*t));
        EXPECT_EQ(largest_difference(got, want[*t].pixels), 0) << "at " << *t << " ms";
        // The moved window shows: the negative, the faded picture.
        EXPECT_GT(largest_difference(got, shipped[*t].pixels), 100) << "at " << *t << " ms";
    }
}

}  // namespace
