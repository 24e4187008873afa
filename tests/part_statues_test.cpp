// The statues part: its timeline (the two blurs and the negative between their middles), the
// morph's halves and the camera's rig from its own functions; what it takes from the generated
// show, its frames raising no GL error while carrying the negative, and missing or empty scenes.
#include <gtest/gtest.h>

#include <GL/gl.h>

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
#include "part_statues.h"
#include "support/demostart.h"
#include "support/glcontext.h"
#include "support/partfixture.h"

using namespace partfixture;

namespace {

// The part's shipped tracks, read where the script starts the part.
const part_statues::Tracks TRACKS;
const unsigned long START = 39000;

class StatuesPart : public ScenePartTest {};

// ---- the timeline, the morph and the rig ----

TEST(StatuesTimeline, BlurIntervalsAreOpenAndSwellToOneInTheirMiddles)
{
    // The first swell turns the negative on past its middle, the second off.
    struct Case {
        unsigned long t;
        bool on;
        bool negative_after;
        float amount;
    } cases[] = {
        {0, false, false, 0.0f},      {7000, false, false, 0.0f},    {7001, true, true, 0.0008f},
        {8000, true, true, 0.70711f}, {9000, true, true, 1.0f},      {10999, true, true, 0.0008f},
        {11000, false, false, 0.0f},  {15000, false, false, 0.0f},   {22500, false, false, 0.0f},
        {25250, true, false, 1.0f},   {27999, true, false, 0.0006f}, {28000, false, false, 0.0f},
        {40000, false, false, 0.0f},
    };
    for (const Case &c : cases) {
        part_statues::Blur b = part_statues::blur(TRACKS, START, c.t);
        EXPECT_EQ(b.on, c.on) << "T = " << c.t;
        if (!c.on)
            continue;
        EXPECT_EQ(b.negative_after, c.negative_after) << "T = " << c.t;
        EXPECT_NEAR(b.amount, c.amount, 2e-4f) << "T = " << c.t;
    }
    EXPECT_FLOAT_EQ(part_statues::blur(TRACKS, START, 9000).u, 0.5f);
}

TEST(StatuesTimeline, NegativeRunsBetweenTheMiddlesOfTheBlurs)
{
    // One run of the part frame by frame, millisecond by millisecond, carrying the switch.
    bool negative = false;
    unsigned long first_on = 0, first_off = 0;
    for (unsigned long t = 0; t <= 32000; ++t) {
        bool before = negative;
        negative = part_statues::negative(TRACKS, START, t, negative);
        if (t == 8999 || t == 9000) {
            EXPECT_FALSE(negative) << "T = " << t;
        }
        if (!before && negative && !first_on)
            first_on = t;
        if (before && !negative && !first_off)
            first_off = t;
    }
    EXPECT_EQ(first_on, 9001u);
    EXPECT_EQ(first_off, 25251u);
    EXPECT_FALSE(negative);

    // Outside the second half of an interval the value carried in stays.
    struct Case {
        unsigned long t;
        bool before, after;
    } cases[] = {
        {0, true, true},      {8999, true, true},    {9001, false, true},
        {15000, true, true},  {15000, false, false}, {25250, true, true},
        {25251, true, false}, {30000, true, true},   {11000, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(part_statues::negative(TRACKS, START, c.t, c.before), c.after)
            << "T = " << c.t << " from " << c.before;
}

TEST(StatuesMorph, HalvesGoThereAndBackWithoutJumps)
{
    struct Case {
        std::uint32_t t;
        bool back;
        float f;
    } cases[] = {
        {0, false, 0.0f},   {1000, false, 0.5f}, {1999, false, 0.9995f}, {2000, true, 0.0f},
        {3000, true, 0.5f}, {4000, false, 0.0f}, {6100, true, 0.05f},
    };
    for (const Case &c : cases) {
        part_statues::MorphPhase p = part_statues::morph_phase(c.t, 2000);
        EXPECT_EQ(p.back, c.back) << "time " << c.t;
        EXPECT_NEAR(p.f, c.f, 1e-5f) << "time " << c.t;
    }
    part_statues::MorphPhase p =
        part_statues::morph_phase(2100 + 1050, 2100);  // the second pass's half period
    EXPECT_TRUE(p.back);
    EXPECT_NEAR(p.f, 0.5f, 1e-6f);

    Vertex a[2], b[2];
    a[0].pos = Vector3(1, 0, 0);
    a[1].pos = Vector3(0, 2, 0);
    b[0].pos = Vector3(3, 0, 0);
    b[1].pos = Vector3(0, -2, 4);
    auto shape_at = [&](std::uint32_t t) {
        Vertex out[2];
        out[0].normal = Vector3(0, 0, -1);
        out[1].color = Color(0.25f, 0.5f, 0.75f, 1.0f);
        part_statues::morph_vertices(a, b, out, 2, t, 2000, 0.6f);
        // Only the positions are written.
        EXPECT_EQ(out[0].normal, Vector3(0, 0, -1));
        EXPECT_EQ(out[1].color, Color(0.25f, 0.5f, 0.75f, 1.0f));
        return std::vector<Vector3>{out[0].pos, out[1].pos};
    };
    std::vector<Vector3> s = shape_at(2000);  // exactly the second shape, at 0.6
    expect_near(s[0], Vector3(1.8f, 0, 0), 1e-6f, "2000 #0");
    expect_near(s[1], Vector3(0, -1.2f, 2.4f), 1e-6f, "2000 #1");
    s = shape_at(4000);  // exactly the first again
    expect_near(s[0], Vector3(0.6f, 0, 0), 1e-6f, "4000 #0");
    expect_near(s[1], Vector3(0, 1.2f, 0), 1e-6f, "4000 #1");
    s = shape_at(3000);  // halfway back
    expect_near(s[0], Vector3(1.2f, 0, 0), 1e-6f, "3000 #0");
    expect_near(s[1], Vector3(0, 0, 1.2f), 1e-6f, "3000 #1");
    // Either side of a turn the shapes meet.
    for (std::uint32_t turn : {2000u, 4000u, 6000u}) {
        std::vector<Vector3> before = shape_at(turn - 1), after = shape_at(turn);
        for (int i = 0; i < 2; ++i)
            EXPECT_LT((before[i] - after[i]).length(), 0.01f) << "turn at " << turn;
    }
}

TEST(StatuesCamera, FollowsThePathAndStaysAtItsEnd)
{
    CatmullRomSpline path;
    path.add_control_point(Vector3(0, 5, 0));
    path.add_control_point(Vector3(10, 5, 0));
    path.add_control_point(Vector3(40, 5, 0));
    Camera cam;
    cam.set_position(Vector3(7, 7, 7), XFORM_LOCAL_PRS);
    part_statues::rig_path_camera(cam, path);

    EXPECT_TRUE(path.get_arc_parametrization());
    EXPECT_EQ(cam.get_prs(XFORM_LOCAL_PRS).position, Vector3(0, 0, 0));
    expect_near(cam.get_prs(0).position, Vector3(0, 5, 0), 1e-3f, "start");
    // Equal times cover equal distances: halfway in time is halfway along the path.
    expect_near(cam.get_prs(16000).position, Vector3(20, 5, 0), 0.5f, "middle");
    expect_near(cam.get_prs(32000).position, Vector3(40, 5, 0), 1e-3f, "end");
    expect_near(cam.get_prs(45000).position, Vector3(40, 5, 0), 1e-3f, "after the end");
}

// ---- in the real context ----

TEST_F(StatuesPart, TakeTheirObjectsOutOfTheSceneAndFlyThePath)
{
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
    for (SceneObject *o : {k1, k2, morph}) {
        EXPECT_FALSE(in_list(*scene, o));
        EXPECT_TRUE(o->get_dynamic());
    }
    EXPECT_EQ(morph->get_mesh().get_vertex_array().get_count(),
              k1->get_mesh().get_vertex_array().get_count());
    for (int i = 0; i < 2; ++i) {
        SceneObject *s = part.get_stars(i);
        ASSERT_TRUE(s) << "stars" << i + 1;
        EXPECT_FALSE(in_list(*scene, s));
        EXPECT_FALSE(s->get_zwrite());
        EXPECT_TRUE(s->get_blending());
        EXPECT_EQ(s->src_blend, GLenum(GL_ONE));
        EXPECT_EQ(s->dest_blend, GLenum(GL_ONE));
    }

    // The morph lands exactly on the second shape, at 0.6 of its size.
    part.morph_step(2000, 2000, 0.6f);
    const Vertex *m = morph->get_mesh().get_vertex_array().get_data();
    const Vertex *b = k2->get_mesh().get_vertex_array().get_data();
    unsigned n = morph->get_mesh().get_vertex_array().get_count();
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
    EXPECT_LT((cam->get_prs(32000).position - end).length(), 1e-3f);
    EXPECT_LT((cam->get_prs(60000).position - end).length(), 1e-3f);
    EXPECT_GT((cam->get_prs(16000).position - end).length(), 1.0f);
}

TEST_F(StatuesPart, FramesAcrossTheTimelineRaiseNoGLErrorAndCarryTheNegative)
{
    enter_show();
    PartStatues statues;
    demostart::place_part_start(0, START);
    // Blur frames and the negative stretch among them.
    draw_at(statues, {0, 7001, 9000, 9001, 15000, 25251, 27999, 32000, 40000});
    EXPECT_FALSE(statues.get_negative_on());
    draw_at(statues, {10000});
    EXPECT_TRUE(statues.get_negative_on());
    draw_at(statues, {26000});
    EXPECT_FALSE(statues.get_negative_on());
}

TEST_F(StatuesPart, MissingSceneIsReportedAndDrawsNothing)
{
    expect_missing_scene_reported("could not load scene \"statues.3ds\"\n",
                                  [] { return std::unique_ptr<dsys::Part>(new PartStatues()); });
}

TEST_F(StatuesPart, SceneWithoutObjectsCamerasOrCurvesStillDraws)
{
    enter_empty_scenes();
    PartStatues statues;
    ASSERT_TRUE(statues.get_scene());
    EXPECT_EQ(statues.get_morph(), nullptr);
    draw_at(statues, {0, 9000, 12000, 26000});
}

}  // namespace
