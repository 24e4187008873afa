// Frames of the start, hairy, picture and volumetric spheres parts at chosen part times, made by
// the capture tool from the generated show: what a viewer would see at those moments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/capture_helpers.h"

using namespace capture_test;

namespace {

// Small frames at a low rate: the parts follow their part time, not the frame count.
Settings quick()
{
    Settings s;
    s.fps = "10";
    s.width = 320;
    s.height = 240;
    return s;
}

Picture part_frame(const std::string &part, unsigned long ms)
{
    Frame f = render_part_time(part, ms, quick());
    EXPECT_FALSE(part_missing(last_stderr(), part)) << part << " is not registered";
    EXPECT_FALSE(f.picture.empty()) << part << " at " << ms;
    return f.picture;
}

// Mean absolute difference of horizontally neighbouring pixels: high for sharp edges.
double sharpness(const Picture &p, const Region &r)
{
    const int x0 = int(r.x0 * p.width), x1 = int(r.x1 * p.width) - 1;
    const int y0 = int(r.y0 * p.height), y1 = int(r.y1 * p.height);
    double sum = 0.0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t *a = p.pixel(x, y), *b = p.pixel(x + 1, y);
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a[c]) - int(b[c]));
            ++n;
        }
    return n ? sum / double(n) : 0.0;
}

double blueness(const Picture &p, const Region &r)
{
    Rgb m = mean_color(p, r);
    return m.b - (m.r + m.g) / 2.0;
}

// The emblem is invisible in the first seconds and fades in by 5 s; at 9 s the radial blur has
// swollen to its strongest and the picture has lost its sharp grid lines.
TEST(PartsCapture, StartFadesTheEmblemInThenBlurs)
{
    const Region emblem = {0.4, 0.3, 0.6, 0.6};
    Picture early = part_frame("part_start", 1000);
    Picture faded_in = part_frame("part_start", 5000);
    Picture blurred = part_frame("part_start", 9000);
    ASSERT_FALSE(early.empty() || faded_in.empty() || blurred.empty());

    // The grid alone is grey; the emblem is steel blue.
    EXPECT_LT(blueness(early, emblem), 2.0);
    EXPECT_GT(blueness(faded_in, emblem), 5.0);
    EXPECT_GT(mean_color(faded_in, emblem).luma(), 1.5 * mean_color(early, emblem).luma());

    EXPECT_GT(sharpness(faded_in, MIDDLE), 30.0);
    EXPECT_LT(sharpness(blurred, MIDDLE), 0.5 * sharpness(faded_in, MIDDLE));
}

// The greetings text is added over the picture from 5 s on: the top band and the name columns
// at the sides light up.
TEST(PartsCapture, HairyAddsTheGreetingsAtFiveSeconds)
{
    const Region title = {0.2, 0.0, 0.8, 0.12};
    const Region left_names = {0.0, 0.2, 0.2, 0.8};
    Picture before = part_frame("part_hairy", 4900);
    Picture after = part_frame("part_hairy", 5100);
    ASSERT_FALSE(before.empty() || after.empty());

    // Before, the band shows only the dim violet surround of the backdrop.
    EXPECT_LT(mean_color(before, title).luma(), 25.0);
    EXPECT_GT(mean_color(after, title).luma(), mean_color(before, title).luma() + 10.0);
    EXPECT_GT(mean_color(after, left_names).luma(), mean_color(before, left_names).luma() + 10.0);
    // The furry ball is there both times.
    EXPECT_GT(mean_color(before, MIDDLE).luma(), 20.0);
    EXPECT_GT(mean_color(after, MIDDLE).luma(), 20.0);
}

// Black at the start, half faded in at 0.5 s, the picture at 5 s.
TEST(PartsCapture, PicFadesInFromBlack)
{
    Picture black = part_frame("part_pic", 0);
    Picture half = part_frame("part_pic", 500);
    Picture shown = part_frame("part_pic", 5000);
    ASSERT_FALSE(black.empty() || half.empty() || shown.empty());

    EXPECT_EQ(max_channel(black), 0);
    EXPECT_GT(mean_color(shown).luma(), 20.0);
    const double ratio = mean_color(half).luma() / mean_color(shown).luma();
    EXPECT_GT(ratio, 0.35);
    EXPECT_LT(ratio, 0.65);
}

// The title band shows across the middle of the screen at full size, then shrinks towards the
// centre from 27 s on, leaving the band's ends dark.
TEST(PartsCapture, PicTitleBandShowsThenShrinks)
{
    const Region band = {0.3, 0.4, 0.7, 0.65};
    const Region above = {0.0, 0.0, 1.0, 0.3};
    const Region band_end = {0.03, 0.4, 0.2, 0.65};
    Picture full = part_frame("part_pic", 26000);
    Picture shrunk = part_frame("part_pic", 28500);
    ASSERT_FALSE(full.empty() || shrunk.empty());

    EXPECT_GT(mean_color(full, band).luma(), 30.0);
    EXPECT_GT(mean_color(full, band).luma(), 10.0 * (mean_color(full, above).luma() + 1.0));
    EXPECT_LT(mean_color(shrunk, band_end).luma(), 0.5 * mean_color(full, band_end).luma());
    EXPECT_GT(mean_color(shrunk, band).luma(), 10.0);
}

// The first credit is not there before the credits begin and shows near the top once it has
// slid in; the second follows three seconds later, lower down.
TEST(PartsCapture, VolSphCreditsSlideInOneAfterAnother)
{
    const Region first = {0.3, 0.15, 0.8, 0.35};
    const Region second = {0.3, 0.7, 0.8, 0.9};
    Picture none = part_frame("volsph", 500);
    Picture one = part_frame("volsph", 2600);
    Picture two = part_frame("volsph", 5600);
    ASSERT_FALSE(none.empty() || one.empty() || two.empty());

    EXPECT_GT(mean_color(one, first).luma(), mean_color(none, first).luma() + 10.0);
    EXPECT_LT(mean_color(one, second).luma(), mean_color(none, second).luma() + 5.0);
    EXPECT_GT(mean_color(two, second).luma(), mean_color(one, second).luma() + 10.0);
    // The glowing ball stays in the middle.
    EXPECT_GT(mean_color(none, MIDDLE).luma(), 25.0);
}

// Each effect, one after another in a short show, gets its own row of frame times.
TEST(PartsCapture, BenchReportHasARowPerEffect)
{
    const std::string show = make_show("bench_parts",
                                       "0 start_part volsph\n"
                                       "300 end_part volsph\n300 start_part part_start\n"
                                       "600 end_part part_start\n600 start_part part_hairy\n"
                                       "900 end_part part_hairy\n900 start_part part_pic\n"
                                       "1200 end.\n");
    ASSERT_FALSE(show.empty());
    RunResult r = run_capture({"--fps", "20", "--size", "160x120", "--bench"}, show);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *name : {"volsph", "part_start", "part_hairy", "part_pic"}) {
        const std::string row = std::string("\n") + name + " ";
        const std::string::size_type at = r.out.find(row);
        ASSERT_NE(at, std::string::npos) << name << " missing from:\n" << r.out;
        // Six frames of 50 ms fall in each part's 300 ms.
        unsigned frames = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str() + at + row.size(), "%u", &frames), 1) << r.out;
        EXPECT_EQ(frames, 6u) << name;
    }
}

}  // namespace
