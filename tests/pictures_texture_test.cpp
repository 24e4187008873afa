// Textures against the real context (placeholder stripes, uploads, lock/unlock, frames) and the
// texture manager (hash, lookups, loading a file once).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <GL/gl.h>
#include <png.h>
#include <sys/stat.h>

#include "orvalis/textures.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

// Level 0 of a texture as 32-bit values read in `format` (GL_RGBA or GL_BGRA bytes).
std::vector<uint32_t> read_level0(unsigned int tex_id, GLenum format)
{
    glBindTexture(GL_TEXTURE_2D, tex_id);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint32_t> texels(size_t(w) * h);
    if (!texels.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

GLint tex_parameter(unsigned int tex_id, GLenum what)
{
    glBindTexture(GL_TEXTURE_2D, tex_id);
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &v);
    return v;
}

using PicturesTexture = GLContextTest;

TEST_F(PicturesTexture, SizedTextureHoldsEightStripesBlackFirst)
{
    Texture tex(128, 128);
    ASSERT_EQ(tex.frame_tex_id.size(), 1u);
    EXPECT_NE(tex.tex_id, 0u);
    EXPECT_EQ(tex.tex_id, tex.frame_tex_id[0]);
    EXPECT_EQ(tex.get_active_frame(), 0u);
    EXPECT_EQ(tex.width, 128u);
    EXPECT_EQ(tex.height, 128u);
    EXPECT_EQ(tex.pixels, nullptr);
    EXPECT_EQ(tex_parameter(tex.tex_id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(tex_parameter(tex.tex_id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(tex_parameter(tex.tex_id, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(tex_parameter(tex.tex_id, GL_TEXTURE_WRAP_T), GL_REPEAT);

    // Read as BGRA the texels are the placeholder's own 0xAARRGGBB values.
    const std::vector<uint32_t> texels = read_level0(tex.tex_id, GL_BGRA);
    ASSERT_EQ(texels.size(), 128u * 128u);
    for (unsigned row = 0; row < 128; ++row) {
        const uint32_t want = (row / 16) % 2 ? 0x00FF0000u : 0u;
        EXPECT_EQ(texels[row * 128], want) << "row " << row;
        EXPECT_EQ(texels[row * 128 + 127], want) << "row " << row;
    }
}

TEST_F(PicturesTexture, PlaceholderIsRebuiltOnlyForAnotherSize)
{
    const unsigned long before = placeholder_builds();
    Texture a(96, 64), b(96, 64), c(96, 64), d(96, 64);
    EXPECT_EQ(placeholder_builds(), before + 1);
    Texture e(64, 96);
    EXPECT_EQ(placeholder_builds(), before + 2);
    EXPECT_EQ(placeholder_image(64, 96).height, 96u);
    EXPECT_EQ(placeholder_builds(), before + 2);

    // Below eight rows every row is its own band: still alternating, black first.
    const Image &tiny = placeholder_image(2, 3);
    ASSERT_NE(tiny.pixels, nullptr);
    EXPECT_EQ(tiny.pitch, 8u);
    EXPECT_EQ(tiny.pixels[0], 0u);
    EXPECT_EQ(tiny.pixels[2], 0x00FF0000u);
    EXPECT_EQ(tiny.pixels[4], 0u);

    Texture unsized;
    EXPECT_TRUE(unsized.frame_tex_id.empty());
    EXPECT_EQ(unsized.tex_id, 0u);
}

TEST_F(PicturesTexture, SetPixelsUploadsTheImageAsItIs)
{
    Image picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels.reset(alloc_image(6));
    const uint32_t values[6] = {0xFF102030u, 0x80405060u, 0x00708090u,
                                0xFFFFFFFFu, 0x01020304u, 0xFEDCBA98u};
    for (int i = 0; i < 6; ++i)
        picture.pixels[i] = values[i];

    Texture tex;
    tex.set_pixels(picture);  // makes the first frame itself
    ASSERT_EQ(tex.frame_tex_id.size(), 1u);
    EXPECT_EQ(tex.width, 3u);
    EXPECT_EQ(tex.height, 2u);
    const std::vector<uint32_t> texels = read_level0(tex.tex_id, GL_BGRA);
    ASSERT_EQ(texels.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(texels[i], values[i]) << "texel " << i;
}

TEST_F(PicturesTexture, LockGivesRgbaBytesAndUnlockUploadsThem)
{
    Texture tex(64, 64);
    tex.lock();
    ASSERT_NE(tex.pixels, nullptr);
    // Stripe 1 (rows 8..15) is red with alpha 0: bytes FF 00 00 00 while locked.
    EXPECT_EQ(tex.pixels[0], 0u);
    EXPECT_EQ(tex.pixels[8 * 64], 0x000000FFu);
    tex.pixels[5 * 64 + 7] = 0xFF0000FFu;  // bytes FF 00 00 FF: opaque red
    tex.unlock();
    EXPECT_EQ(tex.pixels, nullptr);

    const std::vector<uint32_t> bgra = read_level0(tex.tex_id, GL_BGRA);
    ASSERT_EQ(bgra.size(), 64u * 64u);
    EXPECT_EQ(bgra[5 * 64 + 7], 0xFFFF0000u);  // 0xAARRGGBB
    EXPECT_EQ(bgra[8 * 64], 0x00FF0000u);  // the rest as it was
    EXPECT_EQ(bgra[0], 0u);

    // Unlocking again without a lock leaves the texture alone.
    tex.unlock();
    EXPECT_EQ(read_level0(tex.tex_id, GL_BGRA)[5 * 64 + 7], 0xFFFF0000u);

    // A texture without a frame locks to a zeroed buffer of its size, nothing read.
    Texture empty;
    empty.lock();
    EXPECT_NE(empty.pixels, nullptr);
    empty.unlock();
}

TEST_F(PicturesTexture, FramesAreAddedInOrderAndChosenByIndex)
{
    Texture tex(64, 64);
    const unsigned int first = tex.tex_id;
    tex.add_frame(placeholder_image(64, 64));
    ASSERT_EQ(tex.frame_tex_id.size(), 2u);
    const unsigned int second = tex.tex_id;
    EXPECT_NE(second, first);
    EXPECT_EQ(tex.frame_tex_id[0], first);
    EXPECT_EQ(tex.frame_tex_id[1], second);
    EXPECT_EQ(tex.get_active_frame(), 0u);  // add_frame leaves the active frame alone

    tex.set_active_frame(1);
    EXPECT_EQ(tex.get_active_frame(), 1u);
    EXPECT_EQ(tex.tex_id, second);
    tex.set_active_frame(0);
    EXPECT_EQ(tex.tex_id, first);
#ifdef NDEBUG
    // Without asserts an index past the frames changes nothing.
    tex.set_active_frame(2);
    EXPECT_EQ(tex.get_active_frame(), 0u);
    EXPECT_EQ(tex.tex_id, first);
#else
    EXPECT_DEATH(tex.set_active_frame(2), "frame < frame_tex_id.size\\(\\)");
#endif
}

TEST(PicturesTextureManager, NameHash)
{
    struct Case {
        std::string name;
        unsigned int bucket;
    };
    const Case cases[] = {
        {"", 0},
        {"A", 65},
        {"AB", 62},
        {"\xff", 67},  // a byte above 0x7F counts as negative: (0 - 1) mod 2^32 mod 101
        {"data/loading.png", 50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(texture_name_hash(c.name), c.bucket) << "'" << c.name << "'";
}

TEST(PicturesTextureManager, LookupIsExactAndFirstEntryWins)
{
    // The manager keeps its entries for the whole run, so the textures must outlive the test.
    static Texture first, second, other;
    add_texture(&first, "manager/dup");
    add_texture(&second, "manager/dup");
    add_texture(&other, "manager/Other");
    EXPECT_EQ(find_texture("manager/dup"), &first);
    EXPECT_EQ(find_texture("manager/Other"), &other);
    EXPECT_EQ(find_texture("manager/other"), nullptr);
    EXPECT_EQ(find_texture("manager/dup "), nullptr);

    // Unnamed entries never shadow a named one, nor each other's absence.
    static Texture unnamed1, unnamed2;
    add_texture(&unnamed1);
    add_texture(&unnamed2);
    EXPECT_EQ(find_texture("manager/dup"), &first);
    EXPECT_EQ(find_texture(""), nullptr);
}

TEST_F(PicturesTexture, GetTextureReadsAFileOnce)
{
    mkdir("data", 0755);
    const std::vector<uint8_t> rgba = {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4};
    ASSERT_TRUE(pngfixture::write_rgba("data/once.png", 2, 1, rgba));

    StderrCapture err;
    Texture *tex = get_texture("data/once.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 2u);
    EXPECT_EQ(tex->height, 1u);
    EXPECT_EQ(tex->pixels, nullptr);
    EXPECT_EQ(read_level0(tex->tex_id, GL_BGRA)[0], 0x40102030u);

    // With the file gone, the same path still yields the same texture: no second read.
    ASSERT_EQ(std::remove("data/once.png"), 0);
    EXPECT_EQ(get_texture("data/once.png"), tex);
    EXPECT_EQ(find_texture("data/once.png"), tex);
    EXPECT_EQ(err.finish(), "");
}

TEST_F(PicturesTexture, EveryPathStringIsItsOwnName)
{
    mkdir("data", 0755);
    ASSERT_TRUE(pngfixture::write_rgb("data/twice.png", 1, 1, {1, 2, 3}));
    Texture *plain = get_texture("data/twice.png");
    Texture *doubled = get_texture("data//twice.png");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(doubled, nullptr);
    EXPECT_NE(plain, doubled);
    EXPECT_EQ(get_texture("data/twice.png"), plain);
    EXPECT_EQ(get_texture("data//twice.png"), doubled);
}

TEST_F(PicturesTexture, MissingPictureIsReportedOnceAndLoadsWhenItAppears)
{
    std::remove("data/absent.png");
    std::remove("data/later.png");
    const std::string message = "Image loading error: could not open file data/absent.png\n";
    for (int i = 0; i < 3; ++i) {
        StderrCapture err;
        EXPECT_EQ(get_texture("data/absent.png"), nullptr);
        EXPECT_EQ(err.finish(), i == 0 ? message : "") << "request " << i;
    }
    EXPECT_EQ(find_texture("data/absent.png"), nullptr);
    mkdir("data", 0755);
    ASSERT_TRUE(pngfixture::write_rgb("data/absent.png", 1, 1, {5, 6, 7}));
    EXPECT_NE(get_texture("data/absent.png"), nullptr);

    // A picture the reader refuses is not entered either, and appears once it is fixed.
    ASSERT_TRUE(pngfixture::write_png("data/later.png", 1, 1, PNG_COLOR_TYPE_GRAY, 1, {0x80}));
    EXPECT_EQ(get_texture("data/later.png"), nullptr);
    ASSERT_TRUE(pngfixture::write_rgb("data/later.png", 1, 1, {7, 7, 7}));
    EXPECT_NE(get_texture("data/later.png"), nullptr);
}

// A part asks for its picture every frame: a damaged one is read and reported once, and read
// again only when the file changes, here to a repaired copy of the very same size.
TEST_F(PicturesTexture, DamagedPictureIsReadAgainOnlyOnceTheFileChanges)
{
    mkdir("data", 0755);
    ASSERT_TRUE(
        pngfixture::write_rgb("data/good.png", 16, 16, std::vector<uint8_t>(16 * 16 * 3, 9)));
    const std::string good = pngfixture::read_bytes("data/good.png");
    std::string damaged = good;
    damaged[good.size() / 2] ^= 0x5A;
    ASSERT_TRUE(pngfixture::write_bytes("data/broken.png", damaged));

    for (int i = 0; i < 3; ++i) {
        StderrCapture err;
        EXPECT_EQ(get_texture("data/broken.png"), nullptr);
        std::string text = err.finish();
        if (i == 0) {
            EXPECT_EQ(text.rfind("Image loading error: data/broken.png: ", 0), 0u) << text;
            EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
        } else {
            EXPECT_EQ(text, "") << "request " << i << " read the file again";
        }
    }
    // File times move in steps of the kernel's clock tick; let one pass so the rewrite shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(pngfixture::write_bytes("data/broken.png", good));
    Texture *repaired = get_texture("data/broken.png");
    ASSERT_NE(repaired, nullptr);
    EXPECT_EQ(repaired->width, 16u);
}

}  // namespace
