// The parts' warm-up: before the first frame only the parts the script starts first; the others
// one after each frame from the second on, in the order the script starts them, drawing into
// stand-ins so that the show's render targets keep their pictures; a seek lets go of the parts
// started before its time, and a part the script never starts is never warmed.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "show.h"
#include "support/capture_helpers.h"
#include "support/faketick.h"
#include "support/glcontext.h"

namespace {

// volsph is renamed first, as in the show; hairy, tunnel2 and pic are never started.
const char *const SCRIPT =
    "0 rename_part volsph bg_volsph\n"
    "0 start_part part_start\n"
    "3000 end_part part_start\n"
    "3000 start_part part_statues\n"
    "5000 start_part part_tunnel\n"
    "6000 start_part bg_volsph\n"
    "60000 end.\n";

std::vector<std::string> names(const std::vector<dsys::Part *> &parts)
{
    std::vector<std::string> out;
    for (const dsys::Part *p : parts)
        out.push_back(p->get_name() ? p->get_name() : "");
    return out;
}

// Level 0 of every render target, as the GL holds it.
std::vector<std::vector<std::uint32_t>> target_pictures()
{
    std::vector<std::vector<std::uint32_t>> pictures;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (const Texture *t : dsys::rt_tex) {
        pictures.emplace_back(std::size_t(t->width) * t->height);
        glBindTexture(GL_TEXTURE_2D, t->tex_id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pictures.back().data());
    }
    invalidate_render_state();
    return pictures;
}

class WarmUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = capture_test::make_show(
            "warmup_show", SCRIPT,
            "fullscreen = false\nresolution = 160x120\nbpp = 32\nzbuffer = 24\nstencil = 8\n");
        ASSERT_NE(dir, "");
        ASSERT_EQ(chdir(dir.c_str()), 0);
        glcontext::pin_gl_driver();
        ShowDesc desc;
        desc.time = &faketick::source;
        show = std::make_unique<Show>(desc);
        faketick::now = 1000;
        ASSERT_EQ(show->start(), 0);
    }
    void TearDown() override { show.reset(); }

    // One frame at demo time `ms`: the demo started at tick 1000 and the source stays there, so
    // a seek to `sought` puts demo time `sought` at that tick.
    int step(unsigned long ms) { return show->step(std::uint32_t(1000 + ms - sought)); }
    void seek(unsigned long ms)
    {
        show->seek(ms);
        sought = ms;
    }

    std::unique_ptr<Show> show;
    unsigned long sought = 0;
};

TEST_F(WarmUp, LaterPartsWaitAndAreWarmedOneAfterEachFrameLeavingTheTargetsAlone)
{
    // Named as before the script's first command (the rename) has run.
    const std::vector<std::string> order = {"part_statues", "part_tunnel", "volsph"};
    EXPECT_EQ(names(show->parts_to_warm()), order);

    // The first frame is part_start's first: nothing is warmed after it.
    ASSERT_EQ(step(0), 0);
    EXPECT_EQ(names(show->parts_to_warm()),
              (std::vector<std::string>{"part_statues", "part_tunnel", "bg_volsph"}));

    std::vector<std::vector<std::uint32_t>> before = target_pictures();
    for (std::size_t i = 1; i <= order.size(); ++i) {
        ASSERT_EQ(step(100 * i), 0);
        EXPECT_EQ(show->parts_to_warm().size(), order.size() - i) << "after frame " << i;
        EXPECT_TRUE(target_pictures() == before)
            << "warming " << order[i - 1] << " changed a render target";
    }
    ASSERT_EQ(step(400), 0);
    EXPECT_TRUE(show->parts_to_warm().empty());
}

TEST_F(WarmUp, ASeekLetsGoOfThePartsStartedBeforeItsTime)
{
    seek(4000);
    EXPECT_EQ(names(show->parts_to_warm()), (std::vector<std::string>{"part_tunnel", "bg_volsph"}));
    // part_statues runs, in its first frame after the seek: nothing is warmed after it.
    ASSERT_EQ(step(4000), 0);
    EXPECT_EQ(show->parts_to_warm().size(), 2u);
    ASSERT_EQ(step(4100), 0);
    EXPECT_EQ(names(show->parts_to_warm()), (std::vector<std::string>{"bg_volsph"}));
    seek(7000);
    EXPECT_TRUE(show->parts_to_warm().empty());
}

}  // namespace
