// Screens of any shape: the 4:3 picture area, "resolution = desktop", and captures of wide and
// tall sizes that hold the 4:3 picture undistorted between black bars.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvalis/config.h"
#include "orvalis/log.h"
#include "orvalis/picturearea.h"
#include "support/capture_helpers.h"

using namespace capture_test;

TEST(PictureArea, LargestCentredFourByThreeRectangle)
{
    struct Case {
        int w, h;
        PictureArea want;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},  // 4:3 screens are their own area
        {1024, 768, {0, 0, 1024, 768}},
        {1280, 720, {160, 0, 960, 720}},  // wide: bars left and right
        {1920, 1080, {240, 0, 1440, 1080}},
        {1366, 768, {171, 0, 1024, 768}},  // 1365.33 wide would be 4:3: nearest whole pixel
        {1280, 1024, {0, 32, 1280, 960}},  // tall: bars top and bottom
        {800, 800, {0, 100, 800, 600}},
        {1, 1, {0, 0, 1, 1}},  // never more than the screen
        {0, 480, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        PictureArea a = picture_area_for(c.w, c.h);
        EXPECT_EQ(a.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(a.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(a.width, c.want.width) << c.w << "x" << c.h;
        EXPECT_EQ(a.height, c.want.height) << c.w << "x" << c.h;
    }
}

TEST(PictureArea, DesktopResolutionAndMipmapKeysWithTheLastLineWinning)
{
    struct Case {
        const char *text;
        bool desktop;
        int x, y;
        bool mipmaps;
    };
    const Case cases[] = {
        {"resolution = desktop\n", true, 640, 480, false},
        {"resolution = 800x600\nresolution = desktop\n", true, 800, 600, false},
        {"resolution = desktop\nresolution = 1024x768\n", false, 1024, 768, false},
        {"fullscreen = false\n", false, 640, 480, false},
        {"mipmaps = true\n", false, 640, 480, true},
        {"mipmaps = true\nmipmaps = false\n", false, 640, 480, false},
    };
    for (const Case &c : cases) {
        FILE *f = std::fopen("shape.conf", "w");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        GraphicsInitParameters gip = LoadGraphicsContextConfig("shape.conf");
        EXPECT_EQ(gip.desktop, c.desktop) << c.text;
        EXPECT_EQ(gip.x, c.x) << c.text;
        EXPECT_EQ(gip.y, c.y) << c.text;
        EXPECT_EQ(gip.mipmaps, c.mipmaps) << c.text;
    }
    for (const char *bad : {"resolution = desktopx\n", "mipmaps = yes\n"}) {
        std::FILE *f = std::fopen("shape.conf", "w");
        ASSERT_NE(f, nullptr);
        std::fputs(bad, f);
        std::fclose(f);
        EXPECT_THROW(LoadGraphicsContextConfig("shape.conf"), EngineException) << bad;
    }
}

namespace {

// The rectangle of `p` at pixel (x, y) from the top left, w x h.
Picture crop(const Picture &p, int x, int y, int w, int h)
{
    Picture out;
    out.width = w;
    out.height = h;
    out.rgb.reserve(std::size_t(w) * std::size_t(h) * 3);
    for (int row = y; row < y + h; ++row)
        out.rgb.insert(out.rgb.end(), p.pixel(x, row), p.pixel(x, row) + std::size_t(w) * 3);
    return out;
}

int max_difference(const Picture &a, const Picture &b)
{
    int most = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
        most = std::max(most, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return most;
}

}  // namespace

TEST(PictureArea, WideAndTallCapturesHoldTheFourByThreePictureBetweenBlackBars)
{
    struct Case {
        int w, h;  // the capture's size
        PictureArea area;  // where the 4:3 picture lands, y from the top
    };
    const Case cases[] = {
        {1280, 720, {160, 0, 960, 720}},
        {800, 800, {0, 100, 800, 600}},
    };
    // The opening's blurred emblem (drawn through a render target) and the finale's picture with
    // its overlays.
    struct Moment {
        const char *part;
        unsigned long ms;
    };
    const Moment moments[] = {{"", 2000}, {"part_pic", 3000}};
    for (const Case &c : cases) {
        for (const Moment &m : moments) {
            Settings wide;
            wide.fps = "10";
            wide.width = c.w;
            wide.height = c.h;
            Settings exact = wide;
            exact.width = c.area.width;
            exact.height = c.area.height;
            const std::string prelude = "0 rename_part volsph bg_volsph\n0 start_part bg_volsph\n";
            Frame a = *m.part ? render_part_time(m.part, m.ms, wide, prelude)
                              : render_demo_time(m.ms, wide);
            Frame b = *m.part ? render_part_time(m.part, m.ms, exact, prelude)
                              : render_demo_time(m.ms, exact);
            ASSERT_EQ(a.picture.width, c.w);
            ASSERT_EQ(b.picture.width, c.area.width);
            const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " +
                                      std::string(m.part) + " " + std::to_string(m.ms);
            Picture inside = crop(a.picture, c.area.x, c.area.y, c.area.width, c.area.height);
            EXPECT_GT(max_channel(b.picture), 40) << where;
            // The same picture: only rounding in the rasteriser may differ.
            EXPECT_LT(mean_difference(inside, b.picture), 0.05) << where;
            EXPECT_LE(max_difference(inside, b.picture), 8) << where;
            // The bars are plain black.
            const double fx0 = double(c.area.x) / c.w, fx1 = double(c.area.x + c.area.width) / c.w;
            const double fy0 = double(c.area.y) / c.h, fy1 = double(c.area.y + c.area.height) / c.h;
            if (c.area.x > 0) {
                EXPECT_EQ(max_channel(a.picture, {0.0, 0.0, fx0, 1.0}), 0) << where;
                EXPECT_EQ(max_channel(a.picture, {fx1, 0.0, 1.0, 1.0}), 0) << where;
            }
            if (c.area.y > 0) {
                EXPECT_EQ(max_channel(a.picture, {0.0, 0.0, 1.0, fy0}), 0) << where;
                EXPECT_EQ(max_channel(a.picture, {0.0, fy1, 1.0, 1.0}), 0) << where;
            }
        }
    }
}
