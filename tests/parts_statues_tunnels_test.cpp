// The statues, tunnel and second tunnel parts in the real context: what they take from the
// generated show, their frames raising no GL error, and missing or empty scenes.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/log.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/scene.h"
#include "part_statues.h"
#include "part_tunnel.h"
#include "part_tunnel2.h"
#include "support/glcontext.h"
#include "support/faketick.h"

namespace {

// Compares addresses, so a copy of the object with equal contents would not count as listed.
bool in_list(const Scene &scene, const SceneObject *object)
{
    const Scene::ObjectList &list = scene.get_object_list();
    return std::find(list.begin(), list.end(), object) != list.end();
}

// Every test runs in a folder of its own choosing and on the test clock.
class PartsTest : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        // The targets are shared by the tests in this program: only a test that finds slot 0 empty
        // makes them. This has to follow the base SetUp, because making them needs a current GL
        // context.
        if (!dsys::rt_tex[0])
            dsys::create_render_targets();
        // Taken before a test changes folder: enter_folder builds its folders under this path, and
        // TearDown returns to it, so one test's folder does not become the next one's starting
        // point.
        old_dir = std::filesystem::current_path();
        dsys::use_time_source(&faketick::source);
        faketick::now = 0;
    }
    void TearDown() override
    {
        dsys::use_time_source(nullptr);
        std::filesystem::current_path(old_dir);
    }

    void enter_show()
    {
        // getenv gives null when the variable is not set, and a path must not be built from a null
        // pointer, so the check comes before the change of folder.
        const char *show = std::getenv("ORVALIS_SHOW_DIR");
        ASSERT_TRUE(show) << "ORVALIS_SHOW_DIR is not set";
        std::filesystem::current_path(show);
    }

    // A fresh folder with a data/ folder holding `files` (name, bytes).
    void enter_folder(const std::string &name,
                      const std::vector<std::pair<std::string, std::string>> &files = {})
    {
        std::filesystem::path dir = old_dir / name;
        // Clears what an earlier run left behind, so that a part cannot load a file this test did
        // not ask for. A folder that does not exist yet is no error here.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        for (const auto &f : files) {
            // The stream is closed at the end of each pass, so the bytes are in the file before a
            // part is made to read them. The folder name `data` is part of the path, not of the
            // names in `files`.
            std::ofstream out(dir / "data" / f.first, std::ios::binary);
            out << f.second;
        }
        std::filesystem::current_path(dir);
    }

    // Draws `part` at each part time; reports the first GL error raised by a frame.
    void draw_at(dsys::Part &part, const std::vector<std::uint32_t> &times)
    {
        // glGetError hands back one recorded error per call, so it is called until none is left.
        // Otherwise an error from loading or from an earlier test would be blamed on the first
        // frame here.
        while (glGetError() != GL_NO_ERROR) {
        }
        // The clock reads 0 when the part starts, so each entry of `times` is both the clock's
        // value and the time since the start.
        faketick::now = 0;
        part.start();
        for (std::uint32_t t : times) {
            faketick::now = t;
            clear(Color(0.0f));
            clear_zbuffer_stencil(1.0f, 0);
            part.update();
            GLenum e = glGetError();
            EXPECT_EQ(e, GLenum(GL_NO_ERROR))
                << part.get_name() << " at " << t << " ms: " << gl_error_string(e);
        }
    }

    std::filesystem::path old_dir;
};

// Low byte first; bits above the sixteenth are lost. The braces build the string from a list of
// characters, so zero bytes are kept as data and do not end it.
std::string le16(unsigned v)
{
    return std::string{char(v & 0xff), char(v >> 8)};
}
// Low half first: 12 becomes the bytes 0C 00 00 00.
std::string le32(unsigned v)
{
    return le16(v & 0xffff) + le16(v >> 16);
}

// A 3DS file with a main and an editor chunk and nothing in them: a scene without objects,
// cameras or curves.
std::string empty_3ds()
{
    // A chunk is a two-byte id and a four-byte length that counts this six-byte header too. The
    // inner chunk is a bare header, so 6; the outer one holds its own header and the inner chunk,
    // 6 + 6 = 12.
    return le16(0x4D4D) + le32(12) + le16(0x3D3D) + le32(6);
}

TEST_F(PartsTest, StatuesTakeTheirObjectsOutOfTheSceneAndFlyThePath)
{
    // The parts look for their files from the current folder, so this comes before the part is
    // made.
    enter_show();
    StderrCapture err;
    PartStatues part;
    EXPECT_EQ(err.finish(), "");
    EXPECT_STREQ(part.get_name(), "part_statues");
    Scene *scene = part.get_scene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->get_ambient_light(), Color(0.2f));

    SceneObject *k1 = part.get_knot(0), *k2 = part.get_knot(1), *morph = part.get_morph();
    ASSERT_TRUE(k1 && k2 && morph);
    // The scene no longer lists these three, yet the part still hands them out.
    for (SceneObject *o : {k1, k2, morph}) {
        EXPECT_FALSE(in_list(*scene, o));
        EXPECT_TRUE(o->get_dynamic());
    }
    // The morph pairs vertices by index, so its mesh needs as many as the first shape.
    EXPECT_EQ(morph->get_mesh().get_vertex_array().get_count(),
              k1->get_mesh().get_vertex_array().get_count());
    for (int i = 0; i < 2; ++i) {
        SceneObject *s = part.get_stars(i);
        ASSERT_TRUE(s) << "stars" << i + 1;
        EXPECT_FALSE(in_list(*scene, s));
        // The stars are added to the picture (one times source plus one times destination) and
        // leave the depth buffer alone, so they do not hide what is drawn after them.
        EXPECT_FALSE(s->get_zwrite());
        EXPECT_TRUE(s->get_blending());
        EXPECT_EQ(s->src_blend, GLenum(GL_ONE));
        EXPECT_EQ(s->dest_blend, GLenum(GL_ONE));
    }

    // The morph lands exactly on the second shape, at 0.6 of its size.
    part.morph_step(2000, 2000);
    const Vertex *m = morph->get_mesh().get_vertex_array().get_data();
    const Vertex *b = k2->get_mesh().get_vertex_array().get_data();
    unsigned n = morph->get_mesh().get_vertex_array().get_count();
    // Every 97th vertex is enough of a sample and keeps the output short when the morph is off.
    for (unsigned i = 0; i < n; i += 97) {
        EXPECT_NEAR(m[i].pos.x, b[i].pos.x * 0.6f, 1e-4f) << i;
        EXPECT_NEAR(m[i].pos.y, b[i].pos.y * 0.6f, 1e-4f) << i;
        EXPECT_NEAR(m[i].pos.z, b[i].pos.z * 0.6f, 1e-4f) << i;
    }

    Camera *cam = scene->get_active_camera();
    Curve *path = scene->get_curve("cpath01");
    ASSERT_TRUE(cam && path);
    Vector3 end = path->interpolate(1.0f);
    EXPECT_LT((cam->get_prs(0).position - path->interpolate(0.0f)).length(), 1e-3f);
    // The flight takes 32 s: the camera is at the curve's end then, stays there at 60 s, and at
    // the halfway time is still more than one unit short of it.
    EXPECT_LT((cam->get_prs(32000).position - end).length(), 1e-3f);
    EXPECT_LT((cam->get_prs(60000).position - end).length(), 1e-3f);
    EXPECT_GT((cam->get_prs(16000).position - end).length(), 1.0f);
}

TEST_F(PartsTest, TunnelCameraCirclesFromTheLoadedScene)
{
    enter_show();
    StderrCapture err;
    PartTunnel part;
    EXPECT_EQ(err.finish(), "");
    EXPECT_STREQ(part.get_name(), "part_tunnel");
    ASSERT_TRUE(part.get_scene());
    EXPECT_EQ(part.get_scene()->get_ambient_light(), Color(0.2f, 0.2f, 0.2f, 1.0f));
    TargetCamera *cam = part.get_camera();
    ASSERT_TRUE(cam);
    // Eye and target both lie 50 units from the axis in x and z. The target is 0.8 radians ahead:
    // 50 sin 0.8 = 35.868 and 50 cos 0.8 = 34.835.
    Vector3 eye = cam->get_prs(0).position, target = cam->get_target(0);
    EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.z, 50.0f, 1e-4f);
    EXPECT_NEAR(target.x, 35.868f, 1e-2f);
    EXPECT_NEAR(target.z, 34.835f, 1e-2f);
    // 3142 ms is close to pi seconds, so at one radian per second the eye has made half a turn,
    // from z = 50 to z = -50.
    EXPECT_NEAR(cam->get_prs(3142).position.z, -50.0f, 0.05f);
}

TEST_F(PartsTest, Tunnel2TwistsTheThingAndKeepsTheTorus)
{
    enter_show();
    StderrCapture err;
    // Held by pointer so that it can be destroyed before the second part is made below.
    std::unique_ptr<PartTunnel2> part(new PartTunnel2());
    EXPECT_EQ(err.finish(), "");
    EXPECT_STREQ(part->get_name(), "part_tunnel2");
    Scene *scene = part->get_scene();
    ASSERT_TRUE(scene);
    SceneObject *thing = part->get_thing(), *torus = part->get_torus();
    ASSERT_TRUE(thing && torus);
    EXPECT_TRUE(in_list(*scene, thing));
    EXPECT_FALSE(in_list(*scene, torus));
    EXPECT_TRUE(thing->get_dynamic());

    // A copy, because the twist rewrites the mesh's own vertices and the loaded positions would be
    // gone after the first frame.
    std::vector<Vertex> loaded(thing->get_mesh().get_vertex_array().get_data(),
                               thing->get_mesh().get_vertex_array().get_data() +
                                   thing->get_mesh().get_vertex_array().get_count());
    // Frames through the rise and beyond: twisted, and no vertex outside the zones.
    StderrCapture draw_err;
    std::vector<std::uint32_t> times;
    // Steps of 40 ms land exactly on 3000, which the check of last_update below relies on.
    for (std::uint32_t t = 0; t <= 3000; t += 40)
        times.push_back(t);
    draw_at(*part, times);
    EXPECT_EQ(draw_err.finish(), "");
    EXPECT_EQ(thing->get_prs(XFORM_LOCAL_PRS).position, Vector3(-46.042f, 0.0f, 0.0f));
    const Vertex *now = thing->get_mesh().get_vertex_array().get_data();
    float moved = 0.0f;
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        moved = std::max(moved, (now[k].pos - loaded[k].pos).length());
        // A rotation about the origin keeps every vertex at its distance.
        EXPECT_NEAR(now[k].pos.length(), loaded[k].pos.length(), 1e-3f) << k;
    }
    // Without this, a mesh that was never twisted would pass the distance check above.
    EXPECT_GT(moved, 1e-3f);
    EXPECT_EQ(part->get_twist_state().last_update, 3000u);

    // The twist is the part's own: one made after this one has gone starts from no update.
    part.reset();
    PartTunnel2 again;
    ASSERT_TRUE(again.get_thing());
    EXPECT_EQ(again.get_twist_state().last_update, 0u);
}

TEST_F(PartsTest, FramesAcrossTheTimelinesRaiseNoGLError)
{
    enter_show();
    PartTunnel tunnel;
    PartStatues statues;
    PartTunnel2 tunnel2;
    // Blur frames, the negative stretch, the flash, the torus and the band among them.
    draw_at(tunnel, {0, 1000, 3142, 18000});
    draw_at(statues, {0, 7001, 9000, 9001, 15000, 25251, 27999, 32000, 40000});
    // The state checked is that of the last time in the list: off at 40 s, on at 10 s, and off
    // again at 26 s.
    EXPECT_FALSE(statues.get_negative_on());
    draw_at(statues, {10000});
    EXPECT_TRUE(statues.get_negative_on());
    draw_at(tunnel2, {0, 1000, 2000, 10900, 11000, 11100, 14000, 21000, 24000, 30000});
    draw_at(statues, {26000});
    EXPECT_FALSE(statues.get_negative_on());
}

TEST_F(PartsTest, MissingScenesAreReportedAndDrawNothing)
{
    enter_folder("no_scenes");
    // Each part is made through a function, so that its constructor runs inside the loop while
    // stderr is being captured.
    struct Case {
        const char *message;
        std::unique_ptr<dsys::Part> (*make)();
    } cases[] = {
        {"could not load scene \"statues.3ds\"\n",
         [] { return std::unique_ptr<dsys::Part>(new PartStatues()); }},
        {"could not load scene \"tunnel.3ds\"\n",
         [] { return std::unique_ptr<dsys::Part>(new PartTunnel()); }},
        {"could not load scene \"tunnel2.3ds\"\n",
         [] { return std::unique_ptr<dsys::Part>(new PartTunnel2()); }},
    };
    for (const Case &c : cases) {
        StderrCapture err;
        std::unique_ptr<dsys::Part> part = c.make();
        std::string text = err.finish();
        // The loader names the file first; the part's own line ends the report.
        ASSERT_GE(text.size(), std::string(c.message).size());
        // The size check before this keeps the unsigned subtraction from wrapping round to a huge
        // position, for which substr would throw.
        EXPECT_EQ(text.substr(text.size() - std::string(c.message).size()), c.message);

        // Three different channel values, 0.2, 0.4 and 0.6 of 255, give 51, 102 and 153 in the
        // pixel read below, so black, white or grey drawn over it would show.
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The frames are driven by hand because draw_at clears to black before each one, which
        // would wipe the colour being watched.
        faketick::now = 0;
        part->start();
        for (std::uint32_t t : {0u, 9000u, 11000u, 15000u}) {
            faketick::now = t;
            part->update();
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_NEAR(px[0], 51, 1) << c.message;
        EXPECT_NEAR(px[1], 102, 1) << c.message;
        EXPECT_NEAR(px[2], 153, 1) << c.message;
    }
}

TEST_F(PartsTest, ScenesWithoutObjectsCamerasOrCurvesStillDraw)
{
    enter_folder(
        "empty_scenes",
        {{"statues.3ds", empty_3ds()}, {"tunnel.3ds", empty_3ds()}, {"tunnel2.3ds", empty_3ds()}});
    PartStatues statues;
    PartTunnel tunnel;
    PartTunnel2 tunnel2;
    // An empty file still loads as a scene, unlike a missing one; only what would be looked up in
    // it comes back null, and the frames below must cope with that.
    ASSERT_TRUE(statues.get_scene() && tunnel.get_scene() && tunnel2.get_scene());
    EXPECT_EQ(statues.get_morph(), nullptr);
    EXPECT_EQ(tunnel.get_camera(), nullptr);
    EXPECT_EQ(tunnel2.get_thing(), nullptr);
    EXPECT_EQ(tunnel2.get_torus(), nullptr);
    draw_at(statues, {0, 9000, 12000, 26000});
    draw_at(tunnel, {0, 5000});
    draw_at(tunnel2, {0, 1000, 11000, 15000});
}

}  // namespace
