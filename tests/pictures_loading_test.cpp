// The loading screen of start-up: "data/loading.png" over the whole window, or plain white
// without it. Each case runs the application's start-up in a child process of its own (a
// process brings up its graphics context once) and reads the frame back.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "show.h"
#include "support/pngfixture.h"

namespace {

constexpr int W = 640, H = 480;

struct Expected {
    float sx, sy;  // screen space, y from the top
    int r, g, b;
};

// Runs start-up in this (child) process and exits 0 when the frame it swapped to the screen
// holds every expected pixel.
[[noreturn]] void start_and_check(const Expected *expected, int count)
{
    if (!pngfixture::write_bytes("orvalis.conf",
                                 "fullscreen = false\nresolution = 640x480\nbpp = 32\n"
                                 "zbuffer = 24\nstencil = 8\n")) {
        std::fprintf(stderr, "cannot write orvalis.conf\n");
        std::_Exit(2);
    }
    Show show{ShowDesc()};
    if (show.start() != 0) {
        std::fprintf(stderr, "start-up failed: %s\n", SDL_GetError());
        std::_Exit(3);
    }
    // Mesa's software driver swaps by copying, so the back buffer still holds the frame just
    // shown; its front buffer reads back black, and the window itself may be covered by the
    // windows of tests running alongside.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const Expected &e = expected[i];
        unsigned char p[4] = {0, 0, 0, 0};
        glReadPixels(int(e.sx * W), H - 1 - int(e.sy * H), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        if (std::abs(p[0] - e.r) > 2 || std::abs(p[1] - e.g) > 2 || std::abs(p[2] - e.b) > 2) {
            std::fprintf(stderr, "at (%g, %g): got %d %d %d, want %d %d %d\n", e.sx, e.sy, p[0],
                         p[1], p[2], e.r, e.g, e.b);
            ok = false;
        }
    }
    show.shut_down();
    if (ok)
        std::fprintf(stderr, "loading screen shown\n");
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST(PicturesLoadingScreenDeathTest, WhiteWithoutThePicture)
{
    std::remove("data/loading.png");
    const Expected white[] = {
        {0.0f, 0.0f, 255, 255, 255},
        {0.5f, 0.5f, 255, 255, 255},
        {0.999f, 0.999f, 255, 255, 255},
    };
    EXPECT_EXIT(start_and_check(white, 3), testing::ExitedWithCode(0),
                "Image loading error: could not open file data/loading.png\n"
                "(.|\n)*loading screen shown");
}

TEST(PicturesLoadingScreenDeathTest, PictureFillsTheScreenUprightAndBlended)
{
    mkdir("data", 0755);
    // Top row red, green; bottom row blue, and white at half alpha (over the black clear).
    ASSERT_TRUE(pngfixture::write_rgba(
        "data/loading.png", 2, 2,
        {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}));
    const Expected quadrants[] = {
        {0.25f, 0.25f, 255, 0, 0},
        {0.75f, 0.25f, 0, 255, 0},
        {0.25f, 0.75f, 0, 0, 255},
        {0.75f, 0.75f, 128, 128, 128},
    };
    EXPECT_EXIT(start_and_check(quadrants, 4), testing::ExitedWithCode(0), "loading screen shown");
    std::remove("data/loading.png");
}

}  // namespace
