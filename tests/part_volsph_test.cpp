// The volumetric spheres part: its timeline (the credits, the shells) from its own functions,
// what its constructor builds from the generated show, what draw() leaves behind, and where its
// set-up stops when a piece of its content is missing.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/softtargets.h"
#include "orvalis/glext.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "part_volsph.h"
#include "showcontent.h"
#include "support/glcontext.h"
#include "support/partfixture.h"

using namespace partfixture;

namespace {

const float EPS = 1e-5f;

// Content missing: first in this program (see expect_not_loaded_yet).
class VolSphMissingContent : public MissingContentTest {};
// Built from the generated show.
class VolSphInShow : public ShowPartTest {};

// ---- content missing ----

TEST_F(VolSphMissingContent, StopsAtTheFirstMissingPiece)
{
    struct Step {
        const char *folder;
        std::initializer_list<const char *> files;
        const char *message;
    } steps[] = {
        {"volsph_nothing", {}, "failed to load object SphereLow from spheres.ase\n"},
        {"volsph_no_lava", {"data/spheres.ase"}, "failed to load data/vol/lava02.png\n"},
        {"volsph_no_crust",
         {"data/spheres.ase", "data/vol/lava02.png"},
         "failed to load data/lavacr_s.png\n"},
    };
    expect_not_loaded_yet(showcontent::volsph::SHELL_TEXTURE.path());
    expect_not_loaded_yet(showcontent::volsph::CORE_TEXTURE.path());
    for (const showcontent::DataFile &credit : showcontent::volsph::CREDITS)
        expect_not_loaded_yet(credit.path());
    for (const Step &s : steps) {
        SCOPED_TRACE(s.folder);
        enter_folder(s.folder, s.files);
        StderrCapture err;
        PartVolSph part;
        const std::string text = err.finish();
        EXPECT_TRUE(ends_with(text, s.message)) << text;
        // Nothing is tried after the first failure.
        EXPECT_EQ(text.find("could not load: "), std::string::npos) << text;
        EXPECT_STREQ(part.get_name(), "volsph");
        EXPECT_FALSE(part.complete());
        EXPECT_TRUE(draws_nothing(part, {0, 1500, 5000}));
    }

    // Without the credits the part is complete: each missing credit is named, in order.
    enter_folder("volsph_no_credits",
                 {"data/spheres.ase", "data/vol/lava02.png", "data/lavacr_s.png"});
    StderrCapture err;
    PartVolSph part;
    const std::string text = err.finish();
    EXPECT_TRUE(part.complete());
    std::string::size_type at = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string line =
            "could not load: data/credits/credit" + std::to_string(i) + ".png\n";
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "in:\n" << text;
    }
    EXPECT_EQ(text.find("failed to load"), std::string::npos) << text;
    EXPECT_FALSE(draws_nothing(part, {2500}));
}

// ---- the timeline ----

TEST(VolSphTimeline, CreditsStartAfterOneSecond)
{
    EXPECT_FALSE(part_volsph::credits_shown(999));
    EXPECT_TRUE(part_volsph::credits_shown(1000));
}

TEST(VolSphTimeline, CreditAlphaAndSlide)
{
    struct Case {
        int i;
        unsigned long ms;
        float alpha;
    } cases[] = {
        {0, 0, 0.0f},           {0, 900, 0.0f},   {0, 960, 0.0f},  // x = 0.5
        {0, 1260, 0.70710678f},  // x = 0.25
        {0, 1560, 1.0f},  // x = 0
        {0, 9000, 1.0f},        {1, 1560, 0.0f},  {1, 3960, 0.0f},
        {1, 4260, 0.70710678f},  // three seconds after credit 0
        {1, 4560, 1.0f},        {4, 13560, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "credit " << c.i << " at " << c.ms);
        EXPECT_NEAR(part_volsph::credit_alpha(c.i, c.ms), c.alpha, 1e-4f);
    }
    // A twelfth of the screen width per second, leftwards; later credits start 2.5 further right.
    EXPECT_NEAR(part_volsph::credit_x(0, 0), 1.3f, EPS);
    EXPECT_NEAR(part_volsph::credit_x(0, 1200), 0.3f, EPS);
    EXPECT_NEAR(part_volsph::credit_x(2, 1200), 5.3f, EPS);
}

// Each credit keeps its own height while it slides: a band 0.5 wide and 0.2 high.
TEST(VolSphTimeline, CreditCornersAtEachCreditsHeight)
{
    const float ys[5] = {-0.25f, 0.3f, -0.13f, 0.24f, 0.0f};
    for (int i = 0; i < 5; ++i)
        for (unsigned long ms : {0ul, 1200ul, 9000ul}) {
            SCOPED_TRACE(testing::Message() << "credit " << i << " at " << ms);
            Vector2 a, b;
            part_volsph::credit_corners(i, ms, a, b);
            const float x = part_volsph::credit_x(i, ms) / 10.0f;
            EXPECT_NEAR(a.x, 0.3f + x, EPS);
            EXPECT_NEAR(a.y, 0.4f + ys[i], EPS);
            EXPECT_NEAR(b.x, 0.8f + x, EPS);
            EXPECT_NEAR(b.y, 0.6f + ys[i], EPS);
        }
}

TEST(VolSphTimeline, ShellSteps)
{
    EXPECT_FLOAT_EQ(part_volsph::shell_scale(0), 1.0f);
    EXPECT_FLOAT_EQ(part_volsph::shell_level(0), 1.0f);
    EXPECT_NEAR(part_volsph::shell_scale(29), 1.0f + 29.0f * 1.25f / 30.0f, 1e-5f);
    EXPECT_NEAR(part_volsph::shell_scale(29), 2.208f, 1e-3f);
    EXPECT_NEAR(part_volsph::shell_level(29), 1.0f / 30.0f, 1e-5f);
}

// ---- built from the show ----

TEST_F(VolSphInShow, BuildsItsShellsQuietly)
{
    StderrCapture err;
    PartVolSph part;
    EXPECT_EQ(err.finish(), "");
    ASSERT_TRUE(part.complete());
    EXPECT_STREQ(part.get_name(), "volsph");
    ASSERT_NE(part.get_core(), nullptr);
    ASSERT_NE(part.get_shell(), nullptr);
    EXPECT_FALSE(part.get_core()->get_dynamic());
    EXPECT_FALSE(part.get_shell()->get_dynamic());
    // The pictures it borrows, as the texture manager keeps them.
    const Texture *core_texture = find_texture(showcontent::volsph::CORE_TEXTURE.path());
    const Texture *shell_texture = find_texture(showcontent::volsph::SHELL_TEXTURE.path());
    EXPECT_EQ(part.get_core()->get_material().get_texture(0), core_texture);
    EXPECT_NE(core_texture, nullptr);
    EXPECT_EQ(part.get_shell()->get_material().get_texture(0), shell_texture);
    EXPECT_NE(shell_texture, nullptr);

    const Material &m = part.get_shell()->get_material();
    EXPECT_EQ(m.emissive_color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(m.diffuse_color, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m.ambient_color, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(part.get_shell()->get_blending());
    EXPECT_EQ(part.get_shell()->src_blend, GLenum(GL_ONE));
    EXPECT_EQ(part.get_shell()->dest_blend, GLenum(GL_ONE));

    expect_vec_near(part.get_light().get_prs().position, Vector3(10, 10, -20), 0.0f);
    expect_vec_near(part.get_camera().get_prs().position, Vector3(0, 0, -6), 0.0f);

    for (int i = 0; i < 5; ++i)
        EXPECT_NE(find_texture(showcontent::volsph::CREDITS[i].path()), nullptr) << i;
    // Credit 0 at x = 0.3 (1.2 s in): offset (0.03, -0.25).
    Vector2 a, b;
    part_volsph::credit_corners(0, 1200, a, b);
    EXPECT_NEAR(a.x, 0.33f, 1e-5f);
    EXPECT_NEAR(a.y, 0.15f, 1e-5f);
    EXPECT_NEAR(b.x, 0.83f, 1e-5f);
    EXPECT_NEAR(b.y, 0.35f, 1e-5f);
}

TEST_F(VolSphInShow, EndsEachFrameAtTheLastShellWithDefaultWinding)
{
    PartVolSph part;
    ASSERT_TRUE(part.complete());
    start_at_zero(part);
    for (unsigned long T : {0ul, 2500ul}) {
        SCOPED_TRACE(T);
        frame_at(part, T);
        const float level = part_volsph::shell_level(29);
        EXPECT_EQ(part.get_shell()->get_material().emissive_color,
                  Color(level, level, level, 1.0f));
        const float s = part_volsph::shell_scale(29);
        expect_vec_near(part.get_shell()->get_prs().scale, Vector3(s, s, s), 0.0f);
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(front, GL_CW);
        EXPECT_EQ(get_render_target(), nullptr);
        // Core and shell turn together.
        const float t = T / 1000.0f;
        EXPECT_EQ(part.get_core()->get_prs().rotation,
                  euler_quaternion(Vector3(t, 2.0f * t, 0.0f)));
        EXPECT_EQ(part.get_shell()->get_prs().rotation, part.get_core()->get_prs().rotation);
    }
}

// The screen's red, green and blue after the GL commands so far.
std::vector<unsigned char> screen_rgb()
{
    glcontext::finish();
    std::vector<unsigned char> p(std::size_t(640) * 480 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// The shells drawn on the soft targets and stretched over t0 give the picture of drawing all
// of them in t0 (what the part does without the soft targets), credits and blur included; with
// mipmaps, as the show has them, so that the soft targets must pick t0's mipmap level.
TEST_F(VolSphInShow, DrawsItsShellsOnTheSoftTargetsAsInT0)
{
    PartVolSph part;
    set_picture_mipmaps(true, nullptr);
    ASSERT_TRUE(part.complete());
    ASSERT_NE(dsys::soft_tex[0], nullptr);
    start_at_zero(part);
    const int w = int(dsys::rt_tex[0]->width), h = int(dsys::rt_tex[0]->height);
    EXPECT_EQ(int(dsys::soft_tex[0]->width), w / dsys::SOFT_DIVISOR);
    EXPECT_EQ(int(dsys::soft_tex[1]->height), h / dsys::SOFT_DIVISOR);
    for (unsigned long T : {300ul, 4000ul, 11000ul}) {
        SCOPED_TRACE(T);
        clear(Color(0));
        frame_at(part, T);
        const std::vector<unsigned char> soft = screen_rgb();
        dsys::delete_soft_targets();
        clear(Color(0));
        frame_at(part, T);
        const std::vector<unsigned char> full = screen_rgb();
        dsys::create_soft_targets(w, h);

        double sum = 0.0, lit = 0.0;
        for (std::size_t i = 0; i < soft.size(); ++i) {
            const double d = double(soft[i]) - double(full[i]);
            sum += d * d;
            lit += full[i];
        }
        EXPECT_GT(lit / double(full.size()), 5.0);  // the ball is there
        ASSERT_GT(sum, 0.0);  // two ways of drawing it
        EXPECT_GE(10.0 * std::log10(255.0 * 255.0 * double(soft.size()) / sum), 45.0);
    }
    // The texture unit's bias is back to the default, +0: the driver takes a -0 for a bias of
    // its own and samples every later textured draw slower.
    gl_active_texture(GL_TEXTURE0_ARB);
    GLfloat bias = 1.0f;
    glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
    invalidate_render_state();
    EXPECT_EQ(bias, 0.0f);
    EXPECT_FALSE(std::signbit(bias));
    set_picture_mipmaps(false, nullptr);
}

}  // namespace
