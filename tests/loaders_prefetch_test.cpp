// Pictures decoded ahead on worker threads: get_texture gives the same texture as reading the
// file itself, and what the reader says about a file is said when the file is asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orvalis/prefetch.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

class Prefetch : public GLContextTest {};

// Level 0 as read back by the texture (bytes R, G, B, A).
std::vector<std::uint32_t> texels(Texture &t)
{
    t.lock();
    std::vector<std::uint32_t> out(t.pixels.get(),
                                   t.pixels.get() + std::size_t(t.width) * t.height);
    t.unlock();
    return out;
}

TEST_F(Prefetch, TakenPicturesMatchTheFileAndFailuresAreLeftToTheManager)
{
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0,  0,  255, 255,
                                            9,   8, 7, 6,   1, 2,   3, 4,   50, 60, 70,  80};
    ASSERT_TRUE(pngfixture::write_rgba("prefetched.png", 3, 2, rgba));
    ASSERT_TRUE(pngfixture::write_rgba("read.png", 3, 2, rgba));
    ASSERT_TRUE(pngfixture::write_bytes("broken.png", "\x89PNG not really"));

    StderrCapture all_err;
    prefetch_pictures({"prefetched.png", "broken.png", "never_asked.png"});
    Texture *ahead = get_texture("prefetched.png");
    StderrCapture err;
    Texture *broken = get_texture("broken.png");
    const std::string why = err.finish();
    end_prefetch();
    const std::string all = all_err.finish();
    EXPECT_EQ(all.find("never_asked.png"), std::string::npos) << all;
    Texture *read = get_texture("read.png");  // no prefetch running: straight from the file
    ASSERT_TRUE(pngfixture::write_bytes("broken_too.png", "\x89PNG not really"));
    StderrCapture direct_err;
    get_texture("broken_too.png");
    const std::string direct_why = direct_err.finish();

    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ahead->width, 3u);
    EXPECT_EQ(ahead->height, 2u);
    EXPECT_EQ(texels(*ahead), texels(*read));
    EXPECT_EQ(broken, nullptr);
    // What reading the file says is said at the request, as without the prefetch, and nothing
    // is said of the file nobody asked for.
    EXPECT_NE(why.find("broken.png"), std::string::npos) << why;
    EXPECT_EQ(why.size() + 4, direct_why.size()) << why << " / " << direct_why;  // "_too"
}

TEST(PictureFiles, ListsThePngFilesUnderAFolderSorted)
{
    std::filesystem::create_directories("pics/sub");
    ASSERT_TRUE(pngfixture::write_bytes("pics/b.png", "x"));
    ASSERT_TRUE(pngfixture::write_bytes("pics/sub/a.png", "x"));
    ASSERT_TRUE(pngfixture::write_bytes("pics/notes.txt", "x"));
    EXPECT_EQ(picture_files("pics"), (std::vector<std::string>{"pics/b.png", "pics/sub/a.png"}));
    EXPECT_TRUE(picture_files("no_such_folder").empty());
}

}  // namespace
