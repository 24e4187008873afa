// The start part: its timeline (the centre's fade, the two blurs, the orbiters, the floor wave)
// from its own functions, what its constructor builds from the generated show, what draw()
// leaves behind at chosen part times, and what it reports and draws when its objects are missing.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "part_start.h"
#include "showcontent.h"
#include "support/glcontext.h"
#include "support/partfixture.h"

using namespace partfixture;

namespace {

const float EPS = 1e-5f;

// Content missing: first in this program (see expect_not_loaded_yet).
class StartMissingContent : public MissingContentTest {};
// Built from the generated show.
class StartInShow : public ShowPartTest {};

// ---- content missing ----

TEST_F(StartMissingContent, WithoutItsObjects)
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

// ---- the timeline ----

TEST(StartTimeline, CentreFadeWindowAndAlpha)
{
    struct Case {
        unsigned long T;
        bool fading;
        float alpha;
    } cases[] = {
        {1999, false, 0.0f},         {2000, true, 0.0f},  {5000, true, 0.5f},
        {5999, true, 3.999f / 6.0f}, {6000, false, 0.0f}, {7000, false, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        EXPECT_EQ(part_start::centre_fading(c.T), c.fading);
        if (c.fading) {
            EXPECT_NEAR(part_start::centre_alpha(c.T), c.alpha, EPS);
        }
    }
}

TEST(StartTimeline, BlurWindowsAndAmounts)
{
    struct Case {
        unsigned long T;
        bool first, second;
        float amount;
    } cases[] = {
        {6999, false, false, 0.0f},
        {7000, true, false, 0.0f},
        {9000, true, false, 2.0f},
        {10000, true, false, 2.0f * std::sin(PI * 0.75f)},
        {10999, true, false, 2.0f * std::sin(PI * 3.999f / 4.0f)},
        {11000, false, false, 0.0f},
        {17999, false, false, 0.0f},
        {18000, false, true, 0.0f},
        {19500, false, true, 1.0f},
        {20999, false, true, 2.0f * 2.999f / 3.0f},
        {21000, false, false, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        EXPECT_EQ(part_start::first_blur(c.T), c.first);
        EXPECT_EQ(part_start::second_blur(c.T), c.second);
        EXPECT_EQ(part_start::renders_to_texture(c.T), c.first || c.second);
        if (c.first) {
            EXPECT_NEAR(part_start::first_blur_amount(c.T), c.amount, 1e-4f);
        }
        if (c.second) {
            EXPECT_NEAR(part_start::second_blur_amount(c.T), c.amount, 1e-4f);
        }
    }
}

TEST(StartTimeline, OrbitersComeInOneAfterAnother)
{
    struct Case {
        unsigned long T;
        bool shown[3];
    } cases[] = {
        {0, {false, false, false}},    {11999, {false, false, false}},
        {12000, {true, false, false}}, {13999, {true, false, false}},
        {14000, {true, true, false}},  {16000, {true, true, true}},
        {30000, {true, true, true}},
    };
    for (const Case &c : cases)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "T " << c.T << " object " << i);
            EXPECT_EQ(part_start::orbiter_shown(i, c.T), c.shown[i]);
        }
}

TEST(StartTimeline, FloorWaveMovesOnlyTheHeight)
{
    // cos(0) + sin(0) = 1: the centre rises by 4 at T = 0.
    Vector3 v = part_start::floor_wave(Vector3(0, 0, 0), 0);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, 4.0f, EPS);

    // The wave is added to the rest height, and x, y pick the phase: at x = 10 pi / 2,
    // T = 0, cos(pi / 2) + sin(0) = 0.
    v = part_start::floor_wave(Vector3(5.0f * PI, 0, 2.0f), 0);
    EXPECT_FLOAT_EQ(v.x, 5.0f * PI);
    EXPECT_NEAR(v.z, 2.0f, 1e-4f);

    // Time moves the wave at w = T / 500: at T = 785, w = 1.57, just under pi / 2.
    v = part_start::floor_wave(Vector3(0, 0, 0), 785);
    EXPECT_NEAR(v.z, 4.0f * (std::cos(1.57f) + std::sin(1.57f)), 1e-4f);
}

// ---- built from the show ----

TEST_F(StartInShow, BuildsItsSceneQuietly)
{
    StderrCapture err;
    PartStart part;
    EXPECT_EQ(err.finish(), "");
    ASSERT_TRUE(part.complete());
    EXPECT_STREQ(part.get_name(), "part_start");

    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(part.get_object(i), nullptr) << i;
        EXPECT_FALSE(part.get_object(i)->get_dynamic());
    }
    EXPECT_FLOAT_EQ(part.get_object(0)->get_material().alpha, 0.0f);
    EXPECT_TRUE(part.get_object(0)->get_blending());

    // A flat 22 x 22 grid as generated; the floor draws the grid texture blended, without depth
    // writes.
    ASSERT_NE(part.get_floor(), nullptr);
    EXPECT_EQ(part.get_floor()->get_mesh().get_vertex_array().get_count(), 22u * 22u);
    EXPECT_FLOAT_EQ(part.get_floor()->get_mesh().get_vertex_array().get_data()[0].pos.z, 0.0f);
    Texture *grid = part.get_floor()->get_material().get_texture(0);
    EXPECT_FALSE(part.get_floor()->get_zwrite());
    EXPECT_TRUE(part.get_floor()->get_blending());

    // Lines every sixth pixel, in both directions.
    ASSERT_NE(grid, nullptr);
    grid->lock();
    ASSERT_NE(grid->pixels, nullptr);
    const std::uint32_t *px = grid->pixels.get();
    EXPECT_EQ(px[0], 0xffffffffu);
    EXPECT_EQ(px[1 * 128 + 1], 0xff000000u);
    EXPECT_EQ(px[1 * 128 + 6], 0xffffffffu);
    EXPECT_EQ(px[6 * 128 + 1], 0xffffffffu);
    EXPECT_EQ(px[127 * 128 + 125], 0xff000000u);
    EXPECT_EQ(px[127 * 128 + 126], 0xffffffffu);
    grid->unlock();

    expect_vec_near(part.get_light(0).get_prs().position, Vector3(100, 100, -100), 0.0f);
    expect_vec_near(part.get_light(1).get_prs().position, Vector3(-100, 30, -80), 0.0f);
    // The orbits: the camera 70 out at half speed, the orbiters 30 out a third of a turn apart.
    const TargetCamera &camera = part.get_camera();
    expect_vec_near(camera.get_prs(0).position, Vector3(0, 20, 70), 1e-4f);
    expect_vec_near(camera.get_prs(0).position - camera.get_prs(XFORM_LOCAL_PRS).position,
                    Vector3(0, 0, 70), 1e-4f);
    const Vector3 base = part.get_object(2)->get_prs(XFORM_LOCAL_PRS).position;
    expect_vec_near(part.get_object(2)->get_prs(0).position - base,
                    Vector3(30 * std::sin(TWO_PI / 3), 0, 30 * std::cos(TWO_PI / 3)), 1e-3f);
}

TEST_F(StartInShow, FadesTheCentreAndHoldsTheLastAlpha)
{
    PartStart part;
    ASSERT_TRUE(part.complete());
    start_at_zero(part);
    frame_at(part, 1000);
    EXPECT_FLOAT_EQ(part.get_object(0)->get_material().alpha, 0.0f);
    frame_at(part, 5000);
    EXPECT_NEAR(part.get_object(0)->get_material().alpha, 0.5f, 1e-5f);
    frame_at(part, 5900);
    frame_at(part, 7000);
    EXPECT_NEAR(part.get_object(0)->get_material().alpha, 3.9f / 6.0f, 1e-5f);
    // The blur frames go back to the screen.
    frame_at(part, 9000);
    EXPECT_EQ(get_render_target(), nullptr);
    frame_at(part, 19000);
    EXPECT_EQ(get_render_target(), nullptr);
}

TEST_F(StartInShow, WavesTheFloorFromItsRestShape)
{
    PartStart part;
    ASSERT_TRUE(part.complete());
    // The floor as generated: every frame waves it from these rest positions.
    const VertexArray &made = part.get_floor()->get_mesh().get_vertex_array();
    const std::vector<Vertex> generated(made.get_data(), made.get_data() + made.get_count());
    ASSERT_EQ(generated.size(), 22u * 22u);
    start_at_zero(part);
    for (unsigned long T : {0ul, 1234ul, 1234ul, 20000ul}) {
        SCOPED_TRACE(T);
        frame_at(part, T);
        const Vertex *v = part.get_floor()->get_mesh().get_vertex_array().get_data();
        const std::vector<Vertex> &rest = generated;
        for (unsigned i : {0u, 231u, 483u})
            expect_vec_near(v[i].pos, part_start::floor_wave(rest[i].pos, T), 1e-5f);
        // The normals follow the wave: not the flat plane's any more.
        EXPECT_NE(v[231].normal, rest[231].normal);
    }
}

TEST_F(StartInShow, RendersEachOrbiterOnlyFromItsTime)
{
    PartStart part;
    ASSERT_TRUE(part.complete());
    start_at_zero(part);
    Matrix4x4 marker;
    marker.m[0][3] = 12345.0f;
    for (int i = 1; i < 4; ++i)
        part.get_object(i)->world_mat = marker;

    frame_at(part, 11999);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(matrices_equal(part.get_object(i)->get_world_matrix(), marker, 0.0f)) << i;

    frame_at(part, 12000);
    // Drawn at the part time: its orbit controllers place it.
    EXPECT_TRUE(matrices_equal(part.get_object(1)->get_world_matrix(),
                               part.get_object(1)->get_prs(12000).get_matrix(), 1e-4f));
    EXPECT_TRUE(matrices_equal(part.get_object(2)->get_world_matrix(), marker, 0.0f));

    frame_at(part, 16000);
    EXPECT_TRUE(matrices_equal(part.get_object(3)->get_world_matrix(),
                               part.get_object(3)->get_prs(16000).get_matrix(), 1e-4f));
}

}  // namespace
