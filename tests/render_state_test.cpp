// The render-state layer against the real context: state read back with glGet*, render targets
// read back from their textures.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "math/orvmath.h"
#include "orvalis/draw.h"
#include "orvalis/geometry.h"
#include "orvalis/glext.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"

namespace {

// GL writes as many values as the query has, so the buffer holds four; a matrix query, with
// sixteen, would overrun it. A query GL refuses leaves the zeros in place, so it reads as 0, the
// same as GL_FALSE or GL_ZERO.
GLint get_int(GLenum what)
{
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(what, v);
    return v[0];
}

// Reading another unit moves GL's active unit behind the layer: the layer is told.
GLint tex_env(int unit, GLenum what)
{
    // The unit stays active in GL on return, and because the layer has been told to forget
    // everything, the next setter is sent even if it repeats a value. A test that wants to see a
    // repeat skipped, or a single change compared, must therefore make all its layer calls before
    // the first read through here.
    gl_active_texture(GL_TEXTURE0_ARB + unit);
    GLint v = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, what, &v);
    invalidate_render_state();
    return v;
}

void expect_viewport(GLint x, GLint y, GLint width, GLint height)
{
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], x);
    EXPECT_EQ(vp[1], y);
    EXPECT_EQ(vp[2], width);
    EXPECT_EQ(vp[3], height);
}

// GL returns matrices column by column: element (row, col) is at col * 4 + row.
void expect_gl_matrix(GLenum which, const Matrix4x4 &want)
{
    // For example, a translation along x sits at want[0][3] and is read from got[12]. Comparing in
    // any other order would pass for symmetric matrices and fail for translations.
    GLfloat got[16];
    glGetFloatv(which, got);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(got[c * 4 + r], want[r][c]) << "row " << r << " col " << c;
}

// Level 0 of a texture as RGBA bytes, one uint32 per texel (bytes R, G, B, A in memory).
std::vector<std::uint32_t> texels(const Texture &t)
{
    // RGBA bytes take four bytes a texel, exactly one element, and rows of whole 4-byte texels
    // need no padding under GL's default pack alignment, so the vector is filled to its last
    // element. The texture stays bound to the active unit afterwards.
    std::vector<std::uint32_t> out(t.width * t.height);
    glBindTexture(GL_TEXTURE_2D, t.tex_id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Read as a little-endian number, red is the lowest byte and alpha the highest: BLUE, 0xFFFF0000,
// is R 0, G 0, B 255, A 255.
const std::uint32_t RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u, WHITE = 0xFFFFFFFFu,
                    BLACK = 0xFF000000u;

// Adds no set-up or clean-up of its own, so tests on it put values back by hand where they would
// disturb later ones. GoogleTest runs the tests of one suite together, in the order written,
// unless told to shuffle: the RenderStateDraws tests below run after all of these, even those
// further down the file.
class RenderState : public GLContextTest {};

// Draws in flat vertex colours through identity matrices, as a part would through the layer.
class RenderStateDraws : public GLContextTest {
protected:
    // With identity matrices a vertex position is already a clip coordinate. Lighting off lets the
    // vertex colour through unchanged, culling off makes the winding irrelevant, and without the
    // depth test a second triangle at the same z still replaces the first.
    void SetUp() override
    {
        GLContextTest::SetUp();
        set_lighting(false);
        set_zbuffering(false);
        set_backface_culling(false);
        set_matrix(XFORM_WORLD, Matrix4x4());
        set_matrix(XFORM_VIEW, Matrix4x4());
        set_matrix(XFORM_PROJECTION, Matrix4x4());
        set_viewport(0, 0, 640, 480);
        clear(Color(0.0f));
    }
    void TearDown() override { set_default_states(); }

    // A triangle over the centre of the screen in one colour.
    static std::vector<Vertex> triangle(const Color &c)
    {
        // On the 640 x 480 viewport the corners land at about (160, 120), (320, 360) and (480,
        // 120). At the height of the centre the triangle spans x from 240 to 400, so it still
        // covers the centre when a test halves it.
        return {Vertex(Vector3(-0.5f, -0.5f, 0), 0.0f, 0.0f, c),
                Vertex(Vector3(0.0f, 0.5f, 0), 0.0f, 0.0f, c),
                Vertex(Vector3(0.5f, -0.5f, 0), 0.0f, 0.0f, c)};
    }
    // Should the read fail, v stays 0, which equals none of the colour constants because each has
    // an alpha of 255.
    static std::uint32_t centre()
    {
        glcontext::finish();
        std::uint32_t v = 0;
        glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &v);
        return v;
    }
};

}  // namespace

// Runs first: the context's creation must have left the default state behind.
TEST_F(RenderState, ContextCreationAppliesTheDefaults)
{
    // These expectations hold only while no earlier test has touched the state, so a new test in
    // this suite belongs below this one.
    EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CW);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    EXPECT_EQ(get_int(GL_LIGHT_MODEL_LOCAL_VIEWER), 1);
    EXPECT_EQ(get_int(GL_LIGHT_MODEL_COLOR_CONTROL), GL_SEPARATE_SPECULAR_COLOR);
    EXPECT_EQ(get_primitive_type(), GLenum(GL_TRIANGLES));
    for (int u = 0; u < TEXCOORD_UNITS; ++u)
        EXPECT_EQ(get_texture_coord_index(u), 0);
    EXPECT_EQ(get_matrix(XFORM_WORLD), Matrix4x4());
    EXPECT_EQ(get_matrix(XFORM_VIEW), Matrix4x4());
    EXPECT_EQ(get_matrix(XFORM_PROJECTION),
              create_projection_matrix(PI / 4.0f, 1.333333f, 1.0f, 1000.0f));
    // Left at OpenGL's own initial values.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(get_int(GL_SHADE_MODEL), GL_SMOOTH);
}

// Also early: nothing has made a texture the target yet.
TEST_F(RenderState, ScreenTargetWhileOnScreenIssuesNothing)
{
    // The odd viewport is a marker. A real switch to the screen sets the viewport to 0, 0, 640,
    // 480, as the render target test shows, so the marker surviving means the call did nothing.
    // The assertion guards the premise that the screen is already the target.
    ASSERT_EQ(get_render_target(), nullptr);
    set_viewport(1, 2, 3, 4);
    set_render_target(nullptr);
    expect_viewport(1, 2, 3, 4);
    set_viewport(0, 0, 640, 480);
}

// Needs to run before any test that sets a stencil operation, since it looks at the layer's
// starting values. OpenGL takes all three operations in one call, so setting one of them also
// sends the stored values of the other two.
TEST_F(RenderState, StencilOperationsAndReference)
{
    // Fresh state: the other two operations are still 0 (GL_ZERO), not GL's own GL_KEEP.
    set_stencil_pass_op(GL_INCR);
    EXPECT_EQ(get_int(GL_STENCIL_FAIL), GL_ZERO);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_FAIL), GL_ZERO);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GL_INCR);

    // Each single setter keeps what the others stored: after these two calls the pass operation is
    // still the GL_INCR set at the start.
    set_stencil_fail_op(GL_KEEP);
    set_stencil_pass_zfail_op(GL_INVERT);
    EXPECT_EQ(get_int(GL_STENCIL_FAIL), GL_KEEP);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_FAIL), GL_INVERT);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GL_INCR);

    // The arguments go in OpenGL's own order: stencil fails, depth fails, both pass. Three
    // different values make a swapped pair visible.
    set_stencil_op(GL_REPLACE, GL_DECR, GL_KEEP);
    EXPECT_EQ(get_int(GL_STENCIL_FAIL), GL_REPLACE);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_FAIL), GL_DECR);
    EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);

    set_stencil_func(GL_ALWAYS);
    // OpenGL takes the reference together with the comparison function, so the new value travels
    // with the next set_stencil_func(). Callers must set the reference first and the function
    // second.
    set_stencil_reference(5);
    EXPECT_EQ(get_int(GL_STENCIL_REF), 0);  // stored only
    set_stencil_func(GL_EQUAL);
    EXPECT_EQ(get_int(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(get_int(GL_STENCIL_REF), 5);
    // The mask has every bit set; GL clamps 0xFFFFFFFF to INT_MAX when read as an integer.
    EXPECT_EQ(get_int(GL_STENCIL_VALUE_MASK) & 0xFF, 0xFF);
    set_stencil_func(GL_ALWAYS);
}

TEST_F(RenderState, SwitchesReachOpenGL)
{
    // Pairs a layer switch with the GL capability it should drive, so that one loop can check them
    // all by reading GL directly.
    struct Switch {
        void (*set)(bool);
        GLenum cap;
    } const switches[] = {
        {set_backface_culling, GL_CULL_FACE},     {set_auto_normalize, GL_NORMALIZE},
        {set_alpha_blending, GL_BLEND},           {set_zbuffering, GL_DEPTH_TEST},
        {set_stencil_buffering, GL_STENCIL_TEST}, {set_lighting, GL_LIGHTING},
    };
    for (const Switch &s : switches) {
        // The starting value differs from switch to switch: lighting begins on, blending off.
        // Setting true may thus be a repeat, but false right after true is a real change whatever
        // the start, and the old value is put back at the end.
        const bool was = glIsEnabled(s.cap);
        s.set(true);
        EXPECT_TRUE(glIsEnabled(s.cap)) << std::hex << s.cap;
        s.set(false);
        EXPECT_FALSE(glIsEnabled(s.cap)) << std::hex << s.cap;
        s.set(was);
    }

    set_zwrite(false);
    EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_FALSE);
    // Depth writes have to be on again before the test ends: glClear obeys the depth mask, so the
    // later test of the clears would find its depth value unchanged.
    set_zwrite(true);
    set_zfunc(GL_LEQUAL);
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
    set_zfunc(GL_LESS);
    set_blend_func(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE);
    set_front_face(GL_CCW);
    EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CCW);
    set_front_face(GL_CW);
    set_shading_mode(GL_FLAT);
    EXPECT_EQ(get_int(GL_SHADE_MODEL), GL_FLAT);
    set_shading_mode(GL_SMOOTH);

    // Alternating values show two neighbouring channels being swapped. The full mask must come
    // back afterwards, because colour clears obey it too.
    set_color_write(true, false, true, false);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_TRUE);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[2], GL_TRUE);
    EXPECT_EQ(mask[3], GL_FALSE);
    set_color_write(true, true, true, true);

    // Four different values, each exact in binary, so that a channel sent in the wrong place fails
    // its own check.
    set_ambient_light(Color(0.25f, 0.5f, 0.75f, 1.0f));
    GLfloat amb[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, amb);
    EXPECT_FLOAT_EQ(amb[0], 0.25f);
    EXPECT_FLOAT_EQ(amb[1], 0.5f);
    EXPECT_FLOAT_EQ(amb[2], 0.75f);
    EXPECT_FLOAT_EQ(amb[3], 1.0f);
    set_ambient_light(Color(0.0f));

    set_viewport(10, 20, 300, 200);
    expect_viewport(10, 20, 300, 200);
    set_viewport(0, 0, 640, 480);

    // OpenGL has no state for the primitive type, which is an argument of each draw call, so the
    // result is read from the layer. Wireframe works by changing that type to GL_LINES, and
    // turning it off gives GL_TRIANGLES again.
    set_wireframe(true);
    EXPECT_EQ(get_primitive_type(), GLenum(GL_LINES));
    set_wireframe(false);
    EXPECT_EQ(get_primitive_type(), GLenum(GL_TRIANGLES));
    set_primitive_type(GL_POINTS);
    EXPECT_EQ(get_primitive_type(), GLenum(GL_POINTS));
    set_primitive_type(GL_TRIANGLES);
}

// The layer sends only changes: GL state changed behind its back survives a call that sets what
// the layer last sent, and reaches GL again after invalidate_render_state().
TEST_F(RenderState, SettingWhatIsSetSendsNothingUntilInvalidated)
{
    // One remembered value with four ways at it. The bool stands for either of two settings; for
    // the blend function, true is a destination factor of GL_ONE and false is GL_ZERO.
    struct Case {
        const char *what;
        void (*set)(bool);  // through the layer
        void (*behind)(bool);  // straight to GL
        bool (*read)();
    } const cases[] = {
        {"culling", set_backface_culling,
         [](bool on) { on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE); },
         [] { return bool(glIsEnabled(GL_CULL_FACE)); }},
        {"depth writes", set_zwrite, [](bool on) { glDepthMask(on); },
         [] { return get_int(GL_DEPTH_WRITEMASK) != 0; }},
        {"light 3", [](bool on) { set_light_enabled(3, on); },
         [](bool on) { on ? glEnable(GL_LIGHT3) : glDisable(GL_LIGHT3); },
         [] { return bool(glIsEnabled(GL_LIGHT3)); }},
        {"blend function", [](bool one) { set_blend_func(GL_SRC_ALPHA, one ? GL_ONE : GL_ZERO); },
         [](bool one) { glBlendFunc(GL_SRC_ALPHA, one ? GL_ONE : GL_ZERO); },
         [] { return get_int(GL_BLEND_DST) == GL_ONE; }},
        {"unit 0 texture", [](bool on) { set_texture_unit_enabled(0, on); },
         [](bool on) { on ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D); },
         [] { return bool(glIsEnabled(GL_TEXTURE_2D)); }},
    };
    set_texture(0, nullptr);  // unit 0 active for the texture case
    for (const Case &c : cases) {
        const bool was = c.read();
        c.set(true);
        // From here the layer believes true while GL holds false. The repeated set(true) must be
        // dropped, so GL still reads false; after invalidation the same call is sent and GL reads
        // true.
        c.behind(false);
        c.set(true);
        EXPECT_FALSE(c.read()) << c.what << ": the repeated call reached GL";
        invalidate_render_state();
        c.set(true);
        EXPECT_TRUE(c.read()) << c.what << ": not sent after invalidation";
        c.set(false);
        EXPECT_FALSE(c.read()) << c.what << ": a change was not sent";
        // The set(false) before this left the layer and GL agreeing again, so restoring the first
        // value is either sent or rightly skipped.
        c.set(was);
    }
}

TEST_F(RenderState, ClearsReachEveryBuffer)
{
    clear(Color(0.0f, 1.0f, 0.0f, 1.0f));
    // Clears depth and stencil in one call. The separate calls further down use other values, 1.0
    // and 200, so neither can pass on what this one left behind.
    clear_zbuffer_stencil(0.5f, 7);
    std::uint32_t rgba = 0;
    GLfloat depth = 0;
    GLubyte stencil = 0;
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glReadPixels(5, 5, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(rgba, GREEN);
    // A fixed-point depth buffer cannot hold 0.5 exactly; with 24 bits the nearest value is about
    // 3e-8 away, well within the tolerance. The far value 1.0 is exact and is compared as such
    // below.
    EXPECT_NEAR(depth, 0.5f, 1e-6f);
    EXPECT_EQ(stencil, 7);

    clear_zbuffer(1.0f);
    clear_stencil(200);
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glReadPixels(5, 5, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(depth, 1.0f);
    EXPECT_EQ(stencil, 200);
    clear(Color(0.0f));
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
    EXPECT_EQ(rgba, BLACK);
}

TEST_F(RenderState, MatricesAreStoredAndLoadedAsViewTimesWorld)
{
    // Both matrices mix a rotation with a translation, so they do not commute: multiplying world
    // by view instead of view by world would give a different modelview and fail the check.
    Matrix4x4 world, view, proj = create_projection_matrix(1.0f, 1.5f, 2.0f, 50.0f);
    world.set_rotation(Vector3(0.3f, -0.2f, 1.1f));
    world.translate(Vector3(1, 2, 3));
    view.set_translation(Vector3(-4, 5, 6));
    view.rotate(Vector3(0.5f, 0.1f, 0.0f));

    set_matrix(XFORM_WORLD, world, 0);
    set_matrix(XFORM_VIEW, view, 0);
    set_matrix(XFORM_PROJECTION, proj, 0);
    EXPECT_EQ(get_matrix(XFORM_WORLD), world);
    EXPECT_EQ(get_matrix(XFORM_VIEW), view);
    EXPECT_EQ(get_matrix(XFORM_PROJECTION), proj);

    // Starts from a different matrix mode, so that finding GL_MODELVIEW afterwards shows that
    // load_xform_matrices() selected it.
    glMatrixMode(GL_TEXTURE);
    load_xform_matrices();
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    {
        SCOPED_TRACE("projection");
        expect_gl_matrix(GL_PROJECTION_MATRIX, proj);
    }
    {
        SCOPED_TRACE("modelview");
        expect_gl_matrix(GL_MODELVIEW_MATRIX, view * world);
    }

    // Eight texture matrices, stored for callers; other numbers are refused.
    for (int i = 0; i < TEXTURE_MATRICES; ++i) {
        // Slot i gets a translation of i along x, which makes element [0][3] its mark: slot 3 must
        // read back 3 after the refused writes.
        Matrix4x4 t;
        t.set_translation(Vector3(float(i), 0, 0));
        set_matrix(XFORM_TEXTURE, t, i);
    }
    Matrix4x4 junk;
    junk.set_scaling(Vector4(9, 9, 9, 9));
    // One number past each end of the range. Such a write is ignored, and reading a slot that does
    // not exist gives the identity matrix.
    set_matrix(XFORM_TEXTURE, junk, 8);
    set_matrix(XFORM_TEXTURE, junk, -1);
    for (int i = 0; i < TEXTURE_MATRICES; ++i)
        EXPECT_EQ(get_matrix(XFORM_TEXTURE, i)[0][3], float(i));
    EXPECT_EQ(get_matrix(XFORM_TEXTURE, 8), Matrix4x4());
    EXPECT_EQ(get_matrix(XFORM_WORLD), world);  // texture numbers touch nothing else

    // The layer keeps its matrices from test to test, so the default view and projection are put
    // back by hand.
    set_matrix(XFORM_WORLD, Matrix4x4(), 0);
    set_matrix(XFORM_VIEW, Matrix4x4(), 0);
    set_matrix(XFORM_PROJECTION, create_projection_matrix(PI / 4, 1.333333f, 1, 1000), 0);
}

TEST(RenderStateMath, ProjectionMatrixKeepsItsFourthRow)
{
    const Matrix4x4 m = create_projection_matrix(PI / 4.0f, 1.333333f, 1.0f, 1000.0f);
    // The y scale is cot(PI/8) = 2.4142135. The x scale is the cotangent of half the angle times
    // the aspect ratio, cot(0.5235986) = 1.7320512, and not the y scale divided by the aspect
    // ratio, which would be 1.81.
    EXPECT_NEAR(m[0][0], 1.7320512f, 1e-6f);
    EXPECT_NEAR(m[1][1], 2.4142135f, 1e-6f);
    // With near 1 and far 1000 this is 1000 / 999 = 1.001001, and the element to its right is the
    // same number times minus the near distance.
    EXPECT_NEAR(m[2][2], 1.001001f, 1e-6f);
    EXPECT_NEAR(m[2][3], -1.001001f, 1e-6f);
    // Row, column and value of the twelve elements not checked above, so that all sixteen are
    // covered. They are stored as floats, hence the casts when they are used as indices.
    const float rest[][3] = {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 0, 0}, {1, 2, 0}, {1, 3, 0},
                             {2, 0, 0}, {2, 1, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 1}, {3, 3, 1}};
    for (const auto &e : rest)
        EXPECT_EQ(m[int(e[0])][int(e[1])], e[2]) << e[0] << "," << e[1];

    // The near plane maps to clip z = 0; clip w = eye z + 1.
    const Vector4 p = Vector4(0, 0, 1, 1).transformed(m);
    // For eye z = 1, clip z is 1.001001 * 1 - 1.001001 = 0. The fourth row is 0, 0, 1, 1, which
    // makes w = 1 + 1 = 2 where a usual perspective matrix would give 1.
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    EXPECT_EQ(p.w, 2.0f);
}

TEST_F(RenderState, TextureUnitsAndCombineSetUp)
{
    EXPECT_EQ(get_texture_unit_count(), get_system_capabilities().max_texture_units);
    EXPECT_GE(get_texture_unit_count(), 2);

    Texture a(64, 64), b(64, 64);
    set_texture(1, &a);
    set_texture(0, &b);
    // The active unit is moved in GL directly here and ends on unit 0, where the layer last left
    // it. Ending on unit 1 without telling the layer could send the set_texture(0, nullptr) below
    // to the wrong unit.
    gl_active_texture(GL_TEXTURE1_ARB);
    EXPECT_EQ(GLuint(get_int(GL_TEXTURE_BINDING_2D)), a.tex_id);
    gl_active_texture(GL_TEXTURE0_ARB);
    EXPECT_EQ(GLuint(get_int(GL_TEXTURE_BINDING_2D)), b.tex_id);
    set_texture(0, nullptr);
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0);

    enable_texture_unit(1);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE1_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    gl_active_texture(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // The layer last selected unit 1, but GL was just moved to unit 0. Without this call it could
    // take unit 1 for active and switch off texturing on unit 0 instead.
    invalidate_render_state();
    disable_texture_unit(1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // A third argument replaces source 2; TEXARG_NONE leaves it as it was.
    set_texture_unit_color(1, GL_INTERPOLATE_ARB, GL_TEXTURE, GL_PREVIOUS_ARB, GL_CONSTANT_ARB);
    set_texture_unit_color(1, GL_ADD, GL_TEXTURE, GL_PREVIOUS_ARB, TEXARG_NONE);
    EXPECT_EQ(tex_env(1, GL_TEXTURE_ENV_MODE), GL_COMBINE_ARB);
    EXPECT_EQ(tex_env(1, GL_COMBINE_RGB_ARB), GL_ADD);
    EXPECT_EQ(tex_env(1, GL_SOURCE0_RGB_ARB), GL_TEXTURE);
    EXPECT_EQ(tex_env(1, GL_SOURCE1_RGB_ARB), GL_PREVIOUS_ARB);
    EXPECT_EQ(tex_env(1, GL_SOURCE2_RGB_ARB), GL_CONSTANT_ARB);
    EXPECT_EQ(tex_env(1, GL_COMBINE_ALPHA_ARB), GL_MODULATE);  // alpha untouched
    EXPECT_EQ(tex_env(0, GL_TEXTURE_ENV_MODE), GL_MODULATE);  // other units untouched

    // Source 2 of the alpha half is expected at GL's initial value further down, so no earlier
    // test may have set a third alpha argument on unit 1.
    set_texture_unit_alpha(1, GL_REPLACE, GL_PRIMARY_COLOR_ARB, GL_TEXTURE, TEXARG_NONE);
    EXPECT_EQ(tex_env(1, GL_COMBINE_ALPHA_ARB), GL_REPLACE);
    EXPECT_EQ(tex_env(1, GL_SOURCE0_ALPHA_ARB), GL_PRIMARY_COLOR_ARB);
    EXPECT_EQ(tex_env(1, GL_SOURCE1_ALPHA_ARB), GL_TEXTURE);
    EXPECT_EQ(tex_env(1, GL_SOURCE2_ALPHA_ARB), GL_CONSTANT_ARB);  // GL's initial value
    set_texture_unit_alpha(1, GL_ADD, GL_TEXTURE, GL_TEXTURE, GL_PREVIOUS_ARB);
    EXPECT_EQ(tex_env(1, GL_SOURCE2_ALPHA_ARB), GL_PREVIOUS_ARB);
    EXPECT_EQ(tex_env(1, GL_COMBINE_RGB_ARB), GL_ADD);  // colour untouched
    EXPECT_EQ(tex_env(1, GL_OPERAND0_RGB_ARB), GL_SRC_COLOR);

    set_texture_constant(1, Color(0.5f, 0.25f, 1.0f, 0.75f));
    GLfloat c[4];
    // Reads whichever unit is active in GL, which is unit 1 after the call above.
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.25f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 0.75f);

    // Only units 0..3 and sets 0 and 1 exist for the draw operations.
    set_texture_coord_index(1, 1);
    // A refused call leaves the old value and does not clamp: unit 2 stays on set 0 and is not
    // moved to set 1.
    set_texture_coord_index(2, 2);
    set_texture_coord_index(4, 1);
    set_texture_coord_index(-1, 1);
    EXPECT_EQ(get_texture_coord_index(0), 0);
    EXPECT_EQ(get_texture_coord_index(1), 1);
    EXPECT_EQ(get_texture_coord_index(2), 0);
    EXPECT_EQ(get_texture_coord_index(3), 0);
    set_texture_coord_index(1, 0);
    gl_active_texture(GL_TEXTURE0_ARB);
}

TEST_F(RenderState, FilteringAddressingAndBorderOfTheBoundTexture)
{
    Texture t(64, 64);
    set_texture(0, &t);
    enable_mipmapping();  // already on from the start
    // The type is a plain int so that 7, which is none of the named types, can go through the
    // cast; it is expected to give the trilinear filters. With mipmapping on, each minifying
    // filter is one of the mipmap kinds.
    struct Case {
        int type;
        GLint min, mag;
    } const cases[] = {
        {POINT_SAMPLING, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {BILINEAR_FILTERING, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {TRILINEAR_FILTERING, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {7, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    };
    for (const Case &c : cases) {
        set_texture_filtering(3, TextureFilteringType(c.type));  // the unit number is not used
        GLint min = 0, mag = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        EXPECT_EQ(min, c.min) << c.type;
        EXPECT_EQ(mag, c.mag) << c.type;
    }

    // Filtering, addressing and border colour are properties of the texture bound to the active
    // unit. The texture must therefore be bound first, and the 3, 2 and 1 passed as unit numbers
    // in this test make no difference.
    set_texture_addressing(2, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT);
    GLint s = 0, tt = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &tt);
    EXPECT_EQ(s, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(tt, GL_MIRRORED_REPEAT);

    set_texture_border_color(1, Color(1.0f, 0.5f, 0.0f, 0.25f));
    GLfloat bc[4];
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, bc);
    EXPECT_FLOAT_EQ(bc[0], 1.0f);
    EXPECT_FLOAT_EQ(bc[1], 0.5f);
    EXPECT_FLOAT_EQ(bc[2], 0.0f);
    EXPECT_FLOAT_EQ(bc[3], 0.25f);
}

TEST_F(RenderState, RenderTargetsCopyTheFrameIntoTheirTexture)
{
    Texture a(64, 64), b(128, 64);
    // What the texture holds before any copy, to tell "not copied yet" from "copied" below.
    const std::vector<std::uint32_t> placeholder = texels(a);
    GLint vp[4];

    set_render_target(&a);
    EXPECT_EQ(get_render_target(), &a);
    expect_viewport(0, 0, 64, 64);

    clear(Color(1.0f, 0.0f, 0.0f, 1.0f));
    set_render_target(&a);  // the same target again: no copy
    EXPECT_EQ(texels(a), placeholder);

    // Leaving A for B copies A's region from the lower-left corner of the frame.
    glEnable(GL_SCISSOR_TEST);
    // The scissor box limits the clear to the pixel at (0, 0), leaving the rest red. Texel 0 white
    // and texel 1 red then prove that the copy starts exactly at the lower-left corner and is
    // neither shifted nor flipped.
    glScissor(0, 0, 1, 1);
    clear(Color(1.0f));
    glDisable(GL_SCISSOR_TEST);
    // An unknown capability makes GL record an error. The flag reading clear after the switch
    // means that set_render_target() consumed it, so an error raised before a target switch can no
    // longer be seen after it.
    glEnable(0xDEAD);  // a pending error; the switch reads the flag after its copy
    set_render_target(&b);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    EXPECT_EQ(GLuint(get_int(GL_TEXTURE_BINDING_2D)), a.tex_id);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 128);
    EXPECT_EQ(vp[3], 64);
    std::vector<std::uint32_t> got = texels(a);
    EXPECT_EQ(got[0], WHITE);
    EXPECT_EQ(got[1], RED);
    // The last of the 4096 texels is the corner opposite the white one, so the copy covers the
    // whole 64 x 64 region.
    EXPECT_EQ(got[64 * 64 - 1], RED);

    clear(Color(0.0f, 0.0f, 1.0f, 1.0f));
    set_render_target(nullptr);
    EXPECT_EQ(get_render_target(), nullptr);
    expect_viewport(0, 0, 640, 480);
    got = texels(b);
    EXPECT_EQ(got[0], BLUE);
    EXPECT_EQ(got[128 * 64 - 1], BLUE);
    EXPECT_EQ(texels(a)[1], RED);  // A keeps its copy
}

namespace {

// Buffer names as a driver that hands a freed name straight back gives them out (Mesa 22.3's
// llvmpipe here gives fresh names, so the engine's two entry points are wrapped): deleted names
// are given again, latest first. A name never generated is a legal one to bind in this
// compatibility context, and binding creates its buffer.
PFNGLGENBUFFERSARBPROC driver_gen_buffers = nullptr;
PFNGLDELETEBUFFERSARBPROC driver_delete_buffers = nullptr;
// Used as a stack by the two wrappers below: deletes push at the back and generates take from the
// back.
std::vector<GLuint> freed_names;

// Names are handed out one at a time, since a single request may be met partly from the freed
// names and partly by the driver. APIENTRY keeps the calling convention of the entry point this
// replaces.
void APIENTRY gen_reusing(GLsizei n, GLuint *names)
{
    for (GLsizei i = 0; i < n; ++i) {
        if (freed_names.empty()) {
            driver_gen_buffers(1, &names[i]);
        } else {
            names[i] = freed_names.back();
            freed_names.pop_back();
        }
    }
}

void APIENTRY delete_remembering(GLsizei n, const GLuint *names)
{
    // The driver really deletes the buffers, so GL drops their bindings as it would without the
    // wrapper. Zeros are then left out of the list, because 0 means no buffer and must not be
    // given out as a name.
    driver_delete_buffers(n, names);
    for (GLsizei i = 0; i < n; ++i)
        if (names[i])
            freed_names.push_back(names[i]);
}

// Swaps the engine's two entry points for the wrappers and puts them back on destruction, even
// when a failed assertion leaves the test early. The saved pointers are globals, so only one may
// exist at a time: a second would save the wrappers as the driver's functions, and they would then
// call themselves without end.
struct ReusedBufferNames {
    ReusedBufferNames()
    {
        driver_gen_buffers = gl_gen_buffers;
        driver_delete_buffers = gl_delete_buffers;
        gl_gen_buffers = gen_reusing;
        gl_delete_buffers = delete_remembering;
        freed_names.clear();
    }
    ~ReusedBufferNames()
    {
        gl_gen_buffers = driver_gen_buffers;
        gl_delete_buffers = driver_delete_buffers;
    }
};

}  // namespace

// A deleted buffer's name given to the next new buffer: the layer must not take the new buffer
// for bound (GL unbound the old one when it was deleted), nor keep array pointers into the old.
TEST_F(RenderStateDraws, BufferNameReusedAfterADeleteIsBoundAndReadAgain)
{
    ASSERT_TRUE(gl_gen_buffers && gl_delete_buffers);
    // Declared before the arrays so that it is destroyed after them and their last deletes still
    // go through the wrapper.
    ReusedBufferNames reuse;
    const std::vector<Vertex> red = triangle(Color(1.0f, 0.0f, 0.0f, 1.0f));
    const std::vector<Vertex> green = triangle(Color(0.0f, 1.0f, 0.0f, 1.0f));
    const Index idx[3] = {0, 1, 2};
    GLuint first_name = 0;
    {
        // The order of declaration matters. The vertex array, declared last, is destroyed first:
        // if the index buffer is 1 and the vertex buffer 2, the list becomes 2, 1. The next vertex
        // buffer then takes 1 and the next index buffer takes 2, so the names change places.
        const IndexArray ia(idx, 3, false);
        VertexArray va(false);
        va.set_data(red.data(), 3);
        draw(va, ia);
        ASSERT_EQ(centre(), RED);
        first_name = va.get_buffer_object();
        ASSERT_NE(first_name, 0u);
    }  // the vertex buffer, then the index buffer, deleted while bound
    EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    EXPECT_EQ(get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), 0);

    // The new index buffer gets the old vertex buffer's name, and the other way round.
    clear(Color(0.0f));
    VertexArray again(false);
    again.set_data(green.data(), 3);
    const IndexArray ia_again(idx, 3, false);
    ASSERT_NE(again.get_buffer_object(), 0u);
    // Checks that the names really did change places; without that the rest of the test would
    // prove nothing.
    ASSERT_EQ(ia_again.get_buffer_object(), first_name);
    draw(again, ia_again);
    EXPECT_EQ(centre(), GREEN);
    EXPECT_EQ(GLuint(get_int(GL_ARRAY_BUFFER_BINDING_ARB)), again.get_buffer_object());
    // An array pointer remembers the buffer that was bound when it was set, separately from the
    // current binding. Both are checked, because binding the new buffer alone would leave the
    // pointers referring to the deleted one.
    EXPECT_EQ(GLuint(get_int(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB)), again.get_buffer_object());
    EXPECT_EQ(GLuint(get_int(GL_COLOR_ARRAY_BUFFER_BINDING_ARB)), again.get_buffer_object());
    EXPECT_EQ(GLuint(get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB)), first_name);

    // The same name for the same kind: a vertex buffer drawn, deleted, and its name drawn again.
    {
        // Both earlier names are in use again, so this buffer gets a new one and gives it back at
        // the end of the block. The next array then has the same name and the same offsets, and
        // nothing but the delete itself tells the layer that its pointers are stale. Red over
        // green shows which data was read.
        VertexArray gone(false);
        gone.set_data(green.data(), 3);
        draw(gone);
    }
    VertexArray third(false);
    third.set_data(red.data(), 3);
    clear(Color(0.0f));
    draw(third);
    EXPECT_EQ(centre(), RED);
    EXPECT_EQ(GLuint(get_int(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB)), third.get_buffer_object());
}

// After code drove GL directly and called invalidate_render_state(), the next draw sets up all
// it needs again: arrays, pointers, buffers, matrices, the matrix mode, texture units.
TEST_F(RenderStateDraws, InvalidationMakesTheNextDrawSetEverythingAgain)
{
    const std::vector<Vertex> blue = triangle(Color(0.0f, 0.0f, 1.0f, 1.0f));
    VertexArray va(false);
    va.set_data(blue.data(), 3);
    Matrix4x4 world;
    // A world matrix other than the identity, so that the modelview check at the end cannot pass
    // on a matrix that was merely reset. The halved triangle still covers the centre.
    world.set_scaling(Vector4(0.5f, 0.5f, 1, 1));
    set_matrix(XFORM_WORLD, world);
    enable_texture_unit(1);
    // Replacing with the previous colour makes unit 1 pass the vertex colour on, so the centre
    // stays blue while the unit still has combiner state to lose.
    set_texture_unit_color(1, GL_REPLACE, GL_PREVIOUS_ARB, GL_PREVIOUS_ARB, TEXARG_NONE);
    set_blend_func(GL_ONE, GL_ZERO);
    draw(va);
    ASSERT_EQ(centre(), BLUE);

    // Behind the layer's back, everything a draw relies on.
    const std::vector<Vertex> other = triangle(Color(1.0f, 1.0f, 1.0f, 1.0f));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    gl_bind_buffer(GL_ARRAY_BUFFER_ARB, 0);
    // With no buffer bound, this points the vertex array at client memory, the white triangle. The
    // draw below must bind the buffer and set the pointer again to read the blue one.
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), other.data());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2.0f, 2.0f, 1.0f);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    gl_active_texture(GL_TEXTURE1_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    gl_client_active_texture(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_active_texture(GL_TEXTURE0_ARB);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    invalidate_render_state();

    clear(Color(0.0f));
    // The same values as before the direct GL calls. They reach GL because the layer's memory was
    // dropped; without the invalidation they would look like repeats and be skipped. The arrays,
    // buffers and matrices are left for draw() itself to restore.
    enable_texture_unit(1);
    set_texture_unit_color(1, GL_REPLACE, GL_PREVIOUS_ARB, GL_PREVIOUS_ARB, TEXARG_NONE);
    set_blend_func(GL_ONE, GL_ZERO);
    draw(va);
    EXPECT_EQ(centre(), BLUE);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_EQ(GLuint(get_int(GL_ARRAY_BUFFER_BINDING_ARB)), va.get_buffer_object());
    EXPECT_EQ(GLuint(get_int(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB)), va.get_buffer_object());
    GLvoid *p = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &p);
    EXPECT_EQ(p, nullptr);  // offset 0 into the buffer
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    // The projection was scaled by 2 behind the layer, so reading the identity shows that the draw
    // loaded it again.
    expect_gl_matrix(GL_PROJECTION_MATRIX, Matrix4x4());
    expect_gl_matrix(GL_MODELVIEW_MATRIX, world);
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ZERO);
    gl_client_active_texture(GL_TEXTURE1_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(tex_env(1, GL_TEXTURE_ENV_MODE), GL_COMBINE_ARB);
    gl_active_texture(GL_TEXTURE1_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    gl_active_texture(GL_TEXTURE0_ARB);
    // The reads above moved the active units directly, so the layer has to forget them before it
    // can switch off unit 1.
    invalidate_render_state();
    disable_texture_unit(1);
}

// Every operand of a combiner is compared on its own: a change in any one of them reaches GL,
// on either half.
TEST_F(RenderState, EachCombinerOperandChangeReachesOpenGL)
{
    // Element 0 is the combine operation and 1 to 3 are its sources. Each entry of the second
    // array differs from the one in the same place here, so replacing a single element is a real
    // change.
    const GLenum base[4] = {GL_INTERPOLATE_ARB, GL_TEXTURE, GL_PREVIOUS_ARB, GL_CONSTANT_ARB};
    const GLenum changed[4] = {GL_MODULATE, GL_PRIMARY_COLOR_ARB, GL_CONSTANT_ARB,
                               GL_PRIMARY_COLOR_ARB};
    const GLenum rgb_names[4] = {GL_COMBINE_RGB_ARB, GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB,
                                 GL_SOURCE2_RGB_ARB};
    const GLenum alpha_names[4] = {GL_COMBINE_ALPHA_ARB, GL_SOURCE0_ALPHA_ARB, GL_SOURCE1_ALPHA_ARB,
                                   GL_SOURCE2_ALPHA_ARB};
    for (int half = 0; half < 2; ++half) {
        const auto set = half == 0 ? set_texture_unit_color : set_texture_unit_alpha;
        const GLenum *names = half == 0 ? rgb_names : alpha_names;
        for (int which = 0; which < 4; ++which) {
            SCOPED_TRACE(testing::Message() << (half ? "alpha" : "colour") << " operand " << which);
            GLenum v[4] = {base[0], base[1], base[2], base[3]};
            set(2, v[0], v[1], v[2], v[3]);
            // For which = 2 the layer is sent GL_INTERPOLATE_ARB, GL_TEXTURE, GL_PREVIOUS_ARB,
            // GL_CONSTANT_ARB, then the same with GL_CONSTANT_ARB in third place. If that operand
            // were missing from the comparison, the second call would look like a repeat. Both
            // calls come before the reads because tex_env() wipes the layer's memory.
            v[which] = changed[which];
            set(2, v[0], v[1], v[2], v[3]);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(tex_env(2, names[i]), GLint(v[i])) << "operand " << i;
        }
    }
}

// What the layer remembers, it remembers per unit and per light: the same value for another
// one still reaches GL.
TEST_F(RenderState, SameValueOnAnotherUnitOrLightReachesOpenGL)
{
    Texture t(64, 64);
    // Both units start from no texture, so binding t is a change on each. The second bind directly
    // repeats the first one's value, and a memory shared between units would skip it.
    set_texture(2, nullptr);
    set_texture(3, nullptr);
    set_texture(2, &t);
    set_texture(3, &t);
    gl_active_texture(GL_TEXTURE2_ARB);
    EXPECT_EQ(GLuint(get_int(GL_TEXTURE_BINDING_2D)), t.tex_id);
    gl_active_texture(GL_TEXTURE3_ARB);
    EXPECT_EQ(GLuint(get_int(GL_TEXTURE_BINDING_2D)), t.tex_id);
    invalidate_render_state();

    const Color c(0.25f, 0.5f, 0.75f, 1.0f);
    set_texture_constant(2, c);
    set_texture_constant(3, c);
    for (int u : {2, 3}) {
        gl_active_texture(GL_TEXTURE0_ARB + u);
        GLfloat got[4];
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, got);
        EXPECT_FLOAT_EQ(got[1], 0.5f) << "unit " << u;
    }
    gl_active_texture(GL_TEXTURE0_ARB);
    invalidate_render_state();
    set_texture(2, nullptr);
    set_texture(3, nullptr);

    Matrix4x4 at;
    at.set_translation(Vector3(1, 2, 3));
    const float attenuation[3] = {1.0f, 0.5f, 0.25f};
    // GL transforms a light's position by the modelview matrix current when it is set. With the
    // identity loaded, the position reads back as given, z = 3. The matrix is loaded directly, so
    // the layer must then forget the one it believes is there.
    set_matrix_mode(GL_MODELVIEW);
    glLoadIdentity();
    invalidate_render_state();
    for (int n : {4, 5}) {
        set_light_source(n, at, Color(0.1f, 0.1f, 0.1f, 1), c, Color(0.3f, 0.3f, 0.3f, 1),
                         attenuation);
        GLfloat v[4];
        glGetLightfv(GL_LIGHT0 + n, GL_POSITION, v);
        EXPECT_FLOAT_EQ(v[2], 3.0f) << "light " << n;
        glGetLightfv(GL_LIGHT0 + n, GL_DIFFUSE, v);
        EXPECT_FLOAT_EQ(v[2], 0.75f) << "light " << n;
        // The three attenuation numbers are the constant, linear and quadratic factors in that
        // order, so the linear one is 0.5.
        glGetLightfv(GL_LIGHT0 + n, GL_LINEAR_ATTENUATION, v);
        EXPECT_FLOAT_EQ(v[0], 0.5f) << "light " << n;
    }
}

// A remembered value made of several parts is compared whole: a change in only one part of it
// reaches GL.
TEST_F(RenderState, AChangeInOnePartOfAValueReachesOpenGL)
{
    // The first call sets a known value and the second differs from it in the named part. GL is
    // read only after both, so nothing disturbs what the layer compares against.
    struct Case {
        const char *what;
        void (*first)();
        void (*second)();
        bool (*reached)();
    } const cases[] = {
        {"viewport origin", [] { set_viewport(0, 0, 100, 100); },
         [] { set_viewport(10, 20, 100, 100); },
         [] {
             GLint vp[4];
             glGetIntegerv(GL_VIEWPORT, vp);
             return vp[0] == 10 && vp[1] == 20;
         }},
        {"stencil reference",
         [] {
             set_stencil_reference(3);
             set_stencil_func(GL_EQUAL);
         },
         [] {
             set_stencil_reference(4);
             // The same function as before with a new stored reference: if only the function were
             // compared, GL would keep 3.
             set_stencil_func(GL_EQUAL);
         },
         [] { return get_int(GL_STENCIL_REF) == 4; }},
        {"blend source", [] { set_blend_func(GL_ONE, GL_ONE); },
         [] { set_blend_func(GL_SRC_ALPHA, GL_ONE); },
         [] { return get_int(GL_BLEND_SRC) == GL_SRC_ALPHA; }},
        {"blend destination", [] { set_blend_func(GL_ONE, GL_ONE); },
         [] { set_blend_func(GL_ONE, GL_ZERO); }, [] { return get_int(GL_BLEND_DST) == GL_ZERO; }},
        {"one colour channel", [] { set_color_write(true, true, true, true); },
         [] { set_color_write(true, true, true, false); },
         [] {
             GLboolean m[4];
             glGetBooleanv(GL_COLOR_WRITEMASK, m);
             return m[3] == GL_FALSE && m[2] == GL_TRUE;
         }},
        {"stencil depth-fail operation", [] { set_stencil_op(GL_KEEP, GL_KEEP, GL_KEEP); },
         [] { set_stencil_op(GL_KEEP, GL_INCR, GL_KEEP); },
         [] { return get_int(GL_STENCIL_PASS_DEPTH_FAIL) == GL_INCR; }},
        {"ambient blue", [] { set_ambient_light(Color(0.5f, 0.5f, 0.5f, 1.0f)); },
         [] { set_ambient_light(Color(0.5f, 0.5f, 0.25f, 1.0f)); },
         [] {
             GLfloat a[4];
             glGetFloatv(GL_LIGHT_MODEL_AMBIENT, a);
             return a[2] == 0.25f;
         }},
    };
    for (const Case &c : cases) {
        c.first();
        c.second();
        EXPECT_TRUE(c.reached()) << c.what;
    }
    set_viewport(0, 0, 640, 480);
    // The reference is only stored by this call, so it has to come before set_stencil_func(),
    // which sends it.
    set_stencil_reference(0);
    set_stencil_func(GL_ALWAYS);
    set_stencil_op(GL_KEEP, GL_KEEP, GL_KEEP);
    set_color_write(true, true, true, true);
    set_ambient_light(Color(0));
}

// A new view with the same world gives a new modelview; units reading the same coordinate set
// of a new array each point at it.
TEST_F(RenderStateDraws, EachDrawLoadsItsOwnModelviewAndPointers)
{
    const std::vector<Vertex> tri = triangle(Color(1.0f, 0.0f, 0.0f, 1.0f));
    VertexArray a, b;
    a.set_data(tri.data(), 3);
    b.set_data(tri.data(), 3);
    Matrix4x4 view;
    view.set_translation(Vector3(0.25f, 0, 0));
    set_matrix(XFORM_VIEW, view);
    enable_texture_unit(0);
    enable_texture_unit(1);
    draw(a);
    // Only the view changes between the two draws. A layer that watched the world matrix alone
    // would keep the modelview of the first draw.
    view.set_translation(Vector3(-0.25f, 0.5f, 0));
    set_matrix(XFORM_VIEW, view);
    draw(b);
    expect_gl_matrix(GL_MODELVIEW_MATRIX, view);
    for (int u = 0; u < 2; ++u) {
        gl_client_active_texture(GL_TEXTURE0_ARB + u);
        GLvoid *p = nullptr;
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &p);
        // The first coordinate set starts 40 bytes into a vertex: 12 for the position, 12 for the
        // normal and 16 for the colour. Both units use set 0, so a pointer remembered once for the
        // two of them would leave unit 1 reading the first array.
        EXPECT_EQ(p, reinterpret_cast<const char *>(b.get_data()) + 40) << "unit " << u;
    }
    // The loop moved the client texture unit directly in GL, which the layer has to be told before
    // it is used again.
    invalidate_render_state();
    disable_texture_unit(0);
    disable_texture_unit(1);
}
