// Render targets and overlays in the real context, read back with glReadPixels from the frame
// buffer: placement, colour and alpha, inversion, flash strength, blur orientation, and the GL
// state every call leaves behind.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <GL/gl.h>

#include "dsys/rendertarget.h"
#include "math/orvmath.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"

namespace {

constexpr int W = 640, H = 480;

struct Rgb {
    int r, g, b;
};

// The pixel at screen-space (sx, sy): x from the left, y from the top, both 0..1.
Rgb pixel(float sx, float sy)
{
    glcontext::finish();
    int x = int(sx * W), y = H - 1 - int(sy * H);
    x = x < 0 ? 0 : x >= W ? W - 1 : x;
    y = y < 0 ? 0 : y >= H ? H - 1 : y;
    unsigned char p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

#define EXPECT_RGB_NEAR(got, R, G, B, tol) \
    do {                                   \
        const Rgb g_ = (got);              \
        EXPECT_NEAR(g_.r, (R), (tol));     \
        EXPECT_NEAR(g_.g, (G), (tol));     \
        EXPECT_NEAR(g_.b, (B), (tol));     \
    } while (0)

// A texture holding `values` (0xAARRGGBB, rows top first).
Texture *make_texture(unsigned w, unsigned h, const std::vector<uint32_t> &values)
{
    Image picture;
    picture.width = w;
    picture.height = h;
    picture.pixels.reset(alloc_image(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        picture.pixels[i] = values[i];
    Texture *tex = new Texture();
    tex->set_pixels(picture);
    return tex;
}

class PicturesOverlay : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        set_render_target(nullptr);
        set_alpha_blending(false);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        clear(Color(0));
    }
};

TEST(PicturesRenderTarget, SizeIsAPowerOfTwoWithinLimits)
{
    const int cases[][2] = {
        {640, 512},   {480, 256},   {800, 512},   {600, 512},   {1024, 1024}, {768, 512},
        {1280, 1024}, {100, 64},    {0, 64},      {-5, 64},     {63, 64},     {127, 64},
        {128, 128},   {2047, 1024}, {2048, 2048}, {5000, 2048},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dsys::rt_size(c[0]), c[1]) << "screen side " << c[0];
}

TEST_F(PicturesOverlay, RenderTargetsFollowTheScreenSize)
{
    dsys::create_render_targets();
    for (int i = 0; i < dsys::RT_COUNT; ++i) {
        ASSERT_NE(dsys::rt_tex[i], nullptr);
        EXPECT_EQ(dsys::rt_tex[i]->width, 512u);
        EXPECT_EQ(dsys::rt_tex[i]->height, 256u);
        EXPECT_EQ(dsys::rt_tex[i]->frame_tex_id.size(), 1u);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(dsys::rt_tex[i]->tex_id, dsys::rt_tex[j]->tex_id);
    }
    dsys::delete_render_targets();
    for (Texture *t : dsys::rt_tex)
        EXPECT_EQ(t, nullptr);

    // Deleting the target being drawn into hands drawing back to the screen first.
    dsys::create_render_targets();
    set_render_target(dsys::rt_tex[2]);
    dsys::delete_render_targets();
    EXPECT_EQ(get_render_target(), nullptr);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
}

TEST_F(PicturesOverlay, PlainOverlayCoversItsRectangle)
{
    dsys::overlay(nullptr, Vector2(0.25f, 0.25f), Vector2(0.75f, 0.75f),
                  Color(1.0f, 0.5f, 0.0f, 1.0f), false);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.5f), 255, 128, 0, 1);
    EXPECT_RGB_NEAR(pixel(0.252f, 0.254f), 255, 128, 0, 1);
    EXPECT_RGB_NEAR(pixel(0.748f, 0.746f), 255, 128, 0, 1);
    EXPECT_RGB_NEAR(pixel(0.245f, 0.5f), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(0.755f, 0.5f), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.24f), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.76f), 0, 0, 0, 0);

    // y runs down the screen: a band at y 0..0.25 is the top quarter.
    clear(Color(0));
    dsys::overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.25f), Color(0.0f, 1.0f, 0.0f, 1.0f),
                  false);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.1f), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.9f), 0, 0, 0, 0);

    // With blending on, an untextured overlay's own alpha mixes it in.
    clear(Color(0));
    dsys::overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 0.25f),
                  true);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.5f), 64, 64, 64, 2);
}

TEST_F(PicturesOverlay, TexturedOverlayTakesColourFromTextureAndAlphaFromBoth)
{
    // Top row red, bottom row green, both at alpha 0x80: a picture as a file gives it.
    Texture *tex = make_texture(1, 2, {0x80FF0000u, 0x8000FF00u});

    clear(Color(0.0f, 0.0f, 1.0f, 1.0f));
    // The colour's red, green and blue have no say; its alpha halves the texture's.
    dsys::overlay(tex, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(0.0f, 0.0f, 1.0f, 0.5f),
                  true);
    const float a = (128.0f / 255.0f) * 0.5f;
    EXPECT_RGB_NEAR(pixel(0.5f, 0.25f), int(255 * a + 0.5f), 0, int(255 * (1 - a) + 0.5f), 2);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.75f), 0, int(255 * a + 0.5f), int(255 * (1 - a) + 0.5f), 2);

    // Without blending the texture's colour replaces the picture, upright for a file picture.
    clear(Color(0));
    dsys::overlay(tex, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, 0.1f),
                  false);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.25f), 255, 0, 0, 1);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.75f), 0, 255, 0, 1);
    delete tex;
}

TEST_F(PicturesOverlay, NegativeInvertsItsRectangleOnly)
{
    clear(Color(0.2f, 0.4f, 0.6f, 1.0f));
    const Rgb before = pixel(0.25f, 0.5f);
    dsys::negative(Vector2(0.0f, 0.0f), Vector2(0.5f, 1.0f));
    EXPECT_RGB_NEAR(pixel(0.25f, 0.5f), 255 - before.r, 255 - before.g, 255 - before.b, 1);
    EXPECT_RGB_NEAR(pixel(0.75f, 0.5f), before.r, before.g, before.b, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(PicturesOverlay, FlashRisesHoldsAndFallsAroundItsMoment)
{
    struct Case {
        unsigned long time;
        int grey;  // over black
    };
    // when 10 s, duration 2 s: the window is 9..11 s; v = min(1, 5 sin(pi (t - 9) / 2)).
    const Case cases[] = {
        {8000, 0},
        {9000, 0},
        {9020, int(255 * 5 * std::sin(PI * 0.01f) + 0.5f)},
        {9200, 255},
        {10000, 255},
        {10850, 255},
        {10980, int(255 * 5 * std::sin(PI * 0.99f) + 0.5f)},
        {11000, 0},
        {12000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time));
        clear(Color(0));
        dsys::flash(c.time, 10000, 2000);
        EXPECT_RGB_NEAR(pixel(0.5f, 0.5f), c.grey, c.grey, c.grey, 2);
        EXPECT_RGB_NEAR(pixel(0.01f, 0.99f), c.grey, c.grey, c.grey, 2);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }

    // A flash whose window would start before 0 never shows; a zero duration neither.
    clear(Color(0));
    dsys::flash(500, 500, 2000);
    dsys::flash(500, 500, 0);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.5f), 0, 0, 0, 0);
}

// The whole frame buffer, RGBA rows bottom first.
std::vector<unsigned char> frame_pixels()
{
    glcontext::finish();
    std::vector<unsigned char> p(size_t(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

int differing_pixels(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

// Sprites added up in one batch give the very pixels of one overlay each, also when some of
// them reach past the picture's edges and are clipped, as the finale's sparks do.
TEST_F(PicturesOverlay, SpritesInOneBatchAddUpAsOneOverlayEach)
{
    // Fine noise, so that the least change in how texture coordinates are interpolated shows.
    std::vector<uint32_t> values;
    uint32_t seed = 12345u;
    for (int i = 0; i < 128 * 128; ++i) {
        seed = seed * 1664525u + 1013904223u;
        values.push_back(0xFF000000u | (seed >> 8));
    }
    Texture *tex = make_texture(128, 128, values);

    // Centres of sprites of half side 0.04 to 0.07: x0 + k dx, y0 + k dy for k = 0..count-1.
    struct Case {
        const char *name;
        float x0, dx, y0, dy;
        int count;
    };
    const Case cases[] = {
        {"inside", 0.1f, 0.0163f, 0.13f, 0.0147f, 50},
        {"across the left edge", -0.03f, 0.0011f, 0.1f, 0.0171f, 40},
        {"across the right edge", 1.03f, -0.0013f, 0.1f, 0.0169f, 40},
        {"across the top edge", 0.1f, 0.0173f, -0.02f, 0.0009f, 40},
        {"across the bottom edge", 0.1f, 0.0167f, 1.02f, -0.0011f, 40},
        {"outside", -0.3f, 0.0, 0.5f, 0.01f, 10},
        {"inside and across", -0.2f, 0.0281f, 0.2f, 0.0113f, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector2> corner1, corner2;
        for (int k = 0; k < c.count; ++k) {
            const float x = c.x0 + c.dx * float(k), y = c.y0 + c.dy * float(k);
            const float half = 0.04f + 0.03f * float(k % 7) / 6.0f;
            corner1.push_back(Vector2(x - half, y - half));
            corner2.push_back(Vector2(x + half, y + half));
        }
        set_alpha_blending(true);
        set_blend_func(GL_ONE, GL_ONE);
        clear(Color(0.02f, 0.05f, 0.1f, 1.0f));
        for (size_t k = 0; k < corner1.size(); ++k)
            dsys::overlay(tex, corner1[k], corner2[k], Color(1), false);
        const std::vector<unsigned char> one_each = frame_pixels();

        clear(Color(0.02f, 0.05f, 0.1f, 1.0f));
        {
            dsys::OverlayBatch batch(tex, false);
            for (size_t k = 0; k < corner1.size(); ++k)
                batch.add_sprite(corner1[k], corner2[k], Color(1));
        }
        EXPECT_EQ(differing_pixels(frame_pixels(), one_each), 0);
        set_alpha_blending(false);
    }
    delete tex;
}

TEST_F(PicturesOverlay, RadialBlurShowsARenderTargetUpright)
{
    dsys::create_render_targets();
    Texture *t0 = dsys::rt_tex[0];

    // Red over the top half of the render target, drawn in the target's own screen space.
    set_render_target(t0);
    clear(Color(0));
    dsys::overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.5f), Color(1.0f, 0.0f, 0.0f, 1.0f),
                  false);
    set_render_target(nullptr);

    clear(Color(0));
    dsys::radial_blur(t0, 0.0f, Vector2(0.5f, 0.5f), false);
    const Rgb top = pixel(0.5f, 0.2f);
    EXPECT_GE(top.r, 245);  // twenty stacked layers: nearly full strength
    EXPECT_RGB_NEAR(pixel(0.5f, 0.8f), 0, 0, 0, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // A plain overlay of the same target with corners (0, 0), (1, 1) shows it mirrored.
    clear(Color(0));
    dsys::overlay(t0, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(1), false);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.8f), 255, 0, 0, 1);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.2f), 0, 0, 0, 1);

    // A small square in the middle, zoomed about the centre up to twice its size.
    set_render_target(t0);
    clear(Color(0));
    dsys::overlay(nullptr, Vector2(0.4f, 0.4f), Vector2(0.6f, 0.6f), Color(1.0f, 0.0f, 0.0f, 1.0f),
                  false);
    set_render_target(nullptr);
    clear(Color(0));
    dsys::radial_blur(t0, 1.0f, Vector2(0.5f, 0.5f), false);
    EXPECT_GE(pixel(0.5f, 0.5f).r, 240);
    EXPECT_GT(pixel(0.65f, 0.5f).r, 30);  // reached by the larger layers only
    EXPECT_GT(pixel(0.5f, 0.35f).r, 30);
    EXPECT_LT(pixel(0.65f, 0.5f).r, pixel(0.55f, 0.5f).r);
    EXPECT_EQ(pixel(0.8f, 0.5f).r, 0);  // beyond twice the size
    EXPECT_EQ(pixel(0.5f, 0.2f).r, 0);

    // Additive layers add up on top of what is there.
    clear(Color(0.0f, 0.0f, 0.5f, 1.0f));
    dsys::radial_blur(t0, 0.15f, Vector2(0.5f, 0.5f), true);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.5f), 255, 0, 128, 1);

    // Below an amount of -0.95 there are no layers at all.
    clear(Color(0));
    dsys::radial_blur(t0, -1.0f, Vector2(0.5f, 0.5f), false);
    EXPECT_RGB_NEAR(pixel(0.5f, 0.5f), 0, 0, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    dsys::delete_render_targets();
}

// Both ways the blur is drawn (a slight one on the screen, a stronger one through a spare
// target) blur into the whole picture, keep what lies beneath an added blur, corner and all,
// and hand drawing back to the screen.
TEST_F(PicturesOverlay, RadialBlurCoversTheScreenAndKeepsThePictureBeneathAnAddedOne)
{
    dsys::create_render_targets();
    Texture *t0 = dsys::rt_tex[0];
    const float amounts[] = {0.1f, 1.0f};
    for (float amount : amounts) {
        SCOPED_TRACE(amount);
        // Black in t0 adds nothing: four colours across the lower-left corner a target uses
        // stay as they are.
        set_render_target(t0);
        clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        set_render_target(nullptr);
        const Color quarters[4] = {Color(0.2f, 0.4f, 0.6f, 1.0f), Color(0.9f, 0.1f, 0.3f, 1.0f),
                                   Color(0.5f, 0.5f, 0.0f, 1.0f), Color(0.0f, 0.7f, 0.2f, 1.0f)};
        for (int q = 0; q < 4; ++q) {
            const float x = 0.5f * float(q % 2), y = 0.5f * float(q / 2);
            dsys::overlay(nullptr, Vector2(x, y), Vector2(x + 0.5f, y + 0.5f), quarters[q], false);
        }
        const std::vector<unsigned char> before = frame_pixels();
        dsys::radial_blur(t0, amount, Vector2(0.3f, 0.6f), true);
        EXPECT_EQ(differing_pixels(frame_pixels(), before), 0);
        EXPECT_EQ(get_render_target(), nullptr);
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], W);
        EXPECT_EQ(viewport[3], H);

        // An even colour in t0 blurs into that colour over the whole screen, whatever was there.
        set_render_target(t0);
        clear(Color(0.8f, 0.4f, 0.2f, 1.0f));
        set_render_target(nullptr);
        clear(Color(0.0f, 0.0f, 1.0f, 1.0f));
        dsys::radial_blur(t0, amount, Vector2(0.3f, 0.6f), false);
        for (const Vector2 &at : {Vector2(0.01f, 0.01f), Vector2(0.99f, 0.01f), Vector2(0.5f, 0.5f),
                                  Vector2(0.01f, 0.99f), Vector2(0.99f, 0.99f)}) {
            SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
            EXPECT_RGB_NEAR(pixel(at.x, at.y), 204, 102, 51, 2);
        }
        EXPECT_FALSE(glIsEnabled(GL_BLEND));

        // The top half red: the screen's top row is red through and through and its bottom row
        // black, the blurred picture's edges not mixed with each other.
        set_render_target(t0);
        clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        dsys::overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.5f),
                      Color(1.0f, 0.0f, 0.0f, 1.0f), false);
        set_render_target(nullptr);
        dsys::radial_blur(t0, amount, Vector2(0.5f, 0.5f), false);
        EXPECT_GE(pixel(0.5f, 0.0f).r, 245);
        EXPECT_LE(pixel(0.5f, 0.999f).r, 2);
    }
    dsys::delete_render_targets();
}

// GL matrices are read column by column.
std::vector<float> gl_matrix(GLenum which)
{
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

GLint gl_int(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

TEST_F(PicturesOverlay, EveryCallRestoresMatricesAndSwitchesStateOn)
{
    Texture *tex = make_texture(1, 1, {0xFFFFFFFFu});
    struct Call {
        const char *name;
        std::function<void()> run;
        bool blend_before;
        bool blend_after;
    };
    const Call calls[] = {
        {"overlay blended",
         [] { dsys::overlay(nullptr, Vector2(0, 0), Vector2(1, 1), Color(1), true); }, true, false},
        {"overlay keeps blending off",
         [] { dsys::overlay(nullptr, Vector2(0, 0), Vector2(1, 1), Color(1), false); }, false,
         false},
        {"overlay keeps blending on",
         [tex] { dsys::overlay(tex, Vector2(0, 0), Vector2(1, 1), Color(1), false); }, true, true},
        {"textured overlay blended",
         [tex] { dsys::overlay(tex, Vector2(0, 0), Vector2(1, 1), Color(1), true); }, false, false},
        {"radial_blur", [tex] { dsys::radial_blur(tex, 0.5f, Vector2(0.5f, 0.5f), true); }, true,
         false},
        {"negative", [] { dsys::negative(Vector2(0, 0), Vector2(1, 1)); }, true, false},
        {"flash", [] { dsys::flash(1000, 1000, 1000); }, true, false},
    };
    const float modelview[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
    for (const Call &c : calls) {
        SCOPED_TRACE(c.name);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        invalidate_render_state();  // the matrices were set behind the layer's back
        const GLint modelview_depth = gl_int(GL_MODELVIEW_STACK_DEPTH);
        const GLint projection_depth = gl_int(GL_PROJECTION_STACK_DEPTH);
        set_lighting(false);
        set_zbuffering(false);
        set_backface_culling(false);
        set_alpha_blending(c.blend_before);

        c.run();

        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blend_after);
        EXPECT_EQ(gl_int(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(gl_int(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
        EXPECT_EQ(gl_int(GL_PROJECTION_STACK_DEPTH), projection_depth);
        EXPECT_EQ(gl_matrix(GL_MODELVIEW_MATRIX), std::vector<float>(modelview, modelview + 16));
        EXPECT_EQ(gl_matrix(GL_PROJECTION_MATRIX), std::vector<float>(projection, projection + 16));
        enable_texture_unit(0);
        disable_texture_unit(0);  // leaves unit 0 active for the next check
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // A textured overlay switches texturing of unit 0 off again.
    enable_texture_unit(1);
    dsys::overlay(tex, Vector2(0, 0), Vector2(1, 1), Color(1), false);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    delete tex;
}

// A picture with levels, each its own noise, minified within the nearest level: an overlay draws
// the pixels the driver's own choice of level at every pixel gives, for rectangles whose scale
// falls in every band of levels, beside the edges between two, past the last level, across the
// screen's edge and in a smaller viewport. The driver's choice is had by drawing while the
// texture's record says it has no mipmap filter. Afterwards the texture samples all its levels.
TEST_F(PicturesOverlay, MinifiedPictureDrawsTheDriversLevels)
{
    const unsigned SIDE_X = 256, SIDE_Y = 128;
    Texture tex;
    tex.add_frame();
    set_texture(0, &tex);
    uint32_t seed = 777u;
    for (int level = 0; (SIDE_X >> level) > 0; ++level) {
        const unsigned w = SIDE_X >> level, h = std::max(SIDE_Y >> level, 1u);
        std::vector<uint32_t> texels(w * h);
        for (uint32_t &t : texels) {
            seed = seed * 1664525u + 1013904223u;
            t = 0xFF000000u | (seed >> 8);
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texels.data());
    }
    tex.width = SIDE_X;
    tex.height = SIDE_Y;
    set_texture_min_filter(0, tex, GL_LINEAR_MIPMAP_NEAREST);

    // Level of detail along x (256 texels over the rectangle's pixels) and y (128 texels); the
    // larger rules.
    struct Case {
        const char *name;
        float lod_x, lod_y;
        float x0, y0;  // the rectangle's corner1
        int viewport;  // its width; the height follows at 4:3
    };
    const Case cases[] = {
        {"magnified", -1.0f, -1.5f, 0.1f, 0.1f, W},
        {"level 0", 0.3f, -0.2f, 0.1f, 0.1f, W},
        {"level 0 by y", -0.5f, 0.4f, 0.1f, 0.1f, W},
        {"just under level 1", 0.47f, 0.0f, 0.1f, 0.1f, W},
        {"just over level 1", 0.53f, 0.0f, 0.1f, 0.1f, W},
        {"level 1", 0.75f, 0.2f, 0.1f, 0.1f, W},
        {"level 1 by y", 0.1f, 1.2f, 0.1f, 0.1f, W},
        {"just under level 2", 1.46f, 1.0f, 0.1f, 0.1f, W},
        {"level 2", 1.8f, 1.7f, 0.1f, 0.1f, W},
        {"level 3 across the edge", 3.2f, 2.0f, 0.95f, -0.01f, W},
        {"level 5", 5.1f, 4.0f, 0.4f, 0.4f, W},
        {"past the last level", 9.5f, 9.0f, 0.5f, 0.5f, W},
        {"level 1 in a smaller viewport", 0.8f, 0.0f, 0.1f, 0.1f, W / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int vw = c.viewport, vh = c.viewport * 3 / 4;
        set_viewport(0, 0, vw, vh);
        const Vector2 corner1(c.x0, c.y0);
        const Vector2 corner2(c.x0 + float(SIDE_X) / std::exp2(c.lod_x) / float(vw),
                              c.y0 + float(SIDE_Y) / std::exp2(c.lod_y) / float(vh));
        clear(Color(0));
        tex.min_filter = GL_LINEAR;  // GL still has the mipmap filter
        dsys::overlay(&tex, corner1, corner2, Color(1), false);
        tex.min_filter = GL_LINEAR_MIPMAP_NEAREST;
        const std::vector<unsigned char> drivers = frame_pixels();

        clear(Color(0));
        dsys::overlay(&tex, corner1, corner2, Color(1), false);
        EXPECT_EQ(differing_pixels(frame_pixels(), drivers), 0);

        EXPECT_EQ(tex.fixed_level, -1);
        set_texture(0, &tex);
        GLfloat least = 0, most = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, &least);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, &most);
        EXPECT_EQ(least, -1000.0f);
        EXPECT_EQ(most, 1000.0f);
    }
    set_viewport(0, 0, W, H);
}

}  // namespace
