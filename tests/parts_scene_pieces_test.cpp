// The statues and tunnel parts given a valid 3DS scene made elsewhere in their scene's place: each
// says once, naming itself and the file, which of the pieces it draws with the scene lacks; the
// show's own scenes lack none and say nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "orvalis/renderstate.h"
#include "part_statues.h"
#include "part_tunnel.h"
#include "part_tunnel2.h"
#include "support/faketick.h"
#include "support/glcontext.h"

namespace fs = std::filesystem;

namespace {

// Scenes of a third-party test set: boxes and cubes with no light; some with a camera.
const fs::path OTHER_SCENES = "/usr/share/assimp/models/3DS";

class ScenePiecesTest : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        if (!dsys::rt_tex[0])
            dsys::create_render_targets();
        old_dir = fs::current_path();
        dsys::use_time_source(&faketick::source);
        faketick::now = 0;
    }
    void TearDown() override
    {
        dsys::use_time_source(nullptr);
        fs::current_path(old_dir);
    }

    // A fresh folder holding the show's data with data/`scene` replaced by a copy of `other`;
    // it becomes the current folder.
    void enter_folder(const std::string &name, const std::string &scene, const fs::path &other)
    {
        fs::path dir = old_dir / name;
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        for (const fs::directory_entry &e : fs::directory_iterator(show_dir() / "data"))
            if (e.path().filename() != scene)
                fs::create_symlink(e.path(), dir / "data" / e.path().filename());
        fs::copy_file(other, dir / "data" / scene);
        fs::current_path(dir);
    }

    static fs::path show_dir()
    {
        const char *show = std::getenv("ORVALIS_SHOW_DIR");
        return show ? fs::path(show) : fs::path();
    }

    fs::path old_dir;
};

// Starts `part` and draws it at each part time.
void draw_at(dsys::Part &part, std::initializer_list<std::uint32_t> times)
{
    faketick::now = 0;
    part.start();
    for (std::uint32_t t : times) {
        faketick::now = t;
        clear(Color(0.0f));
        clear_zbuffer_stencil(1.0f, 0);
        part.update();
    }
}

using MakePart = std::function<std::unique_ptr<dsys::Part>()>;
const MakePart STATUES = [] { return std::unique_ptr<dsys::Part>(new PartStatues()); };
const MakePart TUNNEL = [] { return std::unique_ptr<dsys::Part>(new PartTunnel()); };
const MakePart TUNNEL2 = [] { return std::unique_ptr<dsys::Part>(new PartTunnel2()); };

TEST_F(ScenePiecesTest, APartSaysOnceWhatItsSceneLacks)
{
    ASSERT_FALSE(show_dir().empty()) << "ORVALIS_SHOW_DIR is not set";
    if (!fs::exists(OTHER_SCENES / "RotatingCube.3DS"))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    struct Case {
        const char *scene, *other;
        MakePart make;
        const char *line;
    };
    const Case cases[] = {
        {"statues.3ds", "RotatingCube.3DS", STATUES,
         "part_statues: scene \"statues.3ds\" has no camera, no light, no curve \"cpath01\", no "
         "object \"tknot1\", no object \"tknot2\", no object \"stars1\", no object \"stars2\"\n"},
        // With its camera the scene is seen, but lit by the ambient light alone.
        {"tunnel.3ds", "CameraRollAnim.3ds", TUNNEL,
         "part_tunnel: scene \"tunnel.3ds\" has no light\n"},
        {"tunnel.3ds", "RotatingCube.3DS", TUNNEL,
         "part_tunnel: scene \"tunnel.3ds\" has no camera, no light\n"},
        {"tunnel2.3ds", "TargetCameraAnim.3ds", TUNNEL2,
         "part_tunnel2: scene \"tunnel2.3ds\" has no light, no object \"thing\", no object "
         "\"Torus01\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " <- " + c.other);
        enter_folder("other_scene", c.scene, OTHER_SCENES / c.other);
        StderrCapture loading;
        std::unique_ptr<dsys::Part> part = c.make();
        EXPECT_EQ(loading.finish(), c.line);
        StderrCapture drawing;  // once: not again for any frame
        draw_at(*part, {0, 9000, 12000, 26000});
        EXPECT_EQ(drawing.finish(), "");
    }

    // The show's own scenes have every piece.
    fs::current_path(show_dir());
    for (const MakePart &make : {STATUES, TUNNEL, TUNNEL2}) {
        StderrCapture err;
        std::unique_ptr<dsys::Part> part = make();
        EXPECT_EQ(err.finish(), "") << part->get_name();
    }
}

}  // namespace
