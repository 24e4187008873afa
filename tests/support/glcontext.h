// Test helpers: the one real window and OpenGL context of a test program (and, through
// stderrcapture.h, stderr capture and file reading).
#ifndef TESTS_SUPPORT_GLCONTEXT_H
#define TESTS_SUPPORT_GLCONTEXT_H

#include <gtest/gtest.h>

#include <string>

#include "orvalis/config.h"
#include "support/stderrcapture.h"

namespace glcontext {

// The parameters the helper asks for: a window of width x height, 32 bpp, depth 24, stencil 8.
GraphicsInitParameters window_parameters(int width = 640, int height = 480);

// Brings up the process's one context through CreateGraphicsContext the first time (in the
// working folder, which receives orvalis.log and gl_ext.log); later calls reuse it. Returns ""
// when the context is up, else why not (the panic text, or a request for another size than the
// one already made). The context lives until the program exits.
std::string ensure(const GraphicsInitParameters &gip);
std::string ensure(int width = 640, int height = 480);

// Keeps Mesa's driver loaded until the process ends, so the leak checker can name the frames of
// its allocations (which are suppressed) and still reports the program's own. ensure() calls it;
// tests that bring a context up by other means call it first.
void pin_gl_driver();

// True once a context is up in this process.
bool is_up();

// Everything the process reads from the GL context after this call sees the result of the
// commands issued before it (glFinish).
void finish();

}  // namespace glcontext

// Fixture for tests that draw: every test starts with the shared 640 x 480 context current.
// Override window_size() in a derived fixture for another size (all tests of one program must
// agree: there is one window per process).
class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why = glcontext::ensure(width(), height());
        ASSERT_EQ(why, "") << "no GL context; run under scripts/xrun with SDL_AUDIODRIVER=dummy";
    }
    virtual int width() const { return 640; }
    virtual int height() const { return 480; }
};

#endif
