// The second tunnel part: the twist's gate and zones, the rise, slide, torus and band from its own
// functions; the thing twisted and the torus kept in the generated show's scene, its frames
// raising no GL error, and missing or empty scenes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/geometry.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "part_tunnel2.h"
#include "showcontent.h"
#include "support/demostart.h"
#include "support/glcontext.h"
#include "support/partfixture.h"

using namespace partfixture;

namespace {

// The part's shipped tracks, read where the script starts the part.
const part_tunnel2::Tracks TRACKS;
const unsigned long START = 91000;

class Tunnel2Part : public ScenePartTest {};

// ---- the twist and the timeline ----

TEST(Tunnel2Twist, UpdatesAtMostEvery33MsAndAgesTheZones)
{
    part_tunnel2::TwistState s;
    for (int i = 0; i < part_tunnel2::TWIST_ZONES; ++i)
        EXPECT_FLOAT_EQ(s.zones[i].radius, 0.4f * float(i + 1));

    struct Step {
        std::uint32_t t;
        bool updates;
    } steps[] = {
        {0, false},  {20, false},  {33, false}, {34, true}, {54, false}, {67, false},
        {68, true},  {101, false}, {102, true}, {10, true},  // the part was restarted: an earlier time updates at once
        {30, false}, {44, true},
    };
    Quaternion previous_zone0;
    for (const Step &st : steps) {
        part_tunnel2::TwistState before = s;
        EXPECT_EQ(part_tunnel2::twist_zones(s, st.t), st.updates) << "time " << st.t;
        if (!st.updates) {
            EXPECT_EQ(s.last_update, before.last_update) << "time " << st.t;
            EXPECT_EQ(s.spin, before.spin) << "time " << st.t;
            for (int i = 0; i < part_tunnel2::TWIST_ZONES; ++i)
                EXPECT_EQ(s.zones[i].orientation, before.zones[i].orientation)
                    << st.t << " zone " << i;
            continue;
        }
        EXPECT_EQ(s.last_update, st.t);
        for (int i = 1; i < part_tunnel2::TWIST_ZONES; ++i) {
            EXPECT_EQ(s.zones[i].orientation, before.zones[i - 1].orientation)
                << st.t << " zone " << i;
            EXPECT_EQ(s.zones[i].matrix, s.zones[i].orientation.get_rotation_matrix());
        }
        EXPECT_EQ(s.zones[0].matrix, s.zones[0].orientation.get_rotation_matrix());
        EXPECT_NE(s.zones[0].orientation, before.zones[0].orientation) << "time " << st.t;
    }
}

TEST(Tunnel2Twist, FirstUpdateTurnsTheCentreAboutTheSpunAxis)
{
    part_tunnel2::TwistState s;
    ASSERT_TRUE(part_tunnel2::twist_zones(s, 34));
    // t = 0.034 s: angle = sin(t) / 10 + cos(2t) / 20; axis (1, 0, 1) turned 0.1 rad about z.
    const float angle = 0.0532838f;
    const Quaternion &q = s.zones[0].orientation;
    EXPECT_NEAR(2.0f * std::acos(q.s), angle, 1e-5f);
    Vector3 axis = q.v.normalized();
    expect_near(axis, Vector3(std::cos(0.1f), std::sin(0.1f), 1.0f).normalized(), 1e-4f, "axis");
    for (int i = 1; i < part_tunnel2::TWIST_ZONES; ++i)
        EXPECT_EQ(s.zones[i].orientation, Quaternion()) << "zone " << i;
}

TEST(Tunnel2Twist, VerticesTakeTheirZonesMatrix)
{
    part_tunnel2::TwistState s;
    struct Case {
        float r;
        int zone;
    } cases[] = {{0.0f, 0}, {0.4f, 0}, {0.41f, 1}, {0.8f, 1}, {4.0f, 9}, {8.0f, 19}, {8.01f, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(part_tunnel2::twist_zone_index(s, c.r), c.zone) << "r = " << c.r;

    // Distinct matrices per zone: a few updates apart.
    for (std::uint32_t t = 34; t < 34 * 6; t += 34)
        ASSERT_TRUE(part_tunnel2::twist_zones(s, t));
    Vertex rest[3], out[3];
    rest[0].pos = Vector3(0.0f, 0.3f, 0.0f);  // zone 0
    rest[1].pos = Vector3(0.0f, 0.0f, -1.0f);  // zone 2
    rest[2].pos = Vector3(9.0f, 0.0f, 0.0f);  // beyond every zone
    for (Vertex &v : out) {
        v.pos = Vector3(-5, -5, -5);
        v.tex[0] = TexCoord(0.25f, 0.75f);
    }
    StderrCapture err;
    part_tunnel2::twist_vertices(s, rest, out, 3);
    std::string text = err.finish();
    expect_near(out[0].pos, rest[0].pos.transformed(s.zones[0].matrix), 1e-6f, "zone 0");
    expect_near(out[1].pos, rest[1].pos.transformed(s.zones[2].matrix), 1e-6f, "zone 2");
    EXPECT_GT((out[1].pos - rest[1].pos.transformed(s.zones[0].matrix)).length(), 1e-5f)
        << "the outer ring should show an older wobble than the centre";
    EXPECT_EQ(out[2].pos, Vector3(-5, -5, -5));
    EXPECT_EQ(text, "vertex out of any zone!\n");
    for (const Vertex &v : out) {
        EXPECT_EQ(v.tex[0].u, 0.25f);
        EXPECT_EQ(v.tex[0].v, 0.75f);
    }
}

TEST(Tunnel2Timeline, RiseSlideTorusAndBand)
{
    struct Height {
        unsigned long t;
        float y;
    } heights[] = {{0, -20.0f}, {1000, -10.0f}, {1999, -0.01f}, {2000, 0.0f}, {30000, 0.0f}};
    for (const Height &h : heights)
        EXPECT_NEAR(part_tunnel2::thing_height(TRACKS, START, h.t), h.y, 1e-4f) << "T = " << h.t;

    EXPECT_NEAR(part_tunnel2::slide(TRACKS, START, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(part_tunnel2::slide(TRACKS, START, 1000) - 1.0f, -0.29289f,
                1e-4f);  // the picture's left edge
    EXPECT_NEAR(part_tunnel2::slide(TRACKS, START, 1999), 1.0f, 1e-5f);
    EXPECT_EQ(part_tunnel2::slide(TRACKS, START, 2000), 1.0f);
    EXPECT_EQ(part_tunnel2::slide(TRACKS, START, 20000), 1.0f);

    EXPECT_FALSE(part_tunnel2::torus_shown(TRACKS, START, 0));
    EXPECT_FALSE(part_tunnel2::torus_shown(TRACKS, START, 10999));
    EXPECT_TRUE(part_tunnel2::torus_shown(TRACKS, START, 11000));

    struct Band {
        unsigned long t;
        bool shown;
        float x0, x1;
    } bands[] = {
        {0, false, 0, 0},          {13999, false, 0, 0},      {14000, true, -0.3f, 0.0f},
        {17500, true, 0.2f, 0.5f}, {21000, true, 0.7f, 1.0f}, {23999, true, 1.12843f, 1.42843f},
        {24000, false, 0, 0},
    };
    for (const Band &b : bands) {
        Vector2 c1(9, 9), c2(9, 9);
        ASSERT_EQ(part_tunnel2::negative_band(TRACKS, START, b.t, c1, c2), b.shown)
            << "T = " << b.t;
        if (!b.shown)
            continue;
        EXPECT_NEAR(c1.x, b.x0, 1e-4f) << "T = " << b.t;
        EXPECT_NEAR(c2.x, b.x1, 1e-4f) << "T = " << b.t;
        EXPECT_FLOAT_EQ(c1.y, 0.3f);
        EXPECT_FLOAT_EQ(c2.y, 0.7f);
    }
}

// ---- in the real context ----

TEST_F(Tunnel2Part, TwistsTheThingAndKeepsTheTorus)
{
    enter_show();
    StderrCapture err;
    std::unique_ptr<PartTunnel2> part(new PartTunnel2());
    EXPECT_EQ(err.finish(), "");
    EXPECT_STREQ(part->get_name(), "part_tunnel2");
    Scene *scene = part->get_scene();
    ASSERT_TRUE(scene);
    // The thing stays in the scene, twisted in place; the torus is taken out.
    SceneObject *thing = scene->get_object(showcontent::tunnel2::THING), *torus = part->get_torus();
    ASSERT_TRUE(thing && torus);
    EXPECT_TRUE(in_list(*scene, thing));
    EXPECT_FALSE(in_list(*scene, torus));
    EXPECT_TRUE(thing->get_dynamic());

    std::vector<Vertex> loaded(thing->get_mesh().get_vertex_array().get_data(),
                               thing->get_mesh().get_vertex_array().get_data() +
                                   thing->get_mesh().get_vertex_array().get_count());
    // Frames through the rise and beyond: twisted, and no vertex outside the zones.
    StderrCapture draw_err;
    std::vector<std::uint32_t> times;
    for (std::uint32_t t = 0; t <= 3000; t += 40)
        times.push_back(t);
    demostart::place_part_start(0, START);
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
    EXPECT_GT(moved, 1e-3f);
    // The part twisted for the same times as a twist state of its own run through them: last
    // for 3000 ms.
    part_tunnel2::TwistState replayed;
    for (std::uint32_t t : times)
        part_tunnel2::twist_zones(replayed, t);
    EXPECT_EQ(replayed.last_update, 3000u);
    std::vector<Vertex> want = loaded;
    part_tunnel2::twist_vertices(replayed, loaded.data(), want.data(), unsigned(want.size()));
    for (std::size_t k = 0; k < loaded.size(); ++k)
        EXPECT_EQ(now[k].pos, want[k].pos) << k;

    // The twist is the part's own: one made after this one has gone starts from no update. A
    // state left at 3000 ms would update at once for 20 ms (the difference wraps); a fresh one
    // waits out its interval and leaves the thing as loaded.
    part.reset();
    PartTunnel2 again;
    SceneObject *again_thing = again.get_scene()->get_object(showcontent::tunnel2::THING);
    ASSERT_TRUE(again_thing);
    draw_at(again, {20});
    const Vertex *fresh = again_thing->get_mesh().get_vertex_array().get_data();
    ASSERT_EQ(again_thing->get_mesh().get_vertex_array().get_count(), loaded.size());
    for (std::size_t k = 0; k < loaded.size(); ++k)
        EXPECT_EQ(fresh[k].pos, loaded[k].pos) << k;
}

TEST_F(Tunnel2Part, FramesAcrossTheTimelineRaiseNoGLError)
{
    enter_show();
    PartTunnel2 tunnel2;
    // The flash, the torus and the band among them.
    demostart::place_part_start(0, START);
    draw_at(tunnel2, {0, 1000, 2000, 10900, 11000, 11100, 14000, 21000, 24000, 30000});
}

TEST_F(Tunnel2Part, MissingSceneIsReportedAndDrawsNothing)
{
    expect_missing_scene_reported("could not load scene \"tunnel2.3ds\"\n",
                                  [] { return std::unique_ptr<dsys::Part>(new PartTunnel2()); });
}

TEST_F(Tunnel2Part, SceneWithoutObjectsCamerasOrCurvesStillDraws)
{
    enter_empty_scenes();
    PartTunnel2 tunnel2;
    ASSERT_TRUE(tunnel2.get_scene());
    EXPECT_EQ(tunnel2.get_scene()->get_object(showcontent::tunnel2::THING), nullptr);
    EXPECT_EQ(tunnel2.get_torus(), nullptr);
    draw_at(tunnel2, {0, 1000, 11000, 15000});
}

}  // namespace
