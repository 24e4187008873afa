// The picture part: its timeline (fades, the blur sweep, ripples, the camera's hold, the title,
// the particles) from its own functions, what its constructor builds from the generated show,
// what draw() leaves behind, and how it draws without its pictures.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "orvalis/curve.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "part_pic.h"
#include "showcontent.h"
#include "support/demostart.h"
#include "support/glcontext.h"
#include "support/partfixture.h"

using namespace partfixture;

namespace {

const float EPS = 1e-5f;
// The part's shipped tracks, read where the script starts the part.
const part_pic::Tracks TRACKS;
const unsigned long START = 138500;

// Content missing: first in this program (see expect_not_loaded_yet).
class PicMissingContent : public MissingContentTest {};
// Built from the generated show.
class PicInShow : public ShowPartTest {};

// ---- content missing ----

TEST_F(PicMissingContent, WithoutItsPicturesDrawsUntextured)
{
    enter_folder("no_pictures", {});
    expect_not_loaded_yet(showcontent::pic::PAINTING.path());
    StderrCapture err;
    PartPic part;
    const std::string text = err.finish();
    // The part itself reports nothing; the picture reader names the files.
    EXPECT_NE(text.find("data/apocalypse.png"), std::string::npos) << text;
    EXPECT_EQ(part.get_plane()->get_material().get_texture(0), nullptr);
    EXPECT_FALSE(draws_nothing(part, {5000}));
}

// ---- the timeline ----

TEST(PicTimeline, FadeInAndBlurSweep)
{
    EXPECT_TRUE(part_pic::fading_in(TRACKS, START, 0));
    EXPECT_FLOAT_EQ(part_pic::fade_alpha(TRACKS, START, 0), 1.0f);
    EXPECT_FLOAT_EQ(part_pic::fade_alpha(TRACKS, START, 500), 0.5f);
    EXPECT_TRUE(part_pic::fading_in(TRACKS, START, 999));
    EXPECT_FALSE(part_pic::fading_in(TRACKS, START, 1000));

    struct Case {
        unsigned long T;
        bool on;
        float amount, cx;
    } cases[] = {
        {6999, false, 0, 0},
        {7000, true, 0.0f, 0.25f},
        {9000, true, 2.0f, 0.5f},
        {10999, true, 2.0f * std::sin(PI * 3.999f / 4.0f), 0.25f + 3.999f / 8.0f},
        {11000, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        EXPECT_EQ(part_pic::blur_sweep(TRACKS, START, c.T), c.on);
        if (!c.on)
            continue;
        EXPECT_NEAR(part_pic::blur_amount(TRACKS, START, c.T), c.amount, 1e-4f);
        Vector2 centre = part_pic::blur_center(TRACKS, START, c.T);
        EXPECT_NEAR(centre.x, c.cx, 1e-5f);
        EXPECT_FLOAT_EQ(centre.y, 0.5f);
    }
}

TEST(PicTimeline, RipplePlaneFadeAndCamera)
{
    EXPECT_FALSE(part_pic::rippling(TRACKS, START, 9999));
    EXPECT_TRUE(part_pic::rippling(TRACKS, START, 10000));
    EXPECT_NEAR(part_pic::ripple_height(Vector3(0, 0, 0), 10000), 2.5f * std::sin(-30.0f), 1e-4f);
    EXPECT_NEAR(part_pic::ripple_height(Vector3(0, 0, 0), 10000), 2.47f, 0.01f);
    // The phase grows with the squared distance: at d^2 = 20 it is one radian ahead.
    EXPECT_NEAR(part_pic::ripple_height(Vector3(4, 2, 0), 10000), 2.5f * std::sin(1.0f - 30.0f),
                1e-4f);

    EXPECT_FALSE(part_pic::fading_out(TRACKS, START, 19999));
    EXPECT_FLOAT_EQ(part_pic::plane_alpha(TRACKS, START, 20000), 1.0f);
    EXPECT_NEAR(part_pic::plane_alpha(TRACKS, START, 21500), 0.5f, EPS);
    EXPECT_TRUE(part_pic::fading_out(TRACKS, START, 22999));
    EXPECT_FALSE(part_pic::fading_out(TRACKS, START, 23000));

    EXPECT_FALSE(part_pic::camera_held(TRACKS, START, 22899));
    EXPECT_TRUE(part_pic::camera_held(TRACKS, START, 22900));
}

TEST(PicTimeline, TitleAlphaAndBand)
{
    EXPECT_FALSE(part_pic::title_shown(TRACKS, START, 21999));
    EXPECT_TRUE(part_pic::title_shown(TRACKS, START, 22000));
    EXPECT_NEAR(part_pic::title_alpha(TRACKS, START, 22000), 0.0f, EPS);
    EXPECT_NEAR(part_pic::title_alpha(TRACKS, START, 23000), 0.5f, EPS);
    EXPECT_FLOAT_EQ(part_pic::title_alpha(TRACKS, START, 24000), 1.0f);
    EXPECT_FLOAT_EQ(part_pic::title_alpha(TRACKS, START, 40000), 1.0f);

    struct Case {
        unsigned long T;
        float x1, y1, x2, y2;
    } cases[] = {
        {26999, 0.0f, 0.35f, 1.0f, 0.7f},
        {27000, 0.0f, 0.35f, 1.0f, 0.7f},
        {28500, 0.25f, 0.4375f, 0.75f, 0.6125f},
        {29999, 0.4998333f, 0.52494167f, 0.5001667f, 0.52505833f},
        {30000, 0.0f, 0.35f, 1.0f, 0.7f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        Vector2 a, b;
        part_pic::title_corners(TRACKS, START, c.T, a, b);
        EXPECT_NEAR(a.x, c.x1, 1e-5f);
        EXPECT_NEAR(a.y, c.y1, 1e-5f);
        EXPECT_NEAR(b.x, c.x2, 1e-5f);
        EXPECT_NEAR(b.y, c.y2, 1e-5f);
    }
}

TEST(PicTimeline, ParticleParameter)
{
    // Before 22 s the unsigned difference wraps: every particle waits at its path's end.
    EXPECT_FLOAT_EQ(part_pic::particle_param(TRACKS, START, 0, 0, 0.05f), 1.0f);
    EXPECT_FLOAT_EQ(part_pic::particle_param(TRACKS, START, 21999, 9, 0.1f), 1.0f);
    // The first particle of a path has no delay.
    EXPECT_FLOAT_EQ(part_pic::particle_param(TRACKS, START, 22000, 0, 0.07f), 0.0f);
    EXPECT_NEAR(part_pic::particle_param(TRACKS, START, 24500, 0, 0.07f), 0.5f, EPS);
    // Later ones are held back by q times their delay, not below the start.
    EXPECT_FLOAT_EQ(part_pic::particle_param(TRACKS, START, 22500, 3, 0.05f), 0.0f);
    EXPECT_NEAR(part_pic::particle_param(TRACKS, START, 24500, 3, 0.05f), 0.35f, EPS);
    EXPECT_FLOAT_EQ(part_pic::particle_param(TRACKS, START, 27000, 0, 0.0f), 1.0f);
    EXPECT_NEAR(part_pic::particle_param(TRACKS, START, 27000, 9, 0.1f), 0.1f, EPS);
}

// ---- built from the show ----

TEST_F(PicInShow, BuildsItsPathsQuietly)
{
    StderrCapture err;
    PartPic part;
    EXPECT_EQ(err.finish(), "");
    EXPECT_STREQ(part.get_name(), "part_pic");
    ASSERT_NE(part.get_plane(), nullptr);
    EXPECT_EQ(part.get_plane()->get_mesh().get_vertex_array().get_count(), 2704u);
    EXPECT_NE(part.get_plane()->get_material().get_texture(0), nullptr);
    EXPECT_TRUE(part.get_plane()->get_blending());
    expect_vec_near(part.get_light().get_prs().position, Vector3(0, 50, -80), 0.0f);
    expect_vec_near(part.get_camera().get_prs().position, Vector3(0, 0, 0), 0.0f);

    // The camera rides its path from 14 s to 23 s, clamped at both ends.
    ASSERT_NE(part.get_camera_path(), nullptr);
    EXPECT_EQ(part.get_camera_path()->get_point_count(), 5);
    expect_vec_near(part.get_camera().get_prs(0).position, Vector3(0, 0, -26), 1e-3f);
    expect_vec_near(part.get_camera().get_prs(14000).position, Vector3(0, 0, -26), 1e-3f);
    expect_vec_near(part.get_camera().get_prs(23000).position, Vector3(30, -10, -96), 1e-3f);
    expect_vec_near(part.get_camera().get_prs(40000).position, Vector3(30, -10, -96), 1e-3f);

    const float xs[4] = {1.3f, 0.9f, 0.4f, -0.2f};
    for (int r = 0; r < 5; ++r) {
        const CatmullRomSpline &path = part.get_particle_path(r);
        ASSERT_EQ(path.get_point_count(), 4) << r;
        EXPECT_TRUE(path.get_arc_parametrization());
        for (int k = 0; k < 4; ++k) {
            const Vector3 &p = path.get_control_point(k);
            EXPECT_FLOAT_EQ(p.x, xs[k]);
            EXPECT_GE(p.y, 0.25f);
            EXPECT_LE(p.y, 0.75f);
            EXPECT_FLOAT_EQ(p.z, 0.0f);
        }
        for (int q = 0; q < 10; ++q) {
            EXPECT_GE(part.get_particle_delay(r, q), 0.0f);
            EXPECT_LE(part.get_particle_delay(r, q), 0.1f);
        }
    }
}

// The paths are drawn at random by each construction; a second part leaves the first one's alone.
TEST_F(PicInShow, KeepsItsOwnPathsWhenAnotherIsBuilt)
{
    PartPic first;
    std::vector<Vector3> points;
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 4; ++k)
            points.push_back(first.get_particle_path(r).get_control_point(k));
    const float delay = first.get_particle_delay(4, 9);

    PartPic second;
    bool differs = false;
    for (int r = 0, i = 0; r < 5; ++r)
        for (int k = 0; k < 4; ++k, ++i) {
            EXPECT_EQ(first.get_particle_path(r).get_control_point(k), points[i]) << r << " " << k;
            differs |= !(second.get_particle_path(r).get_control_point(k) == points[i]);
        }
    EXPECT_EQ(first.get_particle_delay(4, 9), delay);
    EXPECT_TRUE(differs) << "the second part drew the same paths";
    EXPECT_EQ(first.get_sprite(), second.get_sprite());
    EXPECT_NE(first.get_sprite(), nullptr);
}

TEST_F(PicInShow, RipplesFadesAndHoldsTheLastAlpha)
{
    PartPic part;
    demostart::place_part_start(START_TICK, START);
    start_at_zero(part);
    const VertexArray &va = part.get_plane()->get_mesh().get_vertex_array();
    const Vector3 before = va.get_data()[1000].pos;

    frame_at(part, 9999);
    expect_vec_near(va.get_data()[1000].pos, before, 0.0f);
    EXPECT_FLOAT_EQ(part.get_plane()->get_material().alpha, 1.0f);

    frame_at(part, 10000);
    // Raised from its rest position, which construction left in place.
    expect_vec_near(va.get_data()[1000].pos,
                    before + Vector3(0, 0, part_pic::ripple_height(before, 10000)), 1e-5f);

    frame_at(part, 21500);
    EXPECT_NEAR(part.get_plane()->get_material().alpha, 0.5f, 1e-5f);
    frame_at(part, 22999);
    frame_at(part, 25000);
    EXPECT_NEAR(part.get_plane()->get_material().alpha, 1.0f - 2.999f / 3.0f, 1e-5f);
    EXPECT_EQ(get_render_target(), nullptr);
}

TEST_F(PicInShow, CameraHoldsAtTheEndAndReplaysItsFlight)
{
    PartPic part;
    demostart::place_part_start(START_TICK, START);
    start_at_zero(part);
    frame_at(part, 15000);
    const Matrix4x4 flying = get_matrix(XFORM_VIEW);
    EXPECT_TRUE(matrices_equal(flying, part.get_camera().get_view_matrix(15000), 1e-5f));

    frame_at(part, 23000);
    TargetCamera held(Vector3(30, -10, -96), Vector3(0, 0, 0));
    EXPECT_TRUE(
        matrices_equal(get_matrix(XFORM_VIEW), held.get_view_matrix(XFORM_LOCAL_PRS), 1e-4f));

    // Started again, the flight is the same as the first time.
    start_at_zero(part);
    frame_at(part, 15000);
    EXPECT_TRUE(matrices_equal(get_matrix(XFORM_VIEW), flying, 1e-5f));
}

}  // namespace
