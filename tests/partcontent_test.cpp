// How a part takes its content: each kind of piece, there or missing, gives what the part owns
// or borrows and prints exactly the part's own line (after the loaders' messages) when missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "orvalis/aseimport.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/textures.h"
#include "partcontent.h"
#include "support/glcontext.h"
#include "support/partclock.h"

namespace fs = std::filesystem;

namespace {

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs in the generated show folder with the models' load path set as the parts set it.
class PartContentTest : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        old_dir = fs::current_path();
        fs::current_path(partclock::show_dir());
        set_load_path("data/", PATH_MODELS);
    }
    void TearDown() override { fs::current_path(old_dir); }

    fs::path old_dir;
};

const std::string LINE = "the part's own line";

TEST_F(PartContentTest, AseObjectThereOrMissing)
{
    struct Case {
        const char *name, *file;
        bool there;
    } cases[] = {
        {"SphereLow", "spheres.ase", true},
        {"NoSuchObject", "spheres.ase", false},
        {"SphereLow", "no-such-file.ase", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.file);
        StderrCapture err;
        std::unique_ptr<SceneObject> object = partcontent::ase_object(c.name, c.file, LINE);
        const std::string text = err.finish();
        EXPECT_EQ(object != nullptr, c.there);
        if (c.there)
            EXPECT_EQ(text, "");
        else
            EXPECT_TRUE(ends_with(text, LINE + "\n")) << text;
    }
}

TEST_F(PartContentTest, SceneThereOrMissing)
{
    {
        StderrCapture err;
        std::unique_ptr<Scene> scene = partcontent::scene("data/statues.3ds", LINE);
        EXPECT_EQ(err.finish().find(LINE), std::string::npos);
        ASSERT_NE(scene, nullptr);
        EXPECT_NE(scene->get_object("tknot1"), nullptr);
    }
    StderrCapture err;
    std::unique_ptr<Scene> scene = partcontent::scene("data/no-such-scene.3ds", LINE);
    const std::string text = err.finish();
    EXPECT_EQ(scene, nullptr);
    // The loader names the file first; the part's line ends the report.
    EXPECT_NE(text.find("data/no-such-scene.3ds"), std::string::npos) << text;
    EXPECT_TRUE(ends_with(text, LINE + "\n")) << text;
}

TEST_F(PartContentTest, TexturesAreTheManagers)
{
    StderrCapture quiet;
    Texture *fur = partcontent::texture("data/fur.png", LINE);
    EXPECT_EQ(partcontent::texture("data/fur.png"), fur);
    EXPECT_EQ(partcontent::optional_texture("data/fur.png"), fur);
    EXPECT_EQ(quiet.finish(), "");
    ASSERT_NE(fur, nullptr);
    EXPECT_EQ(get_texture("data/fur.png"), fur);

    StderrCapture reported;
    EXPECT_EQ(partcontent::texture("data/no-such-picture.png", LINE), nullptr);
    const std::string text = reported.finish();
    EXPECT_TRUE(ends_with(text, "\n" + LINE + "\n")) << text;

    // Without a line of its own the reader's message is all; an optional picture says nothing.
    StderrCapture reader;
    EXPECT_EQ(partcontent::texture("data/no-such-picture-either.png"), nullptr);
    const std::string read = reader.finish();
    EXPECT_NE(read.find("no-such-picture-either.png"), std::string::npos);
    EXPECT_EQ(read.find(LINE), std::string::npos);

    StderrCapture optional;
    EXPECT_EQ(partcontent::optional_texture("data/no-such-surround.png"), nullptr);
    EXPECT_EQ(optional.finish(), "");
}

}  // namespace
