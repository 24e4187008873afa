// The start, hairy, picture and volumetric spheres parts built from the generated show in the real
// context: what each constructor sets up, and what draw() leaves behind at chosen part times.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/timer.h"
#include "orvalis/curve.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "part_hairy.h"
#include "part_pic.h"
#include "part_start.h"
#include "part_volsph.h"
#include "support/glcontext.h"
#include "support/partclock.h"

namespace fs = std::filesystem;

namespace {

// Part time T corresponds to tick START_TICK + T, so T = 12000 sets the clock to 17000. The start
// is not zero, so code that took the raw tick for the part time would be off by 5000 and miss its
// windows.
const std::uint32_t START_TICK = 5000;

// Starts `part` on the test's clock.
void start_at_zero(dsys::Part &part)
{
    // The clock is set before start() because frame_at counts its ticks from this same value.
    // Calling this again on a running part winds the clock back and replays it from part time 0.
    faketick::now = START_TICK;
    part.start();
}

// One frame of `part` at part time T (the part must have been started with start_at_zero).
void frame_at(dsys::Part &part, unsigned long T)
{
    // The clock is a 32-bit tick while T may be a wider type, hence the cast. The part times used
    // in these tests stay far below the 32-bit limit.
    faketick::now = START_TICK + std::uint32_t(T);
    part.update();
}

// Compares component by component, so a failure names the axis. A tolerance of 0 accepts only
// equal values, which suits positions that are stored as given rather than computed.
void expect_vec_near(const Vector3 &got, const Vector3 &want, float tol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Returns a bool instead of asserting, so that the caller can attach its own message. A difference
// of exactly tol still passes, which lets tol 0 serve as an exact comparison for the marker
// matrices.
bool matrices_equal(const Matrix4x4 &a, const Matrix4x4 &b, float tol)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tol)
                return false;
    return true;
}

// Every test runs in the generated show with the render targets made and a clock it drives.
class EffectsTest : public PartClockTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, then the working directory moves to the show so that
        // relative file names used by the constructors resolve there. The directory belongs to the
        // whole process, and current_path throws if it cannot be entered.
        PartClockTest::SetUp();
        fs::current_path(partclock::show_dir());
    }
};

// ---- start ----

TEST_F(EffectsTest, StartBuildsItsSceneQuietly)
{
    // The capture has to exist before the part does, since it is the constructor's own output that
    // must be empty. The same order is kept in the other tests of this kind.
    StderrCapture err;
    PartStart part;
    EXPECT_EQ(err.finish(), "");
    // An ASSERT, because the checks below dereference objects that a part which failed to build
    // may not have.
    ASSERT_TRUE(part.complete());
    EXPECT_STREQ(part.get_name(), "part_start");

    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(part.get_object(i), nullptr) << i;
        EXPECT_FALSE(part.get_object(i)->get_dynamic());
    }
    // The centre object starts fully transparent with blending already on, so it stays invisible
    // until the fade begins to raise its alpha.
    EXPECT_FLOAT_EQ(part.get_object(0)->get_material().alpha, 0.0f);
    EXPECT_TRUE(part.get_object(0)->get_blending());

    // A 22 x 22 grid whose rest copy is what was generated; the floor draws the grid texture
    // blended, without depth writes.
    ASSERT_NE(part.get_floor(), nullptr);
    EXPECT_EQ(part.get_floor()->get_mesh().get_vertex_array().get_count(), 22u * 22u);
    ASSERT_EQ(part.get_floor_rest().size(), 22u * 22u);
    EXPECT_FLOAT_EQ(part.get_floor_rest()[0].pos.z, 0.0f);
    // This compares pointers: the floor must use the very texture object whose pixels are read
    // below, not an equal copy.
    EXPECT_EQ(part.get_floor()->get_material().get_texture(0), part.get_grid_texture());
    EXPECT_FALSE(part.get_floor()->get_zwrite());
    EXPECT_TRUE(part.get_floor()->get_blending());

    // Lines every sixth pixel, in both directions.
    ASSERT_NE(part.get_grid_texture(), nullptr);
    // The pixels are read between lock() and unlock(), and the pointer taken from them is not used
    // after the unlock.
    part.get_grid_texture()->lock();
    ASSERT_NE(part.get_grid_texture()->pixels, nullptr);
    const std::uint32_t *px = part.get_grid_texture()->pixels.get();
    EXPECT_EQ(px[0], 0xffffffffu);
    // The index is y * 128 + x. A pixel is white if x or y is a multiple of 6: (1, 1) is neither,
    // (6, 1) and (1, 6) each lie on a line. At the far edge 126 = 6 * 21 is a line, while 125 and
    // 127 are not.
    EXPECT_EQ(px[1 * 128 + 1], 0xff000000u);
    EXPECT_EQ(px[1 * 128 + 6], 0xffffffffu);
    EXPECT_EQ(px[6 * 128 + 1], 0xffffffffu);
    EXPECT_EQ(px[127 * 128 + 125], 0xff000000u);
    EXPECT_EQ(px[127 * 128 + 126], 0xffffffffu);
    part.get_grid_texture()->unlock();

    expect_vec_near(part.get_light(0).get_prs().position, Vector3(100, 100, -100), 0.0f);
    expect_vec_near(part.get_light(1).get_prs().position, Vector3(-100, 30, -80), 0.0f);
    // The orbits: the camera 70 out at half speed, the orbiters 30 out a third of a turn apart.
    const TargetCamera &camera = part.get_camera();
    expect_vec_near(camera.get_prs(0).position, Vector3(0, 20, 70), 1e-4f);
    // Subtracting the local position leaves what the orbit adds, here (0, 0, 70). The local
    // position itself is therefore (0, 20, 0), which is the centre of the orbit.
    expect_vec_near(camera.get_prs(0).position - camera.get_prs(XFORM_LOCAL_PRS).position,
                    Vector3(0, 0, 70), 1e-4f);
    const Vector3 base = part.get_object(2)->get_prs(XFORM_LOCAL_PRS).position;
    // Object 2 is the second orbiter, a third of a turn on from the first. The offset works out at
    // about (25.98, 0, -15).
    expect_vec_near(part.get_object(2)->get_prs(0).position - base,
                    Vector3(30 * std::sin(TWO_PI / 3), 0, 30 * std::cos(TWO_PI / 3)), 1e-3f);
}

TEST_F(EffectsTest, StartFadesTheCentreAndHoldsTheLastAlpha)
{
    PartStart part;
    ASSERT_TRUE(part.complete());
    start_at_zero(part);
    // The fade window opens at 2000, so at 1000 the alpha is still the 0 set at construction. At
    // 5000 it is (5000 - 2000) / 6000 = 0.5.
    frame_at(part, 1000);
    EXPECT_FLOAT_EQ(part.get_object(0)->get_material().alpha, 0.0f);
    frame_at(part, 5000);
    EXPECT_NEAR(part.get_object(0)->get_material().alpha, 0.5f, 1e-5f);
    // The frame at 5900 sets (5900 - 2000) / 6000 = 0.65. By 7000 the window has closed and draw()
    // no longer writes the alpha, so the object keeps the value of the last frame inside it, not
    // that of the window's end.
    frame_at(part, 5900);
    frame_at(part, 7000);
    EXPECT_NEAR(part.get_object(0)->get_material().alpha, 3.9f / 6.0f, 1e-5f);
    // The blur frames go back to the screen.
    frame_at(part, 9000);
    // 9000 lies in the first blur window and 19000 in the second, the times when the scene is
    // drawn to a texture. A null target means the screen; a target left set would send later
    // drawing into the texture.
    EXPECT_EQ(get_render_target(), nullptr);
    frame_at(part, 19000);
    EXPECT_EQ(get_render_target(), nullptr);
}

TEST_F(EffectsTest, StartWavesTheFloorFromItsRestShape)
{
    PartStart part;
    ASSERT_TRUE(part.complete());
    start_at_zero(part);
    // The repeated 1234 catches accumulation: if the wave were added to the current vertices
    // instead of the rest copy, the second frame would raise the floor twice. The jump to 20000
    // shows that the result does not depend on the frames before it.
    for (unsigned long T : {0ul, 1234ul, 1234ul, 20000ul}) {
        SCOPED_TRACE(T);
        frame_at(part, T);
        const Vertex *v = part.get_floor()->get_mesh().get_vertex_array().get_data();
        const std::vector<Vertex> &rest = part.get_floor_rest();
        // The first vertex, one well inside the grid and the last: 22 * 22 = 484 vertices make 483
        // the highest valid index.
        for (unsigned i : {0u, 231u, 483u})
            expect_vec_near(v[i].pos, part_start::floor_wave(rest[i].pos, T), 1e-5f);
        // The normals follow the wave: not the flat plane's any more.
        EXPECT_NE(v[231].normal, rest[231].normal);
    }
}

TEST_F(EffectsTest, StartRendersEachOrbiterOnlyFromItsTime)
{
    PartStart part;
    ASSERT_TRUE(part.complete());
    start_at_zero(part);
    Matrix4x4 marker;
    // A translation that no orbit of radius 30 produces. Rendering an object overwrites its world
    // matrix, so the marker survives exactly as long as the object has not been drawn.
    marker.m[0][3] = 12345.0f;
    for (int i = 1; i < 4; ++i)
        part.get_object(i)->world_mat = marker;

    // The last millisecond before the first orbiter appears. Objects 1 to 3 are the orbiters;
    // object 0 is the centre and is left out of the marking.
    frame_at(part, 11999);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(matrices_equal(part.get_object(i)->get_world_matrix(), marker, 0.0f)) << i;

    frame_at(part, 12000);
    // Drawn at the part time: its orbit controllers place it.
    EXPECT_TRUE(matrices_equal(part.get_object(1)->get_world_matrix(),
                               part.get_object(1)->get_prs(12000).get_matrix(), 1e-4f));
    // The second orbiter is due at 14000, so its marker must be untouched, hence the tolerance of
    // 0.
    EXPECT_TRUE(matrices_equal(part.get_object(2)->get_world_matrix(), marker, 0.0f));

    // Jumping straight past 14000 is fine, since an orbiter's visibility depends on the part time
    // and not on the frames drawn earlier.
    frame_at(part, 16000);
    EXPECT_TRUE(matrices_equal(part.get_object(3)->get_world_matrix(),
                               part.get_object(3)->get_prs(16000).get_matrix(), 1e-4f));
}

// ---- hairy ----

TEST_F(EffectsTest, HairyBuildsItsSceneQuietly)
{
    StderrCapture err;
    PartHairy part;
    EXPECT_EQ(err.finish(), "");
    ASSERT_TRUE(part.complete());
    EXPECT_STREQ(part.get_name(), "part_hairy");
    // The displacement pairs rest vertex i with mesh vertex i, so the two arrays must have the
    // same length.
    EXPECT_EQ(part.get_sphere_rest().size(),
              part.get_sphere()->get_mesh().get_vertex_array().get_count());
    EXPECT_NE(part.get_fur_texture(), nullptr);
    expect_vec_near(part.get_light().get_prs().position, Vector3(0, 10, -20), 0.0f);
    expect_vec_near(part.get_camera().get_prs().position, Vector3(0, 0, -10), 0.0f);

    SceneObject *plane = part.get_greetz_plane();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->get_mesh().get_vertex_array().get_count(), 9u);
    ASSERT_NE(part.get_greetz_background(), nullptr);
    EXPECT_EQ(plane->get_material().get_texture(0), part.get_greetz_background());
    EXPECT_FALSE(plane->get_zwrite());
    EXPECT_NE(part.get_greetz_text(), nullptr);
}

TEST_F(EffectsTest, HairyDisplacesFromRestAndRestoresTheSphere)
{
    PartHairy part;
    ASSERT_TRUE(part.complete());
    start_at_zero(part);
    const std::vector<Vertex> &rest = part.get_sphere_rest();
    const unsigned n = unsigned(rest.size());
    // 2999 and 3000 sit on either side of the switch in amplitude and speed. The second 7777 must
    // give the same vertices as the first, which fails if displacement starts from the already
    // displaced mesh.
    for (unsigned long T : {0ul, 2999ul, 3000ul, 7777ul, 7777ul}) {
        SCOPED_TRACE(T);
        frame_at(part, T);
        const Vertex *v = part.get_sphere()->get_mesh().get_vertex_array().get_data();
        // The expected values come from the effect's own functions, so this checks that draw()
        // applies them to the mesh; the timeline tests check the numbers themselves.
        const float amplitude = part_hairy::displace_amplitude(T);
        const float speed = part_hairy::displace_speed(T);
        // Gathered into one flag over the whole mesh, so that a bad frame reports one failure
        // instead of one for each vertex.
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
        // The last of the ten shells is number 9, with alpha 1 - 0.1 * 9 = 0.1.
        EXPECT_NEAR(part.get_sphere()->get_material().alpha, 0.1f, 1e-6f);
        EXPECT_EQ(get_render_target(), nullptr);
    }
}

// ---- picture ----

TEST_F(EffectsTest, PicBuildsItsPathsQuietly)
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
    // The path has not begun at time 0, so the camera sits at its first point, the same place as
    // at 14000. After 23000 it likewise stays at the last point.
    expect_vec_near(part.get_camera().get_prs(0).position, Vector3(0, 0, -26), 1e-3f);
    expect_vec_near(part.get_camera().get_prs(14000).position, Vector3(0, 0, -26), 1e-3f);
    expect_vec_near(part.get_camera().get_prs(23000).position, Vector3(30, -10, -96), 1e-3f);
    expect_vec_near(part.get_camera().get_prs(40000).position, Vector3(30, -10, -96), 1e-3f);

    const float xs[4] = {1.3f, 0.9f, 0.4f, -0.2f};
    for (int r = 0; r < 5; ++r) {
        const CatmullRomSpline &path = part.get_particle_path(r);
        // Checked with an ASSERT because the loop below indexes four control points.
        ASSERT_EQ(path.get_point_count(), 4) << r;
        EXPECT_TRUE(path.get_arc_parametrization());
        for (int k = 0; k < 4; ++k) {
            const Vector3 &p = path.get_control_point(k);
            // The x values are fixed and run from right to left; the random part of a path is its
            // y, drawn between 0.25 and 0.75.
            EXPECT_FLOAT_EQ(p.x, xs[k]);
            EXPECT_GE(p.y, 0.25f);
            EXPECT_LE(p.y, 0.75f);
            EXPECT_FLOAT_EQ(p.z, 0.0f);
        }
        for (int q = 0; q < 10; ++q) {
            // A particle's delay is multiplied by its number q, so the limit of 0.1 holds the last
            // one, q = 9, back by at most 0.9 of the path.
            EXPECT_GE(part.get_particle_delay(r, q), 0.0f);
            EXPECT_LE(part.get_particle_delay(r, q), 0.1f);
        }
    }
}

// The paths are drawn at random by each construction; a second part leaves the first one's alone.
TEST_F(EffectsTest, PicKeepsItsOwnPathsWhenAnotherIsBuilt)
{
    PartPic first;
    std::vector<Vector3> points;
    // The points are copied by value before the second part exists. References would follow any
    // storage the two parts shared and hide a change.
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 4; ++k)
            points.push_back(first.get_particle_path(r).get_control_point(k));
    const float delay = first.get_particle_delay(4, 9);

    PartPic second;
    bool differs = false;
    for (int r = 0, i = 0; r < 5; ++r)
        for (int k = 0; k < 4; ++k, ++i) {
            EXPECT_EQ(first.get_particle_path(r).get_control_point(k), points[i]) << r << " " << k;
            // One differing point among the twenty is enough. Since x and z are fixed, the
            // difference can only come from the random y values.
            differs |= !(second.get_particle_path(r).get_control_point(k) == points[i]);
        }
    EXPECT_EQ(first.get_particle_delay(4, 9), delay);
    EXPECT_TRUE(differs) << "the second part drew the same paths";
    // The paths belong to each part, but the sprite is one texture object used by both.
    EXPECT_EQ(first.get_sprite(), second.get_sprite());
    EXPECT_NE(first.get_sprite(), nullptr);
}

TEST_F(EffectsTest, PicRipplesFadesAndHoldsTheLastAlpha)
{
    PartPic part;
    start_at_zero(part);
    // The array is held by reference and so shows each frame's changes, while the position below
    // is a copy and keeps the rest value.
    const VertexArray &va = part.get_plane()->get_mesh().get_vertex_array();
    const Vector3 before = va.get_data()[1000].pos;

    // One millisecond before the ripple starts the vertex must be untouched, hence the tolerance
    // of 0.
    frame_at(part, 9999);
    expect_vec_near(va.get_data()[1000].pos, before, 0.0f);
    EXPECT_FLOAT_EQ(part.get_plane()->get_material().alpha, 1.0f);

    frame_at(part, 10000);
    // Raised from its rest position, which construction left in place.
    expect_vec_near(va.get_data()[1000].pos,
                    before + Vector3(0, 0, part_pic::ripple_height(before, 10000)), 1e-5f);

    frame_at(part, 21500);
    EXPECT_NEAR(part.get_plane()->get_material().alpha, 0.5f, 1e-5f);
    // The last frame inside the fade leaves 1 - 2.999 / 3, about 0.00033, and the frame at 25000
    // must not change it. The tolerance of 1e-5 is tight enough to tell this remainder from a
    // plain 0.
    frame_at(part, 22999);
    frame_at(part, 25000);
    EXPECT_NEAR(part.get_plane()->get_material().alpha, 1.0f - 2.999f / 3.0f, 1e-5f);
    EXPECT_EQ(get_render_target(), nullptr);
}

TEST_F(EffectsTest, PicCameraHoldsAtTheEndAndReplaysItsFlight)
{
    PartPic part;
    start_at_zero(part);
    frame_at(part, 15000);
    // Copied, because the view matrix is replaced by the frames that follow and is needed again
    // for the replay.
    const Matrix4x4 flying = get_matrix(XFORM_VIEW);
    EXPECT_TRUE(matrices_equal(flying, part.get_camera().get_view_matrix(15000), 1e-5f));

    frame_at(part, 23000);
    // A fixed camera at the path's last point, looking at the origin, gives the view expected once
    // the flight is over.
    TargetCamera held(Vector3(30, -10, -96), Vector3(0, 0, 0));
    EXPECT_TRUE(
        matrices_equal(get_matrix(XFORM_VIEW), held.get_view_matrix(XFORM_LOCAL_PRS), 1e-4f));

    // Started again, the flight is the same as the first time.
    start_at_zero(part);
    // The frame at 23000 left the camera held at the end, so a matching view here shows that the
    // hold does not outlast a restart.
    frame_at(part, 15000);
    EXPECT_TRUE(matrices_equal(get_matrix(XFORM_VIEW), flying, 1e-5f));
}

// ---- volumetric spheres ----

TEST_F(EffectsTest, VolSphBuildsItsShellsQuietly)
{
    StderrCapture err;
    PartVolSph part;
    EXPECT_EQ(err.finish(), "");
    ASSERT_TRUE(part.complete());
    EXPECT_STREQ(part.get_name(), "volsph");
    ASSERT_NE(part.get_core(), nullptr);
    ASSERT_NE(part.get_shell(), nullptr);
    EXPECT_FALSE(part.get_core()->get_dynamic());
    EXPECT_FALSE(part.get_shell()->get_dynamic());
    EXPECT_EQ(part.get_core()->get_material().get_texture(0), part.get_core_texture());
    EXPECT_NE(part.get_core_texture(), nullptr);
    EXPECT_EQ(part.get_shell()->get_material().get_texture(0), part.get_shell_texture());
    EXPECT_NE(part.get_shell_texture(), nullptr);

    const Material &m = part.get_shell()->get_material();
    // With black diffuse and ambient colours the lights add nothing, and the shell's brightness
    // comes from its emissive colour alone. Together with ONE, ONE blending, each shell adds its
    // own light to what is already drawn.
    EXPECT_EQ(m.emissive_color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(m.diffuse_color, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m.ambient_color, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(part.get_shell()->get_blending());
    EXPECT_EQ(part.get_shell()->src_blend, GLenum(GL_ONE));
    EXPECT_EQ(part.get_shell()->dest_blend, GLenum(GL_ONE));

    expect_vec_near(part.get_light().get_prs().position, Vector3(10, 10, -20), 0.0f);
    expect_vec_near(part.get_camera().get_prs().position, Vector3(0, 0, -6), 0.0f);

    for (int i = 0; i < 5; ++i)
        EXPECT_NE(part.get_credit(i), nullptr) << i;
    // Credit 0 at x = 0.3 (1.2 s in): offset (0.03, -0.25).
    Vector2 a, b;
    part_volsph::credit_corners(0, 1200, a, b);
    // The unshifted band runs from (0.3, 0.4) to (0.8, 0.6), so the offset gives 0.3 + 0.03 = 0.33
    // and 0.4 - 0.25 = 0.15 for the first corner.
    EXPECT_NEAR(a.x, 0.33f, 1e-5f);
    EXPECT_NEAR(a.y, 0.15f, 1e-5f);
    EXPECT_NEAR(b.x, 0.83f, 1e-5f);
    EXPECT_NEAR(b.y, 0.35f, 1e-5f);
}

TEST_F(EffectsTest, VolSphEndsEachFrameAtTheLastShellWithDefaultWinding)
{
    PartVolSph part;
    ASSERT_TRUE(part.complete());
    start_at_zero(part);
    for (unsigned long T : {0ul, 2500ul}) {
        SCOPED_TRACE(T);
        frame_at(part, T);
        // The shells are numbered 0 to 29 and share one object, so after a frame it still carries
        // the last shell's brightness, 1/30, and its scale, about 2.208.
        const float level = part_volsph::shell_level(29);
        EXPECT_EQ(part.get_shell()->get_material().emissive_color,
                  Color(level, level, level, 1.0f));
        const float s = part_volsph::shell_scale(29);
        expect_vec_near(part.get_shell()->get_prs().scale, Vector3(s, s, s), 0.0f);
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        // Clockwise is the front face expected between frames here, unlike OpenGL's own initial
        // GL_CCW. A winding left reversed would carry over into whatever is drawn next, and face
        // culling would then drop the wrong sides.
        EXPECT_EQ(front, GL_CW);
        EXPECT_EQ(get_render_target(), nullptr);
        // Core and shell turn together.
        const float t = T / 1000.0f;
        // The second angle runs at twice the rate of the first: at T = 2500 they are 2.5 and 5.
        EXPECT_EQ(part.get_core()->get_prs().rotation,
                  euler_quaternion(Vector3(t, 2.0f * t, 0.0f)));
        EXPECT_EQ(part.get_shell()->get_prs().rotation, part.get_core()->get_prs().rotation);
    }
}

}  // namespace
