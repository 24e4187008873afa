// The radial blur's two ways of drawing a target's blur: the layered overlays and the one GLSL
// pass, chosen when the render targets are made and logged, compared with each other on
// pictures with sharp edges and fine detail.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <GL/gl.h>

#include "dsys/blurpass.h"
#include "dsys/rendertarget.h"
#include "math/orvmath.h"
#include "orvalis/log.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"

namespace {

constexpr int W = 640, H = 480;

std::vector<unsigned char> frame_rgb()
{
    glcontext::finish();
    std::vector<unsigned char> p(size_t(W) * H * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// Over red, green and blue; infinity for equal pictures.
double psnr(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0.0)
        return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

std::string log_text()
{
    std::ifstream in(engine_log_path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string::size_type count_lines(const std::string &text, const std::string &what)
{
    std::string::size_type n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Into t0: a dark ground, a checkerboard of bright and dim squares, and three thin bars, so
// that the layers' edges and the 8-bit sums both show.
void paint_t0(bool dark)
{
    const float k = dark ? 0.06f : 1.0f;  // the finale's sweep blurs a picture darkened so
    set_render_target(dsys::rt_tex[0]);
    clear(Color(0.05f * k, 0.02f * k, 0.1f * k, 1.0f));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const float v = ((x + y) % 2 ? 0.9f : 0.3f) * k;
            const Vector2 c1(0.1f + 0.1f * x, 0.2f + 0.1f * y);
            dsys::overlay(nullptr, c1, c1 + Vector2(0.05f, 0.05f),
                          Color(v, v * 0.6f, v * (x % 3) / 2.0f, 1.0f), false);
        }
    for (int i = 0; i < 3; ++i)
        dsys::overlay(nullptr, Vector2(0.2f + 0.3f * i, 0.05f), Vector2(0.205f + 0.3f * i, 0.95f),
                      Color(k, k, k, 1.0f), false);
    set_render_target(nullptr);
}

std::vector<unsigned char> blurred(float amount, const Vector2 &center, bool additive, bool dark)
{
    paint_t0(dark);
    clear(Color(0.1f, 0.2f, 0.3f, 1.0f));  // beneath an added blur, replaced by the other
    dsys::radial_blur(dsys::rt_tex[0], amount, center, additive);
    return frame_rgb();
}

class PicturesBlurPass : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        set_render_target(nullptr);
        set_alpha_blending(false);
    }
    void TearDown() override
    {
        dsys::delete_render_targets();
        unsetenv("ORVALIS_FIXED_FUNCTION");
        GLContextTest::TearDown();
    }
};

TEST_F(PicturesBlurPass, TheShaderPassIsChosenWhereTheDriverHasGlslAndLogged)
{
    setenv("ORVALIS_FIXED_FUNCTION", "1", 1);
    dsys::create_render_targets();
    EXPECT_EQ(dsys::blur_path(), dsys::BlurPath::LAYERS);
    EXPECT_NE(log_text().find("[ORVALIS] Radial blur: layered overlays\n"), std::string::npos);
    EXPECT_FALSE(dsys::draw_blur_pass(dsys::rt_tex[0], 1.0f, Vector2(0.5f, 0.5f), false));

    unsetenv("ORVALIS_FIXED_FUNCTION");
    dsys::create_render_targets();  // llvmpipe has the shading language
    EXPECT_EQ(dsys::blur_path(), dsys::BlurPath::SHADER);
    EXPECT_NE(log_text().find("[ORVALIS] Radial blur: one shader pass\n"), std::string::npos);
    // Past the taps one pass takes, the layers draw it.
    EXPECT_FALSE(dsys::draw_blur_pass(dsys::rt_tex[0], 5.5f, Vector2(0.5f, 0.5f), false));

    // Made again in the same context, the targets keep the program: linked and logged once.
    const std::string::size_type lines = count_lines(log_text(), "Radial blur: ");
    dsys::create_render_targets();
    EXPECT_EQ(dsys::blur_path(), dsys::BlurPath::SHADER);
    EXPECT_EQ(count_lines(log_text(), "Radial blur: "), lines);
    dsys::forget_blur_path();
    EXPECT_EQ(dsys::blur_path(), dsys::BlurPath::LAYERS);
}

// The same blurs both ways: the pass is the layers' picture to well within a step or two of
// the 8-bit colours, and leaves the state the layers leave.
TEST_F(PicturesBlurPass, TheShaderPassDrawsTheLayersPicture)
{
    struct Case {
        float amount;
        Vector2 center;
        bool additive, dark;
        double min_db;
    } cases[] = {
        {0.2f, Vector2(0.5f, 0.5f), false, false, 45.0},  // the lava ball's
        {1.0f, Vector2(0.3f, 0.6f), false, false, 45.0},
        {2.0f, Vector2(0.5f, 0.5f), true, true, 50.0},  // the finale's sweep at its widest
        {0.6f, Vector2(0.7f, 0.5f), true, false, 45.0},
        {0.15f, Vector2(0.0f, 1.0f), true, false, 45.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + (c.additive ? " added" : " over"));
        setenv("ORVALIS_FIXED_FUNCTION", "1", 1);
        dsys::create_render_targets();
        ASSERT_EQ(dsys::blur_path(), dsys::BlurPath::LAYERS);
        const std::vector<unsigned char> layers = blurred(c.amount, c.center, c.additive, c.dark);

        unsetenv("ORVALIS_FIXED_FUNCTION");
        dsys::create_render_targets();
        ASSERT_EQ(dsys::blur_path(), dsys::BlurPath::SHADER);
        const std::vector<unsigned char> pass = blurred(c.amount, c.center, c.additive, c.dark);
        EXPECT_GE(psnr(layers, pass), c.min_db);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(get_render_target(), nullptr);
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, 0);
    }
}

}  // namespace
