// The shared test context, brought up once per test program.
#include "support/glcontext.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"

namespace glcontext {

namespace {

// Set together once CreateGraphicsContext has succeeded, so a failed ensure() leaves context_up
// false and the next call tries again. The size is kept to refuse a later request for another one.
bool context_up = false;
int made_width = 0, made_height = 0;

}  // namespace

void pin_gl_driver()
{
    // The handles are dropped: RTLD_NODELETE keeps a library mapped even after its last dlclose.
    // One that cannot be loaded is passed over.
    const char *libs[] = {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    for (const char *lib : libs)
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

GraphicsInitParameters window_parameters(int width, int height)
{
    GraphicsInitParameters gip;
    gip.x = width;
    gip.y = height;
    gip.bpp = 32;
    gip.depth_bits = 24;
    gip.stencil_bits = 8;
    gip.fullscreen = false;
    gip.dont_care_flags = 0;
    return gip;
}

std::string ensure(const GraphicsInitParameters &gip)
{
    if (context_up) {
        // Only the size is compared; differing depth, stencil or bpp requests get the existing
        // context.
        if (gip.x != made_width || gip.y != made_height)
            return "the context of this program is " + std::to_string(made_width) + "x" +
                   std::to_string(made_height) + ", not " + std::to_string(gip.x) + "x" +
                   std::to_string(gip.y);
        return "";
    }
    if (!std::getenv("DISPLAY"))
        return "DISPLAY is not set";
    // The final 0 keeps a driver that the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    pin_gl_driver();
    try {
        CreateGraphicsContext(gip);
    } catch (const EngineException &e) {
        return e.panic_text();
    }
    context_up = true;
    made_width = gip.x;
    made_height = gip.y;
    // Registered after success and reached once per process, so exit destroys the context once,
    // and only if it was made.
    std::atexit(DestroyGraphicsContext);
    return "";
}

std::string ensure(int width, int height)
{
    return ensure(window_parameters(width, height));
}

bool is_up()
{
    return context_up;
}

void finish()
{
    glFinish();
}

}  // namespace glcontext
