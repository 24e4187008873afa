// The shared test context, brought up once per test program, and stderr capture.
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

// Set after creation has succeeded; the made size below means something only while this is true.
bool context_up = false;
int made_width = 0, made_height = 0;

}  // namespace

void pin_gl_driver()
{
    const char *libs[] = {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    // RTLD_NODELETE keeps the library mapped even if its handles are closed. The result is
    // ignored, so a machine without one of these files carries on.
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
    // Reuse compares width and height alone; a different depth, stencil or bpp in `gip` goes
    // unnoticed and the existing context stands.
    if (context_up) {
        if (gip.x != made_width || gip.y != made_height)
            return "the context of this program is " + std::to_string(made_width) + "x" +
                   std::to_string(made_height) + ", not " + std::to_string(gip.x) + "x" +
                   std::to_string(gip.y);
        return "";
    }
    if (!std::getenv("DISPLAY"))
        return "DISPLAY is not set";
    // The last argument 0 leaves a driver already chosen in the environment alone.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    pin_gl_driver();
    try {
        CreateGraphicsContext(gip);
    } catch (const EngineException &e) {
        // context_up is still false here, so the next call tries again from the start.
        return e.panic_text();
    }
    context_up = true;
    made_width = gip.x;
    made_height = gip.y;
    // Registered once, after success, so a failed attempt leaves nothing to be torn down at exit.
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

StderrCapture::StderrCapture()
{
    // Text buffered before the capture has to reach the old stderr now, or it would be flushed
    // into the file later and count as captured.
    std::fflush(stderr);
    std::cerr.flush();
    char name[] = "/tmp/orvalis-stderr-XXXXXX";
    file_fd = mkstemp(name);
    if (file_fd < 0)
        return;
    // The file loses its name at once but lives on through file_fd, so nothing is left in /tmp
    // even if the test dies.
    unlink(name);
    saved_fd = dup(2);
    dup2(file_fd, 2);
}

StderrCapture::~StderrCapture()
{
    finish();
}

std::string StderrCapture::finish()
{
    // Lets the destructor run after an explicit finish() without restoring or closing the
    // descriptors twice.
    if (done)
        return text;
    done = true;
    if (file_fd < 0)
        return text;
    // Flushed while fd 2 is still the file; after the dup2 below, the pending text would go to the
    // real stderr and be missing from the result.
    std::fflush(stderr);
    std::cerr.flush();
    dup2(saved_fd, 2);
    close(saved_fd);
    // fd 2 and file_fd shared one file offset, which the captured writes moved to the end, so
    // reading needs a rewind.
    lseek(file_fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(file_fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(file_fd);
    return text;
}

namespace glcontext {

std::string read_text_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // An unreadable file and an empty one both give "".
    if (!in)
        return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace glcontext
