// Fixed-step frame times of the capture tool: rate parsing, frame times without drift, ranges.
#include <gtest/gtest.h>

#include "../tools/capture/framestep.h"

using capture::FrameRate;

namespace {

// A text that does not parse is reported but does not stop the test: the caller goes on with a
// rate that was never filled in, so the first failure to look at is the one printing the text.
FrameRate rate(const char *text)
{
    FrameRate r;
    EXPECT_TRUE(capture::parse_frame_rate(text, r)) << text;
    return r;
}

}  // namespace

TEST(CaptureStep, RatesAreParsedOrRefused)
{
    struct Case {
        const char *text;
        bool good;
        double fps;
    };
    // The whole text has to be a plain decimal number or one fraction: "60 " fails on its trailing
    // space, "60/1/2" on its second slash, and "1e3" although it would equal the accepted 1000.
    // 1000 is still taken and 1001 is not.
    const Case cases[] = {
        {"60", true, 60.0},     {"60000/1001", true, 60000.0 / 1001.0},
        {"29.97", true, 29.97}, {"1000", true, 1000.0},
        {"0.5", true, 0.5},     {"", false, 0},
        {"0", false, 0},        {"-5", false, 0},
        {"60/0", false, 0},     {"60/", false, 0},
        {"/2", false, 0},       {"abc", false, 0},
        {"1e3", false, 0},      {"inf", false, 0},
        {"nan", false, 0},      {"60 ", false, 0},
        {"1001", false, 0},     {"60/1/2", false, 0},
    };
    for (const Case &c : cases) {
        FrameRate r;
        r.num = 7.0;  // a refused text must leave the rate as it was
        bool ok = capture::parse_frame_rate(c.text, r);
        EXPECT_EQ(ok, c.good) << '"' << c.text << '"';
        if (c.good) {
            EXPECT_DOUBLE_EQ(r.fps(), c.fps) << c.text;
            // The rate keeps its text as given, so "60000/1001" stays a fraction and is not
            // rewritten as a decimal.
            EXPECT_EQ(r.text, c.text);
        } else {
            EXPECT_EQ(r.num, 7.0) << c.text;
        }
    }
}

TEST(CaptureStep, FramesStayWithinTheClocksThirtyTwoBits)
{
    // The slowest rate taken lasts 4294967000 ms a frame; 1/4294968 would wrap at frame 1.
    FrameRate slowest, slower;
    // The largest 32-bit tick is 4294967295: a frame of 4294967000 ms fits below it, one of
    // 4294968000 ms does not.
    ASSERT_TRUE(capture::parse_frame_rate("1/4294967", slowest));
    EXPECT_FALSE(capture::parse_frame_rate("1/4294968", slower));
    struct Case {
        const char *rate;
        std::uint64_t frame;
        bool fits;
    };
    // At 1000 frames a second the frame number is its own time in ms, so frame 4294967295 lands on
    // the last tick and the next has none. At the slowest rate frame 2 would already need
    // 8589934000 ms.
    const Case cases[] = {
        {"1/4294967", 1, true},
        {"1/4294967", 2, false},
        {"1000", 4294967295u, true},
        {"1000", 4294967296u, false},
    };
    for (const Case &c : cases) {
        FrameRate r = rate(c.rate);
        EXPECT_EQ(capture::frame_fits_clock(r, c.frame), c.fits) << c.rate << " frame " << c.frame;
        // Compared only where the time fits, as converting a double beyond the range of uint32_t
        // is undefined.
        if (c.fits) {
            EXPECT_EQ(capture::frame_tick(r, c.frame),
                      std::uint32_t(capture::frame_time_ms(r, c.frame)));
        }
    }
}

TEST(CaptureStep, FrameTimesAndTicks)
{
    struct Case {
        const char *rate;
        std::uint64_t frame;
        double ms;
        std::uint32_t tick;
    };
    // Ticks are the times cut down, not rounded: frame 2 at 60 is at 33.33 ms, tick 33, and frame
    // 1 at 16.67 ms is tick 16, not 17.
    const Case cases[] = {
        {"60", 0, 0.0, 0},
        {"60", 1, 1000.0 / 60.0, 16},
        {"60", 2, 2000.0 / 60.0, 33},
        {"60", 3, 50.0, 50},
        {"30", 1, 100.0 / 3.0, 33},
        {"3", 3, 1000.0, 1000},  // 1000/3 three times is a whole second, not 999
        {"60000/1001", 60, 1001.0, 1001},
        {"60000/1001", 60000, 1001000.0, 1001000},
        {"60", 216000, 3600000.0, 3600000},  // an hour in: no drift
        {"29.97", 2997, 100000.0, 100000},
    };
    for (const Case &c : cases) {
        FrameRate r = rate(c.rate);
        // The time may be off by a rounding error, the tick may not: a time a hair under 100000
        // ms, simply cut, would give 99999.
        EXPECT_NEAR(capture::frame_time_ms(r, c.frame), c.ms, 1e-6)
            << c.rate << " frame " << c.frame;
        EXPECT_EQ(capture::frame_tick(r, c.frame), c.tick) << c.rate << " frame " << c.frame;
    }
}

TEST(CaptureStep, TicksAdvanceByWholeStepsAndNeverFallBehind)
{
    FrameRate r = rate("60");
    for (std::uint64_t k = 1; k < 200000; ++k) {
        // A frame lasts 16.67 ms, so the ticks run 0, 16, 33, 50, in steps of 16, 17, 17. The
        // subtraction is unsigned: a tick that went back would give a huge step and fail too.
        std::uint32_t step = capture::frame_tick(r, k) - capture::frame_tick(r, k - 1);
        ASSERT_TRUE(step == 16 || step == 17) << "frame " << k;
    }
    // Every 60 frames the clock is on a whole second again.
    for (std::uint64_t s = 0; s < 3000; ++s)
        ASSERT_EQ(capture::frame_tick(r, s * 60), s * 1000) << "second " << s;
}

TEST(CaptureStep, RangeBoundsAreInclusive)
{
    FrameRate r60 = rate("60");
    EXPECT_EQ(capture::first_frame_at_or_after(r60, 0.0), 0u);
    EXPECT_EQ(capture::first_frame_at_or_after(r60, 5000.0), 300u);
    // Frame 300 is at 5000 ms exactly, so 1 ms later the first one is frame 301, at 5016.67 ms.
    EXPECT_EQ(capture::first_frame_at_or_after(r60, 5001.0), 301u);
    EXPECT_EQ(capture::first_frame_at_or_after(r60, 16.0), 1u);
    FrameRate r3 = rate("3");
    // A bound right on a frame must give that frame, even where its length, 333.33 ms, has no
    // exact double: 3, not 4.
    EXPECT_EQ(capture::first_frame_at_or_after(r3, 1000.0), 3u);

    // A frame lasts 16.683 ms here, which puts frame 59 at 984.3 ms, before the range.
    FrameRate ntsc = rate("60000/1001");
    // Frames at 1001 ms (60) up to 1084.17 ms (65) lie in [1000, 1100]; 1101.1 ms does not.
    EXPECT_FALSE(capture::frame_in_range(ntsc, 59, 1000.0, 1100.0));
    EXPECT_TRUE(capture::frame_in_range(ntsc, 60, 1000.0, 1100.0));
    EXPECT_TRUE(capture::frame_in_range(ntsc, 65, 1000.0, 1100.0));
    EXPECT_FALSE(capture::frame_in_range(ntsc, 66, 1000.0, 1100.0));
    // A range of one instant holds the frame at that instant.
    EXPECT_TRUE(capture::frame_in_range(r60, 300, 5000.0, 5000.0));
}
