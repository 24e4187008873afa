// Mipmaps on a driver without GL_SGIS_generate_mipmap (Mesa told to hide it): pictures whose
// sides halve exactly carry the CPU's levels, which follow every new level 0; the others keep a
// filter that needs no levels, so they are sampled rather than left incomplete (black).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "orvalis/mipmaps.h"
#include "orvalis/prefetch.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

class MipmapsWithoutDriverLevels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read by Mesa when the context is made: the first test's SetUp, before ensure().
        setenv("MESA_EXTENSION_OVERRIDE", "-GL_SGIS_generate_mipmap", 1);
        GraphicsInitParameters gip = glcontext::window_parameters();
        gip.mipmaps = true;
        ASSERT_EQ(glcontext::ensure(gip), "") << "no GL context; run under scripts/xrun";
        ASSERT_FALSE(get_system_capabilities().gen_mipmaps)
            << "the driver still names GL_SGIS_generate_mipmap";
    }
};

GLint min_filter_of(const Texture &t)
{
    glBindTexture(GL_TEXTURE_2D, t.tex_id);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    invalidate_render_state();
    return filter;
}

// The last level (1 x 1) of the bound texture as 0xAARRGGBB, 0 when it has no such level.
uint32_t last_level_pixel(const Texture &t)
{
    glBindTexture(GL_TEXTURE_2D, t.tex_id);
    uint32_t pixel = 0;
    for (int level = 1;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0 || h == 0)
            break;
        if (w == 1 && h == 1) {
            glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
            break;
        }
    }
    invalidate_render_state();
    return pixel;
}

// The centre pixel of the screen after drawing `t` over a 16 x 16 square there, far minified.
uint32_t drawn_minified(const Texture &t)
{
    set_lighting(false);
    set_zbuffering(false);
    set_backface_culling(false);
    set_alpha_blending(false);
    clear(Color(0.0f));
    glViewport(312, 232, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.tex_id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glFinish();
    uint32_t pixel = 0;
    glReadPixels(320, 240, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
    glViewport(0, 0, 640, 480);
    invalidate_render_state();
    return pixel;
}

TEST_F(MipmapsWithoutDriverLevels, PicturesGetTheCpusLevelsOrAFilterThatNeedsNone)
{
    // One opaque grey per file: every level of it is the same grey.
    const struct {
        const char *path;
        unsigned w, h;
        bool prefetched;
        uint8_t grey;
        bool levels;  // whether the texture minifies through levels
    } files[] = {{"halves.png", 64, 32, true, 0x40, true},
                 {"halves_read.png", 32, 128, false, 0x50, true},
                 {"odd.png", 96, 60, true, 0x60, false},
                 {"odd_read.png", 30, 70, false, 0x70, false}};
    std::vector<std::string> ahead;
    for (const auto &f : files) {
        std::vector<uint8_t> rgba;
        for (std::size_t i = 0; i < std::size_t(f.w) * f.h; ++i)
            rgba.insert(rgba.end(), {f.grey, f.grey, f.grey, 0xff});
        ASSERT_TRUE(pngfixture::write_rgba(f.path, f.w, f.h, rgba));
        if (f.prefetched)
            ahead.push_back(f.path);
    }
    prefetch_pictures(ahead, true);
    for (const auto &f : files) {
        Texture *t = get_texture(f.path);
        ASSERT_NE(t, nullptr) << f.path;
        const uint32_t grey = 0xff000000u | f.grey * 0x010101u;
        EXPECT_EQ(min_filter_of(*t), f.levels ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR) << f.path;
        EXPECT_EQ(last_level_pixel(*t), f.levels ? grey : 0u) << f.path;
        EXPECT_EQ(drawn_minified(*t), grey) << f.path << ": not sampled";
    }
    end_prefetch();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // A new level 0 brings new levels along, as the driver's generation would have.
    Texture *t = get_texture("halves.png");
    t->lock();
    ASSERT_TRUE(t->pixels);
    for (std::size_t i = 0; i < std::size_t(t->width) * t->height; ++i)
        t->pixels[i] = 0xff204060u;
    t->unlock();
    EXPECT_EQ(last_level_pixel(*t), 0xff604020u);  // lock/unlock hand GL R, G, B, A bytes
    EXPECT_EQ(drawn_minified(*t), 0xff604020u);
}

}  // namespace
