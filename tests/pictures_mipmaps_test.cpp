// Mipmap levels made on the CPU against the driver's own GL_GENERATE_MIPMAP: the same bytes for
// every power-of-two shape, and textures from files carrying the driver's levels whichever side
// made them (prefetched, read on the GL thread, odd sides left to the driver).
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "orvalis/mipmaps.h"
#include "orvalis/prefetch.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

// Every test of this program runs with "mipmaps = true".
class Mipmaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        GraphicsInitParameters gip = glcontext::window_parameters();
        gip.mipmaps = true;
        ASSERT_EQ(glcontext::ensure(gip), "") << "no GL context; run under scripts/xrun";
    }
};

std::vector<uint8_t> noise_bytes(std::size_t count)
{
    std::mt19937 random(7);
    std::vector<uint8_t> v(count);
    for (uint8_t &b : v)
        b = uint8_t(random());
    return v;
}

std::vector<uint32_t> noise(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> v(count);
    for (uint32_t &p : v)
        p = random();
    return v;
}

// Every level below 0 of the bound texture, as 0xAARRGGBB pixels, down to its last.
std::vector<std::vector<uint32_t>> bound_levels()
{
    std::vector<std::vector<uint32_t>> levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int level = 1;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0 || h == 0)
            return levels;
        levels.emplace_back(std::size_t(w) * h);
        glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, levels.back().data());
        if (w == 1 && h == 1)
            return levels;
    }
}

// The levels the driver makes itself from `pixels`.
std::vector<std::vector<uint32_t>> driver_levels(const std::vector<uint32_t> &pixels,
                                                 unsigned width, unsigned height)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 pixels.data());
    std::vector<std::vector<uint32_t>> levels = bound_levels();
    glDeleteTextures(1, &name);
    return levels;
}

std::vector<std::vector<uint32_t>> texture_levels(const Texture &t)
{
    glBindTexture(GL_TEXTURE_2D, t.tex_id);
    return bound_levels();
}

TEST_F(Mipmaps, CpuLevelsAreTheDriversOwnForEveryPowerOfTwoShape)
{
    const struct {
        unsigned w, h;
    } shapes[] = {{64, 64}, {256, 4}, {4, 256}, {1, 8}, {8, 1}, {2, 2}, {1, 1}, {512, 128}};
    unsigned seed = 1;
    for (const auto &s : shapes) {
        const std::vector<uint32_t> pixels = noise(std::size_t(s.w) * s.h, seed++);
        const std::vector<std::vector<uint32_t>> want = driver_levels(pixels, s.w, s.h);
        const std::vector<PixelBuffer> made = mipmap_levels(pixels.data(), s.w, s.h);
        ASSERT_EQ(made.size(), want.size()) << s.w << "x" << s.h;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const std::vector<uint32_t> level(made[i].get(), made[i].get() + want[i].size());
            EXPECT_EQ(level, want[i]) << s.w << "x" << s.h << " level " << i + 1;
        }
    }
    // Odd sides are the driver's to halve.
    const std::vector<uint32_t> odd = noise(6 * 4, 99);
    EXPECT_TRUE(mipmap_levels(odd.data(), 6, 4).empty());
    EXPECT_TRUE(mipmap_levels(odd.data(), 3, 1).empty());
    EXPECT_TRUE(mipmap_levels(nullptr, 4, 4).empty());
}

TEST_F(Mipmaps, TexturesFromFilesCarryTheDriversLevelsAndFollowLevelZero)
{
    // Bytes R, G, B, A in the files; the texture holds 0xAARRGGBB.
    const struct {
        const char *path;
        unsigned w, h;
        bool prefetched;
    } files[] = {{"ahead.png", 32, 16, true},
                 {"read.png", 16, 32, false},
                 {"odd.png", 5, 3, true},
                 {"odd_read.png", 3, 6, false}};
    std::vector<std::string> ahead;
    for (const auto &f : files)
        if (f.prefetched)
            ahead.push_back(f.path);
    std::vector<std::vector<uint32_t>> pictures;
    unsigned seed = 10;
    for (const auto &f : files) {
        const std::vector<uint32_t> argb = noise(std::size_t(f.w) * f.h, seed++);
        std::vector<uint8_t> rgba;
        for (uint32_t p : argb)
            rgba.insert(rgba.end(),
                        {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
        ASSERT_TRUE(pngfixture::write_rgba(f.path, f.w, f.h, rgba));
        pictures.push_back(argb);
    }

    prefetch_pictures(ahead, true);
    for (std::size_t i = 0; i < std::size(files); ++i) {
        Texture *t = get_texture(files[i].path);
        ASSERT_NE(t, nullptr) << files[i].path;
        EXPECT_EQ(texture_levels(*t), driver_levels(pictures[i], files[i].w, files[i].h))
            << files[i].path;
        glBindTexture(GL_TEXTURE_2D, t->tex_id);
        GLint min_filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
        EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_NEAREST) << files[i].path;
    }
    end_prefetch();

    // A later change of level 0 remakes the levels, as when the driver made them at the load.
    Texture *t = get_texture("ahead.png");
    t->lock();
    ASSERT_TRUE(t->pixels);
    for (std::size_t i = 0; i < std::size_t(t->width) * t->height; ++i)
        t->pixels[i] = 0xff204060u;
    t->unlock();
    const std::vector<std::vector<uint32_t>> after = texture_levels(*t);
    ASSERT_FALSE(after.empty());
    for (uint32_t p : after.back())
        EXPECT_EQ(p, 0xff604020u);  // lock/unlock hand GL R, G, B, A bytes
}

// Level 1's width and the minification filter of a texture.
std::pair<GLint, GLint> level1_and_filter(const Texture &t)
{
    glBindTexture(GL_TEXTURE_2D, t.tex_id);
    GLint width = 0, filter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return {width, filter};
}

TEST_F(Mipmaps, APictureSetWithoutLevelsGetsNoneAlsoWhenTheLevelsAreSwitchedOnAgain)
{
    for (const char *path : {"plain.png", "levelled.png"})
        ASSERT_TRUE(pngfixture::write_rgba(path, 32, 32, noise_bytes(32 * 32 * 4)));
    set_picture_without_levels("plain.png");
    const Texture *plain = get_texture("plain.png");
    const Texture *levelled = get_texture("levelled.png");
    ASSERT_TRUE(plain && levelled);
    const std::pair<GLint, GLint> none{0, GL_LINEAR}, levels{16, GL_LINEAR_MIPMAP_NEAREST};
    EXPECT_EQ(level1_and_filter(*plain), none);
    EXPECT_EQ(level1_and_filter(*levelled), levels);
    set_picture_mipmaps(true, nullptr);  // every picture read again and given its levels
    EXPECT_EQ(level1_and_filter(*plain), none);
    EXPECT_EQ(level1_and_filter(*levelled), levels);
}

}  // namespace
