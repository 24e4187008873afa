// Frames of the statues, tunnel and second tunnel parts through the capture tool: the negative
// switching at the blurs' middles, the blur softening the picture, the tunnel's picture over
// every frame, the second tunnel's slide-in, flash and sweeping band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/capture_helpers.h"
#include "support/pngfixture.h"

namespace fs = std::filesystem;
using namespace capture_test;

namespace {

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

// Mean absolute difference of horizontally neighbouring pixels: low for a blurred picture.
double sharpness(const Picture &p)
{
    double sum = 0.0;
    long n = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 1; x < p.width; ++x) {
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(p.pixel(x, y)[c]) - int(p.pixel(x - 1, y)[c]));
            n += 3;
        }
    }
    return n ? sum / double(n) : 0.0;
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

TEST(StatuesPictures, NegativeStartsAndEndsAtTheBlursMiddles)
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

TEST(TunnelPictures, ItsPictureIsBlendedOverEveryFrameWithItsAlpha)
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

TEST(Tunnel2Pictures, SlideFlashAndBand)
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

}  // namespace
