// The start, hairy, picture and volumetric spheres parts with content missing: each reports
// what stopped it, exactly, and then draws nothing of what is not there. Its own program, so no
// picture is already in the texture manager when a folder lacks it.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/timer.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "part_hairy.h"
#include "part_pic.h"
#include "part_start.h"
#include "part_volsph.h"
#include "support/glcontext.h"
#include "support/partclock.h"

namespace fs = std::filesystem;

namespace {

// The loaders name the file they could not read; the part's own line comes last.
bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The frame buffer's mean of all channels, after the GL commands so far.
double mean_frame_value()
{
    const int w = 640, h = 480;
    std::string buffer(std::size_t(w) * h * 3, '\0');
    glcontext::finish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, &buffer[0]);
    double sum = 0.0;
    for (unsigned char c : buffer)
        sum += c;
    return sum / double(buffer.size());
}

// Clears to mid grey, draws `part` at each of the times, and tells whether the frame buffer
// is still plain grey.
bool draws_nothing(dsys::Part &part, std::initializer_list<unsigned long> times)
{
    faketick::now = 1000;
    part.start();
    for (unsigned long T : times) {
        clear(Color(0.5f));
        clear_zbuffer_stencil(1.0f, 0);
        faketick::now = 1000 + std::uint32_t(T);
        part.update();
        const double mean = mean_frame_value();
        if (mean < 126.0 || mean > 129.0)
            return false;
    }
    return true;
}

class MissingContentTest : public PartClockTest {
protected:
    // A fresh folder under the working folder holding the named show files (linked) and
    // nothing else; it becomes the current folder.
    void enter_folder(const std::string &name, std::initializer_list<const char *> files)
    {
        fs::path dir = old_dir / name;
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        for (const char *f : files) {
            fs::create_directories((dir / f).parent_path());
            fs::create_symlink(fs::path(partclock::show_dir()) / f, dir / f);
        }
        fs::current_path(dir);
    }
};

TEST_F(MissingContentTest, StartWithoutItsObjects)
{
    enter_folder("no_brakmoor", {});
    StderrCapture err;
    PartStart part;
    EXPECT_TRUE(
        ends_with(err.finish(), "failed to load object \"brakmoor\" from \"brakmoor.ase\"\n"));
    EXPECT_STREQ(part.get_name(), "part_start");
    EXPECT_FALSE(part.complete());
    EXPECT_EQ(part.get_floor(), nullptr);
    EXPECT_TRUE(draws_nothing(part, {0, 3000, 9000, 12000, 19000}));
}

TEST_F(MissingContentTest, HairyWithoutItsSphere)
{
    enter_folder("no_spheres_hairy", {});
    StderrCapture err;
    PartHairy part;
    EXPECT_TRUE(
        ends_with(err.finish(), "failed to load object \"SphereMed\" from \"spheres.ase\"\n"));
    EXPECT_STREQ(part.get_name(), "part_hairy");
    EXPECT_FALSE(part.complete());
    EXPECT_TRUE(draws_nothing(part, {0, 4000, 6000}));
}

TEST_F(MissingContentTest, HairyWithoutItsPicturesStillDraws)
{
    enter_folder("no_fur", {"data/spheres.ase"});
    PartHairy part;
    ASSERT_TRUE(part.complete());
    EXPECT_EQ(part.get_fur_texture(), nullptr);
    EXPECT_EQ(part.get_greetz_text(), nullptr);
    EXPECT_FALSE(draws_nothing(part, {1000, 6000}));
}

TEST_F(MissingContentTest, VolSphStopsAtTheFirstMissingPiece)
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

TEST_F(MissingContentTest, PicWithoutItsPicturesDrawsUntextured)
{
    enter_folder("no_pictures", {});
    StderrCapture err;
    PartPic part;
    const std::string text = err.finish();
    // The part itself reports nothing; the picture reader names the files.
    EXPECT_NE(text.find("data/apocalypse.png"), std::string::npos) << text;
    EXPECT_EQ(part.get_plane()->get_material().get_texture(0), nullptr);
    EXPECT_FALSE(draws_nothing(part, {5000}));
}

}  // namespace
