// The loading screen of start-up: "data/loading.png" over the whole window, or plain white
// without it. Each case runs the application's start-up in a child process of its own (a
// process brings up its graphics context once) and reads what the window shows through X.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app.h"
#include "support/pngfixture.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int W = 640, H = 480;

struct Expected {
    float sx, sy;  // screen space, y from the top
    int r, g, b;
};

int channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    while (!(mask & 1)) {
        mask >>= 1;
        pixel >>= 1;
    }
    return int((pixel & mask) * 255 / mask);
}

// The window's contents as the X server has them: what was swapped to the screen. Mesa's
// software driver reads its front buffer back as black here, so GL cannot be asked. libX11 is
// already loaded by SDL; it is reached through dlsym to keep the test's link line as it is.
XImage *grab_window()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11)
        return nullptr;
    using GetImage = XImage *(*)(Display *, Drawable, int, int, unsigned, unsigned,
                                 unsigned long, int);
    using Sync = int (*)(Display *, Bool);
    auto get_image = reinterpret_cast<GetImage>(dlsym(x11, "XGetImage"));
    auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    if (!get_image || !sync)
        return nullptr;
    info.info.x11.lock_func();
    sync(info.info.x11.display, False);
    XImage *image = get_image(info.info.x11.display, info.info.x11.window, 0, 0, W, H,
                              AllPlanes, ZPixmap);
    info.info.x11.unlock_func();
    return image;
}

// Runs start-up in this (child) process and exits 0 when every expected pixel is on screen.
[[noreturn]] void start_and_check(const Expected *expected, int count)
{
    if (!pngfixture::write_bytes("orvalis.conf",
                                 "fullscreen = false\nresolution = 640x480\nbpp = 32\n"
                                 "zbuffer = 24\nstencil = 8\n")) {
        std::fprintf(stderr, "cannot write orvalis.conf\n");
        std::_Exit(2);
    }
    if (app_startup() != 0) {
        std::fprintf(stderr, "start-up failed\n");
        std::_Exit(3);
    }
    XImage *image = grab_window();
    if (!image) {
        std::fprintf(stderr, "cannot read the window\n");
        std::_Exit(4);
    }
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const Expected &e = expected[i];
        const unsigned long p = image->f.get_pixel(image, int(e.sx * W), int(e.sy * H));
        const int r = channel(p, image->red_mask), g = channel(p, image->green_mask),
                  b = channel(p, image->blue_mask);
        if (std::abs(r - e.r) > 2 || std::abs(g - e.g) > 2 || std::abs(b - e.b) > 2) {
            std::fprintf(stderr, "at (%g, %g): got %d %d %d, want %d %d %d\n", e.sx, e.sy, r, g,
                         b, e.r, e.g, e.b);
            ok = false;
        }
    }
    image->f.destroy_image(image);
    app_shutdown();
    if (ok)
        std::fprintf(stderr, "loading screen shown\n");
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST(PicturesLoadingScreenDeathTest, WhiteWithoutThePicture)
{
    std::remove("data/loading.png");
    const Expected white[] = {
        {0.0f, 0.0f, 255, 255, 255}, {0.5f, 0.5f, 255, 255, 255}, {0.999f, 0.999f, 255, 255, 255},
    };
    EXPECT_EXIT(start_and_check(white, 3), testing::ExitedWithCode(0),
                "Image loading error: could not open file data/loading.png\n"
                "(.|\n)*loading screen shown");
}

TEST(PicturesLoadingScreenDeathTest, PictureFillsTheScreenUprightAndBlended)
{
    mkdir("data", 0755);
    // Top row red, green; bottom row blue, and white at half alpha (over the black clear).
    ASSERT_TRUE(pngfixture::write_rgba("data/loading.png", 2, 2,
                                       {255, 0, 0, 255, 0, 255, 0, 255,
                                        0, 0, 255, 255, 255, 255, 255, 128}));
    const Expected quadrants[] = {
        {0.25f, 0.25f, 255, 0, 0},
        {0.75f, 0.25f, 0, 255, 0},
        {0.25f, 0.75f, 0, 0, 255},
        {0.75f, 0.75f, 128, 128, 128},
    };
    EXPECT_EXIT(start_and_check(quadrants, 4), testing::ExitedWithCode(0),
                "loading screen shown");
    std::remove("data/loading.png");
}

}  // namespace
