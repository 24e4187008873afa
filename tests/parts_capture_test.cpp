// Frames of every part at chosen part times, made by the capture tool from the generated show (or
// a copy of it with another script or picture): what a viewer would see at those moments. One test
// per part, each with the looks of its own timeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "showcontent.h"
#include "support/capture_helpers.h"
#include "support/pngfixture.h"

namespace fs = std::filesystem;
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

// Where the demo script starts the part: its synced tracks key its events on the demo's rows.
unsigned long script_start(const std::string &part)
{
    namespace sc = showcontent;
    const std::pair<const char *, unsigned long> starts[] = {
        {sc::start::PART, sc::start::SCRIPT_START_MS},
        {sc::hairy::PART, sc::hairy::SCRIPT_START_MS},
        {sc::tunnel::PART, sc::tunnel::SCRIPT_START_MS},
        {sc::volsph::PART, sc::volsph::SCRIPT_START_MS}};
    for (const auto &s : starts)
        if (part == s.first)
            return s.second;
    return 0;
}

Picture part_frame(const std::string &part, unsigned long ms)
{
    Frame f = render_part_time(part, ms, quick(), "", script_start(part));
    EXPECT_FALSE(part_missing(last_stderr(), part)) << part << " is not registered";
    EXPECT_FALSE(f.picture.empty()) << part << " at " << ms;
    return f.picture;
}

// Mean absolute difference of horizontally neighbouring pixels: high for sharp edges, low for a
// blurred picture.
double sharpness(const Picture &p, const Region &r = WHOLE)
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

// The frames of one run of `part` started alone at demo time 0, by part time in ms.
std::map<unsigned long, Picture> run_part(const std::string &part, unsigned long from_ms,
                                          unsigned long to_ms, const std::string &fps,
                                          const std::string &show_name = "")
{
    std::string script = "0 start_part " + part + "\n" + std::to_string(to_ms + 1000) + " end.\n";
    Settings s;
    s.fps = fps;
    s.show = make_show(show_name.empty() ? "show_" + part : show_name, script);
    std::map<unsigned long, Picture> out;
    if (s.show.empty())
        return out;
    for (Frame &f : render_range(from_ms, to_ms, s))
        out[static_cast<unsigned long>(std::lround(f.time_ms))] = std::move(f.picture);
    return out;
}

struct Box {
    int x0, y0, x1, y1;
};
Box pixels_of(const Picture &p, const Region &r)
{
    return {int(r.x0 * p.width), int(r.y0 * p.height), int(r.x1 * p.width), int(r.y1 * p.height)};
}

// Share of the region's pixels where b is a's negative: every channel of a + b within
// `tolerance` of 255.
double fraction_inverted(const Picture &a, const Picture &b, const Region &r, int tolerance)
{
    if (a.width != b.width || a.height != b.height || a.empty())
        return 0.0;
    Box box = pixels_of(a, r);
    long hits = 0, all = 0;
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            const std::uint8_t *pa = a.pixel(x, y), *pb = b.pixel(x, y);
            bool inverted = true;
            for (int c = 0; c < 3; ++c)
                inverted = inverted && std::abs(int(pa[c]) + int(pb[c]) - 255) <= tolerance;
            hits += inverted;
            ++all;
        }
    }
    return all ? double(hits) / double(all) : 0.0;
}

// Mean absolute channel difference of two pictures inside a region.
double region_difference(const Picture &a, const Picture &b, const Region &r)
{
    if (a.width != b.width || a.height != b.height || a.empty())
        return 255.0;
    Box box = pixels_of(a, r);
    double sum = 0.0;
    long n = 0;
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c]));
            n += 3;
        }
    }
    return n ? sum / double(n) : 255.0;
}

const Picture &frame_at(const std::map<unsigned long, Picture> &frames, unsigned long t)
{
    static const Picture none;
    auto it = frames.find(t);
    if (it == frames.end()) {
        ADD_FAILURE() << "no frame at part time " << t;
        return none;
    }
    return it->second;
}

// ---- the looks of each part ----

// The emblem is invisible in the first seconds and fades in by 5 s; at 9 s the radial blur has
// swollen to its strongest and the picture has lost its sharp grid lines.
void start_fades_the_emblem_in_then_blurs()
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
void hairy_adds_the_greetings_at_five_seconds()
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
void pic_fades_in_from_black()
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
void pic_title_band_shows_then_shrinks()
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

void statues_negative_starts_and_ends_at_the_blurs_middles()
{
    // 100 ms apart, either side of each middle: the camera has hardly moved and the blur is at
    // its strongest, so the later frame is the earlier one's negative.
    std::map<unsigned long, Picture> frames = run_part("part_statues", 4000, 25300, "10");
    ASSERT_FALSE(last_stderr().find("could not") != std::string::npos) << last_stderr();
    const Picture &before_on = frame_at(frames, 8900), &at_middle = frame_at(frames, 9000),
                  &after_on = frame_at(frames, 9100);
    EXPECT_GT(fraction_inverted(at_middle, after_on, WHOLE, 40), 0.7);
    EXPECT_LT(fraction_inverted(before_on, at_middle, WHOLE, 40), 0.3);
    // A negative would differ by about half the range on average; the blur only grows.
    EXPECT_LT(mean_difference(before_on, at_middle), 40.0);

    const Picture &neg_middle = frame_at(frames, 25200), &after_off = frame_at(frames, 25300);
    EXPECT_GT(fraction_inverted(neg_middle, after_off, WHOLE, 40), 0.7);

    // Between the blurs the negative shows a bright sky where the stars hang in the dark.
    const Region sky = {0.0, 0.0, 1.0, 0.1};
    EXPECT_LT(mean_color(frame_at(frames, 5000), sky).luma(), 60.0);
    EXPECT_GT(mean_color(frame_at(frames, 15000), sky).luma(), 150.0);

    // The radial blur at full strength softens the picture.
    EXPECT_LT(sharpness(at_middle), 0.6 * sharpness(frame_at(frames, 5000)));
}

void tunnel_picture_is_blended_over_every_frame_with_its_alpha()
{
    // The tunnel with a half-transparent red picture in place of its own.
    std::string script = "0 start_part part_tunnel\n9000 end.\n";
    Settings s;
    s.fps = "1";
    s.show = make_show("show_tunnel_red", script);
    ASSERT_FALSE(s.show.empty());
    fs::path overlay = fs::path(s.show) / "data" / "overlay2.png";
    fs::remove(overlay);
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 64 * 64; ++i)
        rgba.insert(rgba.end(), {255, 0, 0, 128});
    ASSERT_TRUE(pngfixture::write_rgba(overlay.string(), 64, 64, rgba));

    std::vector<Frame> frames = render_range(2000, 6000, s);
    ASSERT_EQ(frames.size(), 5u);
    for (const Frame &f : frames) {
        Rgb m = mean_color(f.picture);
        // Half of the red over whatever the tunnel shows: red at least 127 everywhere.
        EXPECT_GT(fraction_near(f.picture, Rgb{191, 64, 64}, 64.5), 0.99) << f.time_ms;
        EXPECT_GT(m.r, m.g + 100.0) << f.time_ms;
    }
    // The camera moves on under the picture.
    EXPECT_GT(region_difference(frames.front().picture, frames.back().picture, MIDDLE), 3.0);
}

void tunnel2_slide_flash_and_band()
{
    std::map<unsigned long, Picture> frames = run_part("part_tunnel2", 1000, 24100, "10");
    ASSERT_FALSE(last_stderr().find("vertex out of any zone") != std::string::npos);

    // At 1 s the picture's letterbox bar reaches only 0.71 of the width; from 2 s all of it.
    const Region bar_left = {0.05, 0.0, 0.6, 0.04}, bar_right = {0.8, 0.0, 1.0, 0.04};
    const Picture &sliding = frame_at(frames, 1000), &rested = frame_at(frames, 3000);
    EXPECT_LT(max_channel(sliding, bar_left), 40);
    EXPECT_GT(mean_color(sliding, bar_right).luma(), 40.0);
    EXPECT_LT(max_channel(rested, bar_right), 40);

    // The flash: white at 11 s, not yet at 10.8 s.
    EXPECT_GT(fraction_near(frame_at(frames, 11000), Rgb{255, 255, 255}, 8.0), 0.95);
    EXPECT_LT(fraction_near(frame_at(frames, 10800), Rgb{255, 255, 255}, 8.0), 0.5);

    // At 17.5 s the band spans x 0.2 to 0.5, y 0.3 to 0.7: inverted against a frame after it
    // has gone, while the wall left of it stays as it is.
    const Picture &band = frame_at(frames, 17500), &after = frame_at(frames, 24100);
    const Region in_band = {0.21, 0.31, 0.49, 0.69}, left_of_band = {0.02, 0.31, 0.18, 0.69};
    // The twisting thing and the spinning torus cross the band, so not all of it matches.
    EXPECT_GT(fraction_inverted(band, after, in_band, 48), 0.45);
    EXPECT_LT(fraction_inverted(band, after, left_of_band, 48), 0.2);
    EXPECT_LT(region_difference(band, after, left_of_band), 20.0);
}

// The first credit is not there before the credits begin and shows near the top once it has
// slid in; the second follows three seconds later, lower down.
void volsph_credits_slide_in_one_after_another()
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

// ---- one test per part ----

struct PartLooks {
    const char *part;  // as the script names it
    std::vector<void (*)()> checks;
};

const PartLooks PARTS[] = {
    {"part_start", {start_fades_the_emblem_in_then_blurs}},
    {"part_hairy", {hairy_adds_the_greetings_at_five_seconds}},
    {"part_pic", {pic_fades_in_from_black, pic_title_band_shows_then_shrinks}},
    {"part_statues", {statues_negative_starts_and_ends_at_the_blurs_middles}},
    {"part_tunnel", {tunnel_picture_is_blended_over_every_frame_with_its_alpha}},
    {"part_tunnel2", {tunnel2_slide_flash_and_band}},
    {"volsph", {volsph_credits_slide_in_one_after_another}},
};

class PartsCapture : public testing::TestWithParam<PartLooks> {};

TEST_P(PartsCapture, LooksAsItsTimelineSays)
{
    for (void (*check)() : GetParam().checks) {
        check();
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPart, PartsCapture, testing::ValuesIn(PARTS),
                         [](const testing::TestParamInfo<PartLooks> &info) {
                             return std::string(info.param.part);
                         });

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
