// A part set to clear starts its frame from cleared colour, depth and stencil buffers, whatever
// the parts drawn before it left there; one that does not clear finds what they left.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>

#include "dsys/part.h"
#include "dsys/timer.h"
#include "orvalis/renderstate.h"
#include "support/faketick.h"
#include "support/glcontext.h"

namespace {

// Runs whatever GL work its test hands in as its draw, so the lambdas below can act as a writing
// and a reading part.
class ActingPart : public dsys::Part {
public:
    ActingPart(const char *n, std::function<void()> act) : Part(n), action(std::move(act)) {}
    void draw() override { action(); }
    std::function<void()> action;
};

// The starting values match no expected result, so a frame in which the reading part is not drawn
// fails all three checks.
struct Found {
    std::uint32_t rgba = 0;
    GLfloat depth = -1.0f;
    GLubyte stencil = 99;
};

class PartClear : public GLContextTest {};

}  // namespace

TEST_F(PartClear, ClearingPartFindsEveryBufferClearedOthersFindWhatWasLeft)
{
    Found found;
    // Leaves white, depth 0.25 and stencil 5, none of which is a cleared value. It has to be drawn
    // before b, which reads the result.
    ActingPart a("a", [] {
        clear(Color(1.0f, 1.0f, 1.0f, 1.0f));
        clear_zbuffer_stencil(0.25f, 5);
    });
    ActingPart b("b", [&found] {
        glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &found.rgba);
        glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &found.depth);
        glReadPixels(5, 5, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &found.stencil);
    });
    dsys::add_part(&a);
    dsys::add_part(&b);
    dsys::TimeSource *const old_source = dsys::use_time_source(&faketick::source);
    std::FILE *f = std::fopen("part_clear_script", "w");
    ASSERT_NE(f, nullptr);
    // The three cases fall on the start and on both switches of the flag; "end." at 100 lies
    // beyond them, so each frame returns 0.
    std::fputs(
        "0 start_part a\n0 start_part b\n10 set_clear b true\n20 set_clear b false\n"
        "100 end.\n",
        f);
    std::fclose(f);
    dsys::set_script_name("part_clear_script");
    faketick::now = 0;
    {
        StderrCapture quiet;
        ASSERT_TRUE(dsys::start_demo());
    }
    struct Case {
        std::uint32_t at;
        bool clears;
    } const cases[] = {{0, false}, {10, true}, {20, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at);
        faketick::now = c.at;
        found = Found();
        {
            StderrCapture quiet;
            ASSERT_EQ(dsys::update_graphics(), 0);
        }
        // Read as a little-endian word, the bytes R, G, B, A give 0xFF000000 for opaque black and
        // 0xFFFFFFFF for the white that a left.
        EXPECT_EQ(found.rgba, c.clears ? 0xFF000000u : 0xFFFFFFFFu);
        EXPECT_NEAR(found.depth, c.clears ? 1.0f : 0.25f, 1e-6f);
        EXPECT_EQ(found.stencil, c.clears ? 0 : 5);
    }
    dsys::end_demo();
    // Both parts are locals of this test, so they leave the registry before they are destroyed.
    dsys::remove_all_parts();
    dsys::set_script_name("data/demoscript");
    dsys::use_time_source(old_source);
    std::remove("part_clear_script");
}
