// The hairy part: its timeline (the displacement, the fur shells, the greetings) from its own
// functions, what its constructor builds from the generated show, what draw() leaves behind, and
// what it reports and draws when its sphere or pictures are missing.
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
#include "part_hairy.h"
#include "showcontent.h"
#include "support/glcontext.h"
#include "support/partfixture.h"

using namespace partfixture;

namespace {

const float EPS = 1e-5f;

// Content missing: first in this program (see expect_not_loaded_yet).
class HairyMissingContent : public MissingContentTest {};
// Built from the generated show.
class HairyInShow : public ShowPartTest {};

// ---- content missing ----

TEST_F(HairyMissingContent, WithoutItsSphere)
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

TEST_F(HairyMissingContent, WithoutItsPicturesStillDraws)
{
    enter_folder("no_fur", {"data/spheres.ase"});
    expect_not_loaded_yet(showcontent::hairy::FUR.path());
    expect_not_loaded_yet(showcontent::hairy::GREETZ_TEXT.path());
    PartHairy part;
    ASSERT_TRUE(part.complete());
    // Pictures that do not load enter nothing in the texture manager: the part has none of them.
    EXPECT_EQ(find_texture(showcontent::hairy::FUR.path()), nullptr);
    EXPECT_EQ(find_texture(showcontent::hairy::GREETZ_TEXT.path()), nullptr);
    EXPECT_FALSE(draws_nothing(part, {1000, 6000}));
}

// ---- the timeline ----

TEST(HairyTimeline, UnitSineAndCosine)
{
    EXPECT_FLOAT_EQ(part_hairy::usin(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(part_hairy::usin(HALF_PI), 1.0f);
    EXPECT_NEAR(part_hairy::usin(-HALF_PI), 0.0f, EPS);
    EXPECT_FLOAT_EQ(part_hairy::ucos(0.0f), 1.0f);
    EXPECT_NEAR(part_hairy::ucos(PI), 0.0f, EPS);
}

TEST(HairyTimeline, DisplacementSwitchesAtThreeSeconds)
{
    EXPECT_FLOAT_EQ(part_hairy::displace_speed(2999), 1.0f);
    EXPECT_FLOAT_EQ(part_hairy::displace_amplitude(2999), part_hairy::usin(1.4995f));
    EXPECT_FLOAT_EQ(part_hairy::displace_speed(3000), 14.0f);
    EXPECT_FLOAT_EQ(part_hairy::displace_amplitude(3000), part_hairy::usin(30.0f) * 0.5f + 0.8f);
    EXPECT_FLOAT_EQ(part_hairy::displace_amplitude(0), 0.5f);
}

TEST(HairyTimeline, DisplacedVertex)
{
    // a = 0, b = pi / 2: r = (0.5 + 1) + (1 + 0.5 + 1) = 4, times 0.5 is 2.
    Vector3 p = part_hairy::displaced(Vector3(0, 0, 1), 0.5f, 1.0f, 0);
    EXPECT_NEAR(p.x, 0.0f, EPS);
    EXPECT_NEAR(p.y, 0.0f, EPS);
    EXPECT_NEAR(p.z, 1.0f + 2.0f / 3.0f, EPS);

    // Amplitude 0 leaves the vertex where it is.
    p = part_hairy::displaced(Vector3(0.6f, 0.0f, 0.8f), 0.0f, 14.0f, 4321);
    EXPECT_NEAR(p.x, 0.6f, EPS);
    EXPECT_NEAR(p.z, 0.8f, EPS);
}

TEST(HairyTimeline, CoordinatesOutsideTheUnitRangeGiveNoNaN)
{
    const Vector3 outside[] = {
        Vector3(0.0f, 0.0f, 1.0000002f),
        Vector3(0.0f, -1.5f, 0.0f),
        Vector3(2.0f, 2.0f, -2.0f),
    };
    for (const Vector3 &rest : outside) {
        SCOPED_TRACE(testing::Message() << rest);
        Vector3 p = part_hairy::displaced(rest, 1.3f, 14.0f, 3456);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    // Just past the pole it behaves as the pole itself.
    Vector3 pole = part_hairy::displaced(Vector3(0, 0, 1), 0.7f, 1.0f, 1500);
    Vector3 past = part_hairy::displaced(Vector3(0, 0, 1.0000002f), 0.7f, 1.0f, 1500);
    EXPECT_NEAR(past.z, pole.z, 1e-5f);
}

TEST(HairyTimeline, FurShellsAndGreetings)
{
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(part_hairy::shell_alpha(i), 1.0f - 0.1f * i, EPS);
        EXPECT_NEAR(part_hairy::shell_scale(i), 1.0f + 0.02f * i, 1e-5f);
    }
    EXPECT_FALSE(part_hairy::greetings_shown(4999));
    EXPECT_TRUE(part_hairy::greetings_shown(5000));
}

// ---- built from the show ----

TEST_F(HairyInShow, BuildsItsSceneQuietly)
{
    StderrCapture err;
    PartHairy part;
    EXPECT_EQ(err.finish(), "");
    ASSERT_TRUE(part.complete());
    EXPECT_STREQ(part.get_name(), "part_hairy");
    // The pictures it borrows, as the texture manager keeps them.
    EXPECT_NE(find_texture(showcontent::hairy::FUR.path()), nullptr);
    expect_vec_near(part.get_light().get_prs().position, Vector3(0, 10, -20), 0.0f);
    expect_vec_near(part.get_camera().get_prs().position, Vector3(0, 0, -10), 0.0f);

    SceneObject *plane = part.get_greetz_plane();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->get_mesh().get_vertex_array().get_count(), 9u);
    const Texture *background = find_texture(showcontent::hairy::GREETZ_BACKGROUND.path());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(plane->get_material().get_texture(0), background);
    EXPECT_FALSE(plane->get_zwrite());
    EXPECT_NE(find_texture(showcontent::hairy::GREETZ_TEXT.path()), nullptr);
}

TEST_F(HairyInShow, DisplacesFromRestAndRestoresTheSphere)
{
    PartHairy part;
    ASSERT_TRUE(part.complete());
    // The sphere as loaded: every frame displaces it from these rest positions.
    const VertexArray &loaded = part.get_sphere()->get_mesh().get_vertex_array();
    const std::vector<Vertex> rest(loaded.get_data(), loaded.get_data() + loaded.get_count());
    const unsigned n = unsigned(rest.size());
    start_at_zero(part);
    for (unsigned long T : {0ul, 2999ul, 3000ul, 7777ul, 7777ul}) {
        SCOPED_TRACE(T);
        frame_at(part, T);
        const Vertex *v = part.get_sphere()->get_mesh().get_vertex_array().get_data();
        const float amplitude = part_hairy::displace_amplitude(T);
        const float speed = part_hairy::displace_speed(T);
        bool finite = true;
        for (unsigned i = 0; i < n; ++i)
            finite = finite && std::isfinite(v[i].pos.x) && std::isfinite(v[i].pos.y) &&
                     std::isfinite(v[i].pos.z);
        EXPECT_TRUE(finite);
        for (unsigned i : {0u, n / 2, n - 1})
            expect_vec_near(v[i].pos, part_hairy::displaced(rest[i].pos, amplitude, speed, T),
                            1e-5f);
        // Normals stay as loaded.
        EXPECT_EQ(v[n / 2].normal, rest[n / 2].normal);

        // After the shells: no texture map, no blending, unit scale, the last shell's alpha.
        EXPECT_EQ(part.get_sphere()->get_material().get_texture(0), nullptr);
        EXPECT_FALSE(part.get_sphere()->get_blending());
        expect_vec_near(part.get_sphere()->get_prs().scale, Vector3(1, 1, 1), 0.0f);
        EXPECT_NEAR(part.get_sphere()->get_material().alpha, 0.1f, 1e-6f);
        EXPECT_EQ(get_render_target(), nullptr);
    }
}

}  // namespace
