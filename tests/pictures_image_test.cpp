// PNG reader: pixel layout and row order for the accepted kinds, and a quiet refusal for the rest.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "orvalis/image.h"
#include "support/pngfixture.h"

namespace {

struct Loaded {
    uint32_t *pixels = nullptr;
    unsigned int width = 0, height = 0;
    std::string err;
    ~Loaded() { free_image(pixels); }
};

void load(const std::string &path, Loaded &out)
{
    testing::internal::CaptureStderr();
    out.pixels = load_image(path.c_str(), &out.width, &out.height);
    out.err = testing::internal::GetCapturedStderr();
}

struct Accepted {
    const char *name;
    int color_type;
    int bit_depth;
    std::vector<uint8_t> samples;  // one pixel: r 0x10, g 0x20, b 0x30 (a 0x40)
    uint32_t expected;
};

TEST(PicturesImage, OnePixelOfEachAcceptedKind)
{
    const Accepted cases[] = {
        {"rgba8.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, {0x10, 0x20, 0x30, 0x40}, 0x40102030u},
        {"rgb8.png", PNG_COLOR_TYPE_RGB, 8, {0x10, 0x20, 0x30}, 0xFF102030u},
        // 16-bit channels are cut to their high byte.
        {"rgb16.png", PNG_COLOR_TYPE_RGB, 16, {0x10, 0xAB, 0x20, 0xCD, 0x30, 0xEF}, 0xFF102030u},
        {"rgba16.png",
         PNG_COLOR_TYPE_RGB_ALPHA,
         16,
         {0x10, 0xFF, 0x20, 0x01, 0x30, 0x80, 0x40, 0x7F},
         0x40102030u},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pngfixture::write_png(c.name, 1, 1, c.color_type, c.bit_depth, c.samples));
        Loaded img;
        load(c.name, img);
        ASSERT_NE(img.pixels, nullptr);
        EXPECT_EQ(img.width, 1u);
        EXPECT_EQ(img.height, 1u);
        EXPECT_EQ(img.pixels[0], c.expected);
        EXPECT_EQ(img.err, "");
    }

    // In memory the pixel is blue, green, red, alpha: the order GL uploads as BGRA.
    Loaded img;
    load("rgba8.png", img);
    ASSERT_NE(img.pixels, nullptr);
    const uint8_t bytes[4] = {0x30, 0x20, 0x10, 0x40};
    EXPECT_EQ(std::memcmp(img.pixels, bytes, 4), 0);
}

// Palettes, grey (at any depth but 1), grey with alpha and tRNS transparency all become BGRA.
TEST(PicturesImage, PalettesGreysAndTransparencyExpand)
{
    struct Expanded {
        const char *name;
        int color_type;
        int bit_depth;
        std::vector<uint8_t> samples;  // two pixels
        std::vector<uint8_t> palette;
        std::vector<uint8_t> trns;
        uint32_t expected[2];
    };
    const std::vector<uint8_t> red_green = {0xFF, 0, 0, 0, 0xFF, 0};
    const Expanded cases[] = {
        {"palette8.png",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {0, 1},
         red_green,
         {},
         {0xFFFF0000u, 0xFF00FF00u}},
        // Entries past the tRNS list stay opaque.
        {"palette-trns.png",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {0, 1},
         red_green,
         {0x80},
         {0x80FF0000u, 0xFF00FF00u}},
        {"palette4.png",
         PNG_COLOR_TYPE_PALETTE,
         4,
         {0x10},
         red_green,
         {},
         {0xFF00FF00u, 0xFFFF0000u}},
        {"palette2.png",
         PNG_COLOR_TYPE_PALETTE,
         2,
         {0x40},
         red_green,
         {},
         {0xFF00FF00u, 0xFFFF0000u}},
        {"grey8.png", PNG_COLOR_TYPE_GRAY, 8, {0x10, 0xF0}, {}, {}, {0xFF101010u, 0xFFF0F0F0u}},
        {"grey16.png",
         PNG_COLOR_TYPE_GRAY,
         16,
         {0x12, 0x34, 0xAB, 0xCD},
         {},
         {},
         {0xFF121212u, 0xFFABABABu}},
        // Fewer bits are scaled up to the full range: 4-bit 0xA is 0xAA, 2-bit 1 is 0x55.
        {"grey4.png", PNG_COLOR_TYPE_GRAY, 4, {0xA3}, {}, {}, {0xFFAAAAAAu, 0xFF333333u}},
        {"grey2.png", PNG_COLOR_TYPE_GRAY, 2, {0x70}, {}, {}, {0xFF555555u, 0xFFFFFFFFu}},
        {"greyalpha.png",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {0x10, 0x40, 0x20, 0xFF},
         {},
         {},
         {0x40101010u, 0xFF202020u}},
        {"grey-trns.png",
         PNG_COLOR_TYPE_GRAY,
         8,
         {0x10, 0x20},
         {},
         {0x10},
         {0x00101010u, 0xFF202020u}},
        {"rgb-trns.png",
         PNG_COLOR_TYPE_RGB,
         8,
         {0x10, 0x20, 0x30, 0x10, 0x20, 0x31},
         {},
         {0x10, 0x20, 0x30},
         {0x00102030u, 0xFF102031u}},
    };
    for (const Expanded &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pngfixture::write_png(c.name, 2, 1, c.color_type, c.bit_depth, c.samples,
                                          c.palette, false, c.trns));
        Loaded img;
        load(c.name, img);
        ASSERT_NE(img.pixels, nullptr);
        EXPECT_EQ(img.width, 2u);
        EXPECT_EQ(img.pixels[0], c.expected[0]);
        EXPECT_EQ(img.pixels[1], c.expected[1]);
        EXPECT_EQ(img.err, "");
    }
}

TEST(PicturesImage, RowsComeTopFirstWithoutGaps)
{
    // 3 x 2, so a row is not a multiple of 4 bytes in the file; plain and interlaced.
    const std::vector<uint8_t> rgb = {
        1, 0, 0, 2, 0, 0, 3, 0, 0,  // top row
        4, 0, 0, 5, 0, 0, 6, 0, 0,  // bottom row
    };
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        ASSERT_TRUE(
            pngfixture::write_png("rows.png", 3, 2, PNG_COLOR_TYPE_RGB, 8, rgb, {}, interlaced));
        Loaded img;
        load("rows.png", img);
        ASSERT_NE(img.pixels, nullptr);
        ASSERT_EQ(img.width, 3u);
        ASSERT_EQ(img.height, 2u);
        for (unsigned i = 0; i < 6; ++i)
            EXPECT_EQ(img.pixels[i], 0xFF000000u | (i + 1) << 16) << "element " << i;
    }

    // The 2 x 2 case: element 0 is the top-left pixel, element 2 the bottom-left one.
    const std::vector<uint8_t> rgba = {
        0xAA, 0, 0, 0xFF, 0, 0xBB, 0, 0xFF, 0, 0, 0xCC, 0xFF, 0xDD, 0xDD, 0xDD, 0x80,
    };
    ASSERT_TRUE(pngfixture::write_rgba("two.png", 2, 2, rgba));
    Loaded img;
    load("two.png", img);
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_EQ(img.pixels[0], 0xFFAA0000u);
    EXPECT_EQ(img.pixels[1], 0xFF00BB00u);
    EXPECT_EQ(img.pixels[2], 0xFF0000CCu);
    EXPECT_EQ(img.pixels[3], 0x80DDDDDDu);
}

TEST(PicturesImage, MissingFileIsReportedOnce)
{
    Loaded img;
    load("no/such/picture.png", img);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.err, "Image loading error: could not open file no/such/picture.png\n");
}

TEST(PicturesImage, RefusesWhatItCannotDraw)
{
    const std::vector<uint8_t> rgb16(16 * 16 * 3, 0x55);
    ASSERT_TRUE(pngfixture::write_rgb("good.png", 16, 16, rgb16));
    const std::string good = pngfixture::read_bytes("good.png");
    ASSERT_GT(good.size(), 60u);

    // Two-colour pictures, grey and palette.
    ASSERT_TRUE(pngfixture::write_png("palette1.png", 2, 1, PNG_COLOR_TYPE_PALETTE, 1, {0x40},
                                      {255, 0, 0, 0, 255, 0}));
    ASSERT_TRUE(pngfixture::write_png("grey1.png", 2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}));
    ASSERT_TRUE(pngfixture::write_bytes("text.png", "this is not a picture\n"));
    ASSERT_TRUE(pngfixture::write_bytes("empty.png", ""));
    ASSERT_TRUE(pngfixture::write_bytes("short.png", good.substr(0, 7)));
    ASSERT_TRUE(pngfixture::write_bytes("signature.png", good.substr(0, 8)));
    ASSERT_TRUE(pngfixture::write_bytes("truncated.png", good.substr(0, good.size() / 2)));
    std::string damaged = good;
    damaged[good.size() / 2] ^= 0x5A;  // inside the picture data: its CRC no longer matches
    ASSERT_TRUE(pngfixture::write_bytes("damaged.png", damaged));
    // A few dozen bytes that ask for 60000 x 60000 pixels, and a real picture one pixel
    // wider than a texture side is allowed to be.
    ASSERT_TRUE(pngfixture::write_header_only("huge.png", 60000, 60000, PNG_COLOR_TYPE_RGB_ALPHA));
    ASSERT_TRUE(pngfixture::write_rgb("wide.png", IMAGE_MAX_SIDE + 1, 1,
                                      std::vector<uint8_t>((IMAGE_MAX_SIDE + 1) * 3, 7)));
    ASSERT_TRUE(pngfixture::write_rgb("tall.png", 1, IMAGE_MAX_SIDE + 1,
                                      std::vector<uint8_t>((IMAGE_MAX_SIDE + 1) * 3, 7)));

    // Every refusal is one line naming the file; damaged files give libpng's own words after
    // the name.
    const char *SILENT = nullptr, *LIBPNG = "",
               *TWO_COLOUR = "1 bit per sample: two-colour pictures are not loaded";
    struct Refused {
        const char *path;
        const char *reason;
    };
    const Refused cases[] = {
        {"palette1.png", TWO_COLOUR},
        {"grey1.png", TWO_COLOUR},
        {"text.png", "not a PNG file"},
        {"empty.png", "not a PNG file"},
        {"short.png", "not a PNG file"},
        {"signature.png", LIBPNG},
        {"truncated.png", LIBPNG},
        {"damaged.png", LIBPNG},
        {"huge.png", LIBPNG},
        {"wide.png", LIBPNG},
        {"tall.png", LIBPNG},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.path);
        Loaded img;
        load(c.path, img);
        EXPECT_EQ(img.pixels, nullptr);
        if (c.reason == SILENT) {
            EXPECT_EQ(img.err, "");
            continue;
        }
        const std::string head = std::string("Image loading error: ") + c.path + ": ";
        EXPECT_EQ(img.err.rfind(head, 0), 0u) << img.err;
        EXPECT_EQ(img.err.find('\n'), img.err.size() - 1) << img.err;
        if (*c.reason)
            EXPECT_EQ(img.err, head + c.reason + "\n");
        else
            EXPECT_GT(img.err.size(), head.size() + 1) << "libpng's reason is missing";
    }

    // The size bound is inclusive: the widest allowed picture still loads.
    ASSERT_TRUE(pngfixture::write_rgb("widest.png", IMAGE_MAX_SIDE, 1,
                                      std::vector<uint8_t>(IMAGE_MAX_SIDE * 3, 7)));
    Loaded widest;
    load("widest.png", widest);
    ASSERT_NE(widest.pixels, nullptr);
    EXPECT_EQ(widest.width, IMAGE_MAX_SIDE);
    EXPECT_EQ(widest.pixels[IMAGE_MAX_SIDE - 1], 0xFF070707u);
}

}  // namespace
