// Cameras: lens settings, the free and look-at view matrices, zoom, pan and roll.
#include <gtest/gtest.h>

#include <cmath>

#include "orvalis/camera.h"
#include "orvalis/renderstate.h"

namespace {

// An eps of 0 turns the check into exact equality, which the tests use for values that are merely
// stored and read back. Results of trigonometry or quaternion products need the small default
// tolerance.
void expect_vec(const Vector3 &v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Rows are written as they are indexed, m[row][column], so a translation stands in the fourth
// column: {0, 0, 1, 10} adds 10 to z. Taking the array by reference makes the compiler insist on
// exactly four by four.
void expect_rows(const Matrix4x4 &m, const float (&rows)[4][4], float eps = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m[i][j], rows[i][j], eps) << "row " << i << " column " << j;
}

// Returns the matrix that activate leaves in the view slot of the render state. The slot is loaded
// with a (7, 7, 7) translation beforehand, so a camera that multiplied onto the old view would
// show those sevens in the fourth column.
Matrix4x4 view_after(Camera &cam, uint32_t time)
{
    Matrix4x4 junk;
    junk.set_translation(Vector3(7, 7, 7));
    set_matrix(XFORM_VIEW, junk, 0);  // activate must replace, not multiply
    cam.activate(time);
    return get_matrix(XFORM_VIEW, 0);
}

}  // namespace

TEST(Camera, DefaultsAndLens)
{
    Camera c;
    EXPECT_FLOAT_EQ(c.get_fov(), QUARTER_PI);
    EXPECT_FLOAT_EQ(c.get_clipping_plane(0), 1.0f);
    EXPECT_FLOAT_EQ(c.get_clipping_plane(1), 1000.0f);
    expect_vec(c.get_up_vector(), 0, 1, 0, 0);
    EXPECT_TRUE(c.name.empty());

    c.set_clipping_plane(5, 1);
    EXPECT_FLOAT_EQ(c.get_clipping_plane(0), 1.0f);
    // Index 7 reads back the far plane that was stored through index 1, and -1 further down does
    // the same. Index 0 is the near plane, and a write to one side must leave the other as it was.
    EXPECT_FLOAT_EQ(c.get_clipping_plane(7), 5.0f);
    c.set_clipping_plane(0.5f, 0);
    EXPECT_FLOAT_EQ(c.get_clipping_plane(0), 0.5f);
    c.set_clipping_planes(2, 300);
    EXPECT_FLOAT_EQ(c.get_clipping_plane(0), 2.0f);
    EXPECT_FLOAT_EQ(c.get_clipping_plane(-1), 300.0f);
    c.set_fov(-3.0f);  // not validated
    EXPECT_FLOAT_EQ(c.get_fov(), -3.0f);

    TargetCamera t(Vector3(1, 2, 3), Vector3(4, 5, 6));
    EXPECT_FLOAT_EQ(t.get_fov(), QUARTER_PI);
    expect_vec(t.get_prs(XFORM_LOCAL_PRS).position, 1, 2, 3, 0);
    expect_vec(t.get_target(XFORM_LOCAL_PRS), 4, 5, 6, 0);
}

TEST(Camera, FreeCameraView)
{
    Camera c;
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    expect_rows(view_after(c, XFORM_LOCAL_PRS), identity, 0);

    // The view undoes the camera's placement, hence the opposite sign: a camera at z = -10 gives
    // +10 in the matrix, and the world origin lies 10 in front of it.
    c.set_position(Vector3(0, 0, -10));
    const float moved[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 10}, {0, 0, 0, 1}};
    expect_rows(view_after(c, XFORM_LOCAL_PRS), moved);

    // Moved by -p first, then rotated by the inverse rotation's matrix.
    const Quaternion q(Vector3(0, 1, 0), 0.6f);
    c.set_position(Vector3(1, 2, 3));
    c.set_rotation(q);
    Matrix4x4 t;
    t.set_translation(Vector3(-1, -2, -3));
    // With column vectors the rightmost factor acts first, so t takes the camera to the origin
    // before the rotation is undone. In the reverse order the rotation would also turn the offset,
    // and (1, 2, 3) would no longer map to zero.
    const Matrix4x4 expected = Matrix4x4(q.inverse().get_rotation_matrix()) * t;
    const Matrix4x4 v = view_after(c, XFORM_LOCAL_PRS);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(v[i][j], expected[i][j], 1e-5f);
    // The camera's own position maps to the eye.
    expect_vec(Vector3(1, 2, 3).transformed(v), 0, 0, 0);
}

TEST(Camera, FreeCameraFollowsItsKeys)
{
    Camera c;
    c.add_key(Key(PRS(Vector3(0, 0, 0), Quaternion(), Vector3(1, 1, 1)), 0));
    c.add_key(Key(PRS(Vector3(0, 0, -20), Quaternion(), Vector3(1, 1, 1)), 1000));
    // Time 500 is halfway between the keys, so z is -10 and the view carries +10. The camera's own
    // position is still the origin, so a zero here would mean that the keys had been ignored.
    EXPECT_NEAR(view_after(c, 500)[2][3], 10.0f, 1e-5f);
}

TEST(TargetCamera, LookAtRows)
{
    TargetCamera t(Vector3(0, 0, -10), Vector3(0, 0, 0));
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 10}, {0, 0, 0, 1}};
    expect_rows(view_after(t, XFORM_LOCAL_PRS), rows);

    // From +x looking back at the origin: the view axis is -x, right is +z.
    TargetCamera side(Vector3(10, 0, 0), Vector3(0, 0, 0));
    // The first three rows are right, up and view axis. The last column is minus the dot product
    // of each row with the eye: for the axis (-1, 0, 0) and the eye (10, 0, 0) that is -(-10) =
    // 10.
    const float side_rows[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 10}, {0, 0, 0, 1}};
    expect_rows(view_after(side, XFORM_LOCAL_PRS), side_rows);

    // The target keeps its own keys.
    TargetCamera k(Vector3(0, 5, 0), Vector3(0, 0, 0));
    k.target.add_key(Key(PRS(Vector3(0, 5, 10), Quaternion(), Vector3(1, 1, 1)), 0));
    k.target.add_key(Key(PRS(Vector3(0, 5, 30), Quaternion(), Vector3(1, 1, 1)), 2000));
    // Halfway between z = 10 and z = 30. The camera has no keys and stays at (0, 5, 0), so the
    // target must appear straight ahead at distance 20 and the camera's own place at zero.
    expect_vec(k.get_target(1000), 0, 5, 20);
    const Matrix4x4 v = view_after(k, 1000);
    expect_vec(Vector3(0, 5, 20).transformed(v), 0, 0, 20);
    expect_vec(Vector3(0, 5, 0).transformed(v), 0, 0, 0);
}

TEST(TargetCamera, RollIsTakenModuloPiAndStartsFromUpEachTime)
{
    TargetCamera t(Vector3(0, 0, -10), Vector3(0, 0, 0));
    t.roll(HALF_PI, XFORM_LOCAL_PRS);
    const Vector3 up = t.get_up_vector();
    // Only the size of x is checked, which leaves the direction of a quarter roll open.
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
    EXPECT_NEAR(up.z, 0.0f, 1e-5f);

    t.roll(HALF_PI, XFORM_LOCAL_PRS);  // does not accumulate
    expect_vec(t.get_up_vector(), up.x, up.y, up.z);

    // A half turn reduces to zero and gives back the upright vector; without the reduction it
    // would be (0, -1, 0).
    t.roll(PI, XFORM_LOCAL_PRS);
    expect_vec(t.get_up_vector(), 0, 1, 0);
    t.roll(PI + 0.25f, XFORM_LOCAL_PRS);
    TargetCamera u(Vector3(0, 0, -10), Vector3(0, 0, 0));
    u.roll(0.25f, XFORM_LOCAL_PRS);
    // The looser tolerance allows for the float rounding that comes from adding PI and taking it
    // off again.
    expect_vec(t.get_up_vector(), u.get_up_vector().x, u.get_up_vector().y, u.get_up_vector().z,
               1e-4f);

    // The rolled up vector turns the view's x and y rows.
    const Matrix4x4 v = view_after(t, XFORM_LOCAL_PRS);
    // Rolling by 0.25 turns right and up within the x-y plane, so the right row becomes about
    // (0.969, ±0.247, 0).
    EXPECT_NEAR(v[0][0], std::cos(0.25f), 1e-3f);
    EXPECT_NEAR(std::fabs(v[0][1]), std::sin(0.25f), 1e-3f);
}

TEST(BaseCamera, RollAboutTheNodesViewAxis)
{
    Camera c;
    c.roll(HALF_PI, XFORM_LOCAL_PRS);
    expect_vec(c.get_up_vector(), -1, 0, 0);
    c.roll(PI, XFORM_LOCAL_PRS);  // no reduction for the base camera
    // This also shows that each roll starts from the unrolled up vector: a half turn on top of the
    // earlier quarter turn would give (1, 0, 0).
    expect_vec(c.get_up_vector(), 0, -1, 0);

    c.set_rotation(Quaternion(Vector3(0, 1, 0), HALF_PI));  // view axis becomes (1, 0, 0)
    c.roll(HALF_PI, XFORM_LOCAL_PRS);
    // A quarter turn about the new axis (1, 0, 0) carries y to z, so the roll must use the node's
    // rotated axis and not the world's z.
    expect_vec(c.get_up_vector(), 0, 0, 1);
}

TEST(BaseCamera, ZoomAndPan)
{
    Camera c;
    c.zoom(5, XFORM_LOCAL_PRS);
    expect_vec(c.get_prs(XFORM_LOCAL_PRS).position, 0, 0, 5);

    // With a rotation the moves follow the inverse rotation of the axes.
    const Quaternion q(Vector3(0, 1, 0), HALF_PI);
    // Putting the position back to the origin leaves the move alone in the result, so it can be
    // compared directly with the rotated offset.
    c.set_position(Vector3(0, 0, 0));
    c.set_rotation(q);
    c.zoom(2, XFORM_LOCAL_PRS);
    const Vector3 z = Vector3(0, 0, 2).transformed(q.inverse());
    expect_vec(c.get_prs(XFORM_LOCAL_PRS).position, z.x, z.y, z.z);

    c.set_position(Vector3(0, 0, 0));
    c.pan(Vector2(3, 4), XFORM_LOCAL_PRS);
    const Vector3 r = Vector3(3, 0, 0).transformed(q.inverse());
    // The rotation is about y, so the vertical part of the pan arrives unchanged as 4 and only the
    // sideways part is turned.
    expect_vec(c.get_prs(XFORM_LOCAL_PRS).position, r.x, 4, r.z);

    // zoom at a key time moves that key; pan always moves the own position.
    Camera k;
    k.add_key(Key(PRS(), 100));
    k.zoom(3, 100);
    expect_vec(k.get_key(100)->position, 0, 0, 3);
    k.zoom(3, 150);  // no key there: nothing
    expect_vec(k.get_key(100)->position, 0, 0, 3);
    // Neither zoom fell back to the camera's own position, not even the one at time 150 that found
    // no key.
    expect_vec(k.get_prs(XFORM_LOCAL_PRS).position, 0, 0, 0);
    k.pan(Vector2(1, 2), 100);
    expect_vec(k.get_prs(XFORM_LOCAL_PRS).position, 1, 2, 0);
    expect_vec(k.get_key(100)->position, 0, 0, 3);
}

TEST(Camera, CopyAssignmentFromATemporary)
{
    TargetCamera cam(Vector3(0, 0, -10), Vector3(0, 0, 0));
    cam.add_key(Key(PRS(), 5));
    cam.set_fov(1.0f);
    cam = TargetCamera(Vector3(0, 0, 0), Vector3(1, 0, 0));
    // Assignment replaces the whole state: the key at time 5 goes, the lens returns to the
    // default, and the target is taken over. The temporary is gone by the time these values are
    // read, so the camera must not depend on it.
    EXPECT_EQ(cam.get_key_count(), 0);
    EXPECT_FLOAT_EQ(cam.get_fov(), QUARTER_PI);
    expect_vec(cam.get_target(XFORM_LOCAL_PRS), 1, 0, 0, 0);

    // Deleting through the base pointer is defined only if BaseCamera has a virtual destructor,
    // which must also release what the derived camera holds. Nothing is asserted; running the
    // delete is the check.
    BaseCamera *base = new TargetCamera(Vector3(0, 0, -1), Vector3(0, 0, 0));
    delete base;
}
