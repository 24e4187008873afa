// The programs' PNG writer: what it writes reads back through the engine's image reader pixel
// for pixel in every channel layout, the same picture gives the same bytes, and failures say why.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvalis/image.h"
#include "orvalis/write/pngwrite.h"

namespace {

std::vector<char> file_bytes(const std::string &path)
{
    // Binary mode keeps the bytes untranslated. A file that can't be opened gives an empty vector
    // rather than an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture where every byte differs from its neighbours, so a swapped channel or row shows.
std::vector<std::uint8_t> pattern(int w, int h, int channels, std::size_t stride)
{
    // Bytes past the w * channels of a row keep the filler 0xEE, so a writer that ignored the
    // stride would carry it into the picture.
    std::vector<std::uint8_t> p(stride * std::size_t(h), 0xEE);
    // The sum wraps modulo 256: byte 2 of row 1 is 2 * 37 + 91 + 5 = 170.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * channels; ++x)
            p[std::size_t(y) * stride + std::size_t(x)] = std::uint8_t(x * 37 + y * 91 + 5);
    return p;
}

}  // namespace

TEST(PngWrite, ReadsBackThroughTheImageReaderInEveryLayout)
{
    const int w = 7, h = 5;
    for (int channels = 1; channels <= 4; ++channels)
        for (std::size_t pad : {std::size_t(0), std::size_t(3)}) {
            SCOPED_TRACE("channels " + std::to_string(channels) + ", row padding " +
                         std::to_string(pad));
            // Row length in bytes: 3 channels with padding 3 give 7 * 3 + 3 = 24.
            const std::size_t stride = std::size_t(w * channels) + pad;
            std::vector<std::uint8_t> px = pattern(w, h, channels, stride);
            for (PngWriteOptions o : {PngWriteOptions{}, PngWriteOptions{1, true}}) {
                const std::string path = "layout.png";
                // Stride 0 stands for tightly packed rows. The path is reused every round, so a
                // failed write has to stop here, or the load below could read the previous round's
                // picture.
                ASSERT_EQ(
                    write_png(path, PngPixels{w, h, channels, px.data(), pad ? stride : 0}, o), "");
                unsigned rw = 0, rh = 0;
                uint32_t *read = load_image(path.c_str(), &rw, &rh);
                ASSERT_NE(read, nullptr);
                ASSERT_EQ(rw, unsigned(w));
                ASSERT_EQ(rh, unsigned(h));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const std::uint8_t *s =
                            &px[std::size_t(y) * stride + std::size_t(x * channels)];
                        // One and two channels are grey, with the value repeated in red, green and
                        // blue; two and four carry alpha last, and the others must read back
                        // opaque.
                        const bool grey = channels < 3;
                        const uint32_t r = s[0], g = grey ? s[0] : s[1], b = grey ? s[0] : s[2];
                        const uint32_t a = channels == 2 ? s[1] : channels == 4 ? s[3] : 255;
                        ASSERT_EQ(read[y * w + x], (a << 24) | (r << 16) | (g << 8) | b)
                            << x << "," << y;
                    }
                free_image(read);
            }
        }
}

TEST(PngWrite, TheSamePictureGivesTheSameBytesAndTheOptionsMatter)
{
    std::vector<std::uint8_t> px = pattern(64, 64, 3, 64 * 3);
    const PngPixels pic{64, 64, 3, px.data(), 0};
    // These must succeed before the comparison, since two unreadable files would both come back
    // empty and count as equal.
    ASSERT_EQ(write_png("a.png", pic), "");
    ASSERT_EQ(write_png("b.png", pic), "");
    ASSERT_EQ(write_png("fast.png", pic, PngWriteOptions{1, true}), "");
    EXPECT_EQ(file_bytes("a.png"), file_bytes("b.png"));
    // Differing bytes show that the options reach the output; that the pixels survive them is
    // checked by the layout test.
    EXPECT_NE(file_bytes("a.png"), file_bytes("fast.png"));
}

TEST(PngWrite, RefusesWhatItCannotWriteAndSaysWhy)
{
    // Twelve bytes cover the largest picture below, 2 x 2 with 3 channels.
    std::vector<std::uint8_t> px(12, 0);
    struct Case {
        std::string path;
        PngPixels pixels;
        std::string why;
    };
    // Messages are compared whole, path included. In rows.png a row needs 2 * 3 = 6 bytes but the
    // stride is 4, so each row would start inside the one before.
    for (const Case &c :
         {Case{"empty.png", PngPixels{0, 2, 3, px.data(), 0}, "empty.png: empty picture"},
          Case{"none.png", PngPixels{2, 2, 3, nullptr, 0}, "none.png: empty picture"},
          Case{"five.png", PngPixels{1, 1, 5, px.data(), 0},
               "five.png: 5 channels (1 to 4 can be written)"},
          Case{"rows.png", PngPixels{2, 2, 3, px.data(), 4}, "rows.png: rows overlap"},
          Case{"no/such/folder/x.png", PngPixels{1, 1, 3, px.data(), 0},
               "could not open no/such/folder/x.png: No such file or directory"}})
        EXPECT_EQ(write_png(c.path, c.pixels), c.why);
}
