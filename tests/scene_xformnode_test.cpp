// Transform nodes: keys, interpolation, setters and motion controllers.
#include <gtest/gtest.h>

#include <cmath>

#include "orvalis/curve.h"
#include "orvalis/xformnode.h"

namespace {

// Compares each component within eps. An eps of 0 asks for exact equality, which suits values that
// are stored and read back without arithmetic.
void expect_vec(const Vector3 &v, float x, float y, float z, float eps = 1e-4f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Compares the four components, not the rotation they stand for: q and -q turn a vector the same
// way but fail here, so the sign of the result matters too.
void expect_quat(const Quaternion &q, const Quaternion &r, float eps = 1e-5f)
{
    EXPECT_NEAR(q.s, r.s, eps);
    EXPECT_NEAR(q.v.x, r.v.x, eps);
    EXPECT_NEAR(q.v.y, r.v.y, eps);
    EXPECT_NEAR(q.v.z, r.v.z, eps);
}

// Zero tolerance on purpose: the defaults must be exactly the origin, the identity quaternion with
// s first, and unit scale.
void expect_default_prs(const PRS &p)
{
    expect_vec(p.position, 0, 0, 0, 0);
    expect_quat(p.rotation, Quaternion(1, 0, 0, 0), 0);
    expect_vec(p.scale, 1, 1, 1, 0);
}

// Takes the time first, whereas Key takes it last. Rotation and scale default to values that
// change nothing, so most tests give only a position.
Key key_at(uint32_t time, const Vector3 &pos, const Quaternion &rot = Quaternion(),
           const Vector3 &scale = Vector3(1, 1, 1))
{
    return Key(PRS(pos, rot, scale), time);
}

// Builds a controller whose time runs free, so a test can work out the expected sine or cosine
// straight from the time it passes in.
MotionController sine(int type, int axes, float freq, float ampl, float phase)
{
    MotionController c(type, TIME_FREE);
    c.set_control_axis(axes);
    c.set_sin_func(freq, ampl, phase);
    return c;
}

}  // namespace

TEST(PRS, MatrixScalesThenRotatesThenMoves)
{
    // The three scale factors differ, so a matrix that rotated before scaling would not match.
    const Quaternion q(Vector3(0, 0, 1), HALF_PI);
    const PRS prs(Vector3(10, 20, 30), q, Vector3(2, 3, 4));
    const Matrix4x4 m = prs.get_matrix();

    Matrix4x4 t, s;
    t.set_translation(Vector3(10, 20, 30));
    s.set_scaling(Vector4(2, 3, 4, 1));
    // In this product the rightmost factor acts first: scale, then rotation, then translation.
    const Matrix4x4 expected = t * Matrix4x4(q.get_rotation_matrix()) * s;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m[i][j], expected[i][j], 1e-5f) << i << "," << j;

    // (1, 0, 0) scaled to (2, 0, 0), turned by the node's rotation matrix to (0, -2, 0), moved.
    expect_vec(Vector3(1, 0, 0).transformed(m), 10, 18, 30);
}

TEST(XFormNode, NewNodeHoldsTheDefaults)
{
    XFormNode n;
    expect_default_prs(n.get_prs(0));
    expect_default_prs(n.get_prs(XFORM_LOCAL_PRS));
    // A new node has room for five keys but holds none, so the first five adds need no growth.
    EXPECT_EQ(n.get_key_count(), 0);
    EXPECT_EQ(n.get_key_capacity(), 5);
    EXPECT_FALSE(n.get_use_controllers());
    EXPECT_EQ(n.get_key(0), nullptr);
}

TEST(XFormNode, InterpolatesBetweenKeysAndHoldsOutside)
{
    XFormNode n;
    // The later key goes in first, so the results below hold only if add_key sorts by time.
    n.add_key(
        key_at(3000, Vector3(10, 0, 0), Quaternion(Vector3(0, 0, 1), HALF_PI), Vector3(3, 3, 3)));
    n.add_key(key_at(1000, Vector3(0, 0, 0)));
    // Between keys the share of the interval decides: 1500 is a quarter of the way from 1000 to
    // 3000, so x is 10 * 0.25 = 2.5 and the scale is 1 + 2 * 0.25 = 1.5. Before the first key and
    // after the last, the nearest key's values hold.
    const struct {
        uint32_t t;
        float x;
        float sc;
    } cases[] = {
        {0, 0, 1},    {500, 0, 1},   {1000, 0, 1},  {1500, 2.5f, 1.5f},
        {2000, 5, 2}, {3000, 10, 3}, {5000, 10, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        const PRS p = n.get_prs(c.t);
        expect_vec(p.position, c.x, 0, 0);
        expect_vec(p.scale, c.sc, c.sc, c.sc);
    }
    // Halfway in time gives half the angle, a quarter turn becoming an eighth.
    expect_quat(n.get_prs(2000).rotation, Quaternion(Vector3(0, 0, 1), QUARTER_PI));
    expect_quat(n.get_prs(5000).rotation, Quaternion(Vector3(0, 0, 1), HALF_PI));

    // Keyed values replace the own values entirely.
    n.set_position(Vector3(100, 100, 100));
    expect_vec(n.get_prs(2000).position, 5, 0, 0);
    expect_vec(n.get_prs(XFORM_LOCAL_PRS).position, 100, 100, 100);
}

TEST(XFormNode, StorageDoublesAndKeysStaySorted)
{
    XFormNode n;
    // Five keys out of order fill the initial storage exactly, so sorting is tested before any
    // growth.
    const uint32_t times[] = {200, 0, 400, 100, 300};
    for (uint32_t t : times)
        n.add_key(key_at(t, Vector3(static_cast<float>(t), 0, 0)));
    EXPECT_EQ(n.get_key_count(), 5);
    EXPECT_EQ(n.get_key_capacity(), 5);
    // Each key's x equals its time, so a misplaced key would show up as a wrong position here.
    expect_vec(n.get_prs(350).position, 350, 0, 0);

    // The sixth key doubles the storage from 5 to 10 and also lands in the middle of the list, so
    // growth and insertion happen in one call.
    n.add_key(key_at(250, Vector3(-1, 0, 0)));
    EXPECT_EQ(n.get_key_count(), 6);
    EXPECT_EQ(n.get_key_capacity(), 10);
    const uint32_t sorted[] = {0, 100, 200, 250, 300, 400};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(n.get_key_at(i).time, sorted[i]);
    // 225 lies halfway between the keys at 200 and 250, whose x values are 200 and -1, so x is 199
    // / 2 = 99.5.
    expect_vec(n.get_prs(225).position, 99.5f, 0, 0);

    // Adds keys at 500, 600, 700 and 800, which brings the count to ten and fills the storage. The
    // key at 1000 is the eleventh and doubles it to 20.
    for (uint32_t t = 500; t < 900; t += 100)
        n.add_key(key_at(t, Vector3()));
    n.add_key(key_at(1000, Vector3()));
    EXPECT_EQ(n.get_key_count(), 11);
    EXPECT_EQ(n.get_key_capacity(), 20);
}

TEST(XFormNode, KeyAtAnExistingTimeReplacesItsValues)
{
    XFormNode n;
    n.add_key(key_at(100, Vector3(1, 0, 0)));
    n.add_key(key_at(200, Vector3(2, 0, 0)));
    // A second key at time 100 overwrites the first one's values instead of adding an entry, so
    // times stay unique in the list.
    n.add_key(key_at(100, Vector3(7, 0, 0)));
    EXPECT_EQ(n.get_key_count(), 2);
    ASSERT_NE(n.get_key(100), nullptr);
    EXPECT_EQ(n.get_key(100)->time, 100u);
    expect_vec(n.get_key(100)->position, 7, 0, 0);
    // get_key finds exact times only. It neither interpolates nor returns a neighbour.
    EXPECT_EQ(n.get_key(150), nullptr);
}

TEST(XFormNode, DeleteKeyMovesLaterKeysDown)
{
    XFormNode n;
    for (uint32_t t : {0u, 100u, 200u})
        n.add_key(key_at(t, Vector3(static_cast<float>(t), 0, 0)));
    // Deleting a time that has no key changes nothing.
    n.delete_key(150);
    EXPECT_EQ(n.get_key_count(), 3);
    n.delete_key(100);
    EXPECT_EQ(n.get_key_count(), 2);
    EXPECT_EQ(n.get_key_at(1).time, 200u);
    expect_vec(n.get_prs(100).position, 100, 0, 0);  // now between 0 and 200
    // Once the last key is gone, get_prs falls back to the node's own values, still the defaults
    // here. The delete after that runs on an empty list and does nothing.
    n.delete_key(0);
    n.delete_key(200);
    EXPECT_EQ(n.get_key_count(), 0);
    n.delete_key(200);
    expect_default_prs(n.get_prs(100));
}

TEST(XFormNode, SettersActOnTheExactKeyOrOnTheOwnValues)
{
    XFormNode n;
    // A call that names a time acts on the key at that time and is ignored if there is none. A
    // call without a time acts on the own values, which get_prs returns for any time while there
    // are no keys.
    n.set_position(Vector3(1, 2, 3), 1234);  // no keys: nothing
    expect_default_prs(n.get_prs(XFORM_LOCAL_PRS));
    n.set_position(Vector3(1, 2, 3));
    expect_vec(n.get_prs(0).position, 1, 2, 3);

    n.add_key(key_at(1000, Vector3(0, 0, 0)));
    n.add_key(key_at(2000, Vector3(0, 0, 0)));
    n.set_position(Vector3(9, 9, 9), 1500);  // between keys: nothing
    n.translate(Vector3(9, 9, 9), 1500);
    n.scale(Vector3(9, 9, 9), 1500);
    expect_vec(n.get_prs(1000).position, 0, 0, 0);
    expect_vec(n.get_prs(2000).position, 0, 0, 0);
    EXPECT_EQ(n.get_key_count(), 2);

    // On the key at 2000, translate adds, 4 + 1 = 5, while scale multiplies, so (2, 2, 2) by (1,
    // 2, 3) gives (2, 4, 6).
    n.set_position(Vector3(4, 0, 0), 2000);
    n.translate(Vector3(1, 0, 0), 2000);
    n.set_scaling(Vector3(2, 2, 2), 2000);
    n.scale(Vector3(1, 2, 3), 2000);
    const PRS k = n.get_prs(2000);
    expect_vec(k.position, 5, 0, 0);
    expect_vec(k.scale, 2, 4, 6);
    expect_vec(n.get_prs(XFORM_LOCAL_PRS).position, 1, 2, 3);  // own values untouched
}

TEST(XFormNode, RotationsComposeOnTheLeft)
{
    // The two turns are about different axes, so qb * qa and qa * qb differ and the order of the
    // factors is really tested.
    const Quaternion qa(Vector3(1, 0, 0), 0.3f);
    const Quaternion qb(Vector3(0, 1, 0), 0.7f);
    XFormNode n;
    n.set_rotation(qa);
    n.rotate(qb);
    expect_quat(n.local_prs.rotation, qb * qa);

    const Vector3 e(0.1f, 0.2f, 0.3f);
    // A vector argument holds one angle per axis, combined as the x turn times the y turn times
    // the z turn. set_rotation replaces the old rotation with this product, and rotate multiplies
    // it in.
    const Quaternion qe = Quaternion(Vector3(1, 0, 0), e.x) * Quaternion(Vector3(0, 1, 0), e.y) *
                          Quaternion(Vector3(0, 0, 1), e.z);
    n.set_rotation(e);
    expect_quat(n.local_prs.rotation, qe);
    n.rotate(e);
    expect_quat(n.local_prs.rotation, qe * qe);
}

TEST(XFormNode, RotateFromMatrixUsesTheDiagonal)
{
    // A quarter turn about z has the diagonal (0, 0, 1).
    XFormNode n;
    // The square roots magnify rounding of the zero diagonal entries to about 2e-4.
    n.rotate(Quaternion(Vector3(0, 0, 1), HALF_PI).get_rotation_matrix());
    // The node starts at the identity, so what it holds now comes from the matrix alone.
    expect_quat(n.local_prs.rotation, Quaternion(Vector3(0, 0, 1), HALF_PI), 1e-3f);

    // Off-diagonal elements are ignored: the opposite turn gives the same quaternion.
    XFormNode m;
    m.rotate(Quaternion(Vector3(0, 0, 1), -HALF_PI).get_rotation_matrix());
    expect_quat(m.local_prs.rotation, Quaternion(Vector3(0, 0, 1), HALF_PI), 1e-3f);

    // A diagonal that rounding pushed just past the identity must not give NaN.
    Matrix3x3 nearly;
    // In the usual square-root form, a term such as 1 + 1 - 1 - 1.000001 comes out slightly below
    // zero, and its root would be NaN.
    nearly[2][2] = 1.000001f;
    XFormNode r;
    r.rotate(nearly);
    const Quaternion q = r.local_prs.rotation;
    EXPECT_TRUE(std::isfinite(q.s) && std::isfinite(q.v.x) && std::isfinite(q.v.y) &&
                std::isfinite(q.v.z));
    expect_quat(q, Quaternion(), 1e-3f);
}

TEST(XFormNode, CopiesOwnTheirKeysAndControllers)
{
    XFormNode a;
    // Six keys push the storage from 5 to 10, so the copies have to reproduce grown storage and
    // not just the initial size.
    for (uint32_t t = 0; t < 6; ++t)
        a.add_key(key_at(t * 100, Vector3(static_cast<float>(t), 0, 0)));
    a.add_controller(sine(CTRL_SIN, CTRL_Y, 1, 1, 0), CTRL_TRANSLATION);

    XFormNode b(a);
    XFormNode c;
    c = a;
    // Both changes to the source come after the copies were made. If storage were shared, the
    // copies would show x = 50 at time 100 and only five keys.
    a.set_position(Vector3(50, 0, 0), 100);
    a.delete_key(500);
    for (XFormNode *n : {&b, &c}) {
        EXPECT_EQ(n->get_key_count(), 6);
        EXPECT_EQ(n->get_key_capacity(), 10);
        expect_vec(n->get_key(100)->position, 1, 0, 0);
        EXPECT_EQ(n->get_controllers(CTRL_TRANSLATION).size(), 1u);
        EXPECT_TRUE(n->get_use_controllers());
    }
}

TEST(XFormNode, ControllerKindsAndTheListTheyGoTo)
{
    XFormNode n;
    MotionController c(CTRL_SIN, TIME_FREE);
    // A kind that names no list stores the controller nowhere, yet the node still switches
    // controllers on.
    n.add_controller(c, 7);
    EXPECT_TRUE(n.get_use_controllers());
    for (int kind : {CTRL_TRANSLATION, CTRL_ROTATION, CTRL_SCALING})
        EXPECT_TRUE(n.get_controllers(kind).empty());

    n.add_controller(c, CTRL_ROTATION);
    n.add_controller(c, CTRL_SCALING);
    n.add_controller(c, CTRL_SCALING);
    EXPECT_EQ(n.get_controllers(CTRL_TRANSLATION).size(), 0u);
    EXPECT_EQ(n.get_controllers(CTRL_ROTATION).size(), 1u);
    EXPECT_EQ(n.get_controllers(CTRL_SCALING).size(), 2u);
    // Reading is looser than adding: an unknown kind returns the scaling list itself, as the equal
    // addresses show.
    EXPECT_EQ(&n.get_controllers(9), &n.get_controllers(CTRL_SCALING));
}

TEST(Controllers, SineAndCosineCircleTheNode)
{
    XFormNode n;
    n.set_position(Vector3(5, 1, -2));
    // Sine on x and cosine on z with the same amplitude add up, since both controllers sit on the
    // same list. The node moves on a circle around its own position, with y unchanged.
    n.add_controller(sine(CTRL_SIN, CTRL_X, 1, 30, 0), CTRL_TRANSLATION);
    n.add_controller(sine(CTRL_COS, CTRL_Z, 1, 30, 0), CTRL_TRANSLATION);
    for (uint32_t t : {1u, 250u, 1000u, 2500u, 7777u}) {
        SCOPED_TRACE(t);
        // Times are in milliseconds, but the controllers work in seconds.
        const double s = t / 1000.0;
        const Vector3 p = n.get_prs(t).position;
        expect_vec(p, 5 + 30 * static_cast<float>(std::sin(s)), 1,
                   -2 + 30 * static_cast<float>(std::cos(s)), 1e-3f);
        const Vector3 d = p - Vector3(5, 1, -2);
        // Because sin² + cos² = 1, the distance from the centre equals the amplitude at every time
        // tried.
        EXPECT_NEAR(d.length(), 30.0f, 1e-3f);
    }
    // The own values ignore the controllers.
    expect_vec(n.get_prs(XFORM_LOCAL_PRS).position, 5, 1, -2);
}

TEST(Controllers, PhaseIsInSecondsAddedBeforeTheFrequency)
{
    const struct {
        int type;
        float freq, ampl, phase;
        uint32_t t;
        double expected;
    } cases[] = {
        {CTRL_SIN, 2, 1, 0.5f, 1000, std::sin((1.0 + 0.5) * 2)},  // not sin(1 * 2 + 0.5)
        {CTRL_COS, 3, 4, 0.25f, 500, 4 * std::cos((0.5 + 0.25) * 3)},
        {CTRL_SIN, 1, 50, 0.8f, 2000, 50 * std::sin(2.8)},
        {CTRL_COS, 0.5f, -2, 0, 0, -2 * std::cos(0.0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        // With all three axes flagged, the same value appears on each of them.
        const Vector3 v = sine(c.type, CTRL_X | CTRL_Y | CTRL_Z, c.freq, c.ampl, c.phase).eval(c.t);
        expect_vec(v, static_cast<float>(c.expected), static_cast<float>(c.expected),
                   static_cast<float>(c.expected), 1e-5f);
    }
    // Only y is flagged, so x and z stay 0. The angle is (1 + 0.5) * 2 = 3.
    expect_vec(sine(CTRL_SIN, CTRL_Y, 2, 1, 0.5f).eval(1000), 0, static_cast<float>(std::sin(3.0)),
               0, 1e-5f);
}

TEST(Controllers, FrequencyAndAmplitudeFunctionsTakeSeconds)
{
    MotionController c = sine(CTRL_SIN, CTRL_X, 100, 100, 0);
    // The functions take over from the constant frequency and amplitude of 100 set just before,
    // and each is called with the time in seconds.
    c.set_sin_func([](float s) { return s; }, [](float s) { return 2.0f * s; });
    // At 1.5 s: sin(1.5 * 1.5) * 3.
    expect_vec(c.eval(1500), static_cast<float>(3.0 * std::sin(2.25)), 0, 0, 1e-5f);
}

TEST(Controllers, KeyTimeSkipsControllers)
{
    XFormNode n;
    n.add_key(key_at(1000, Vector3(1, 0, 0)));
    n.add_key(key_at(2000, Vector3(1, 0, 0)));
    n.add_controller(sine(CTRL_COS, CTRL_Y, 1, 10, 0), CTRL_TRANSLATION);
    // At the exact time of a key the keyed value comes back untouched; the cosine would otherwise
    // add about 5.4 to y. Between keys and after the last one, the controller's offset is added to
    // the keyed position.
    expect_vec(n.get_prs(1000).position, 1, 0, 0);
    expect_vec(n.get_prs(1500).position, 1, static_cast<float>(10 * std::cos(1.5)), 0, 1e-4f);
    expect_vec(n.get_prs(3000).position, 1, static_cast<float>(10 * std::cos(3.0)), 0, 1e-4f);
}

TEST(Controllers, RotationAndScalingControllers)
{
    XFormNode n;
    const Quaternion base(Vector3(0, 1, 0), 0.4f);
    n.set_rotation(base);
    MotionController spin = sine(CTRL_SIN, CTRL_Z, 1, 1, 0);
    // The controller's z value is taken as an angle about z, and that turn is multiplied onto the
    // node's rotation from the left.
    n.add_controller(spin, CTRL_ROTATION);
    const float a = static_cast<float>(std::sin(0.5));
    expect_quat(n.get_prs(500).rotation, Quaternion(Vector3(0, 0, 1), a) * base);

    XFormNode s;
    s.set_scaling(Vector3(2, 3, 4));
    // Scaling controllers multiply the own scale. At time 0 the cosine gives 2, so x is 2 * 2 = 4
    // and z is 4 * 2 = 8, while y becomes 3 * 0 = 0.
    s.add_controller(sine(CTRL_COS, CTRL_X | CTRL_Z, 1, 2, 0), CTRL_SCALING);
    // Unflagged axes scale by 0.
    expect_vec(s.get_prs(0).scale, 4, 0, 8);
}

TEST(Controllers, TimeModes)
{
    MotionController wrap(CTRL_SIN, TIME_WRAP);
    wrap.set_sin_func(1, 1, 0);
    // 5500 wraps to 5500 - 3000 = 2500. Wrapping by the range's length of 2000 would give 1500
    // instead. A time already below the period, such as 2500, is used as it is.
    wrap.set_time_range(1000, 3000);  // the period is 3000, not the range's length
    const float at2500 = static_cast<float>(std::sin(2.5));
    expect_vec(wrap.eval(5500), at2500, at2500, at2500, 1e-5f);
    expect_vec(wrap.eval(2500), at2500, at2500, at2500, 1e-5f);

    MotionController clamp(CTRL_SIN, TIME_CLAMP);
    clamp.set_sin_func(1, 1, 0);
    // Clamping pulls 0 up to 1000 and 9000 down to 3000 before the sine is taken.
    clamp.set_time_range(1000, 3000);
    const float at1 = static_cast<float>(std::sin(1.0)), at3 = static_cast<float>(std::sin(3.0));
    expect_vec(clamp.eval(0), at1, at1, at1, 1e-5f);
    expect_vec(clamp.eval(9000), at3, at3, at3, 1e-5f);
    clamp.set_time_mode(17);  // unknown modes clamp
    expect_vec(clamp.eval(9000), at3, at3, at3, 1e-5f);

    MotionController free_run(CTRL_SIN, TIME_FREE);
    free_run.set_sin_func(1, 1, 0);
    // In free mode the range is stored but has no effect on the time, so 9000 is used as 9
    // seconds.
    free_run.set_time_range(1000, 3000);
    const float at9 = static_cast<float>(std::sin(9.0));
    expect_vec(free_run.eval(9000), at9, at9, at9, 1e-5f);

    // A zero period leaves the time alone instead of dividing by zero.
    MotionController zero(CTRL_SIN, TIME_WRAP);
    zero.set_sin_func(1, 1, 0);
    expect_vec(zero.eval(2000), static_cast<float>(std::sin(2.0)),
               static_cast<float>(std::sin(2.0)), static_cast<float>(std::sin(2.0)), 1e-5f);
}

TEST(Controllers, CurveControllerFollowsTheClampedPath)
{
    CatmullRomSpline path;
    path.add_control_point(Vector3(0, 0, 0));
    path.add_control_point(Vector3(10, 5, 0));
    path.add_control_point(Vector3(20, 0, 8));
    // The controller keeps a pointer to the path and not a copy, as get_curve shows, so the path
    // is declared first and must outlive it.
    MotionController c(&path, 14000, 23000, TIME_CLAMP);
    EXPECT_EQ(c.get_curve(), &path);
    EXPECT_EQ(c.get_start_time(), 14000u);
    EXPECT_EQ(c.get_end_time(), 23000u);
    EXPECT_EQ(c.get_control_axis(), CTRL_X | CTRL_Y | CTRL_Z);
    for (uint32_t t : {0u, 13999u, 14000u})
        expect_vec(c.eval(t), 0, 0, 0);
    // 18500 is halfway through the range, (18500 - 14000) / 9000 = 0.5, which falls on the middle
    // one of the three control points.
    expect_vec(c.eval(18500), 10, 5, 0);
    // The last time is close to the top of the 32-bit range and still clamps to the end of the
    // path instead of overflowing.
    for (uint32_t t : {23000u, 30000u, 0xFFFFFFFEu})
        expect_vec(c.eval(t), 20, 0, 8);

    // The axis flags also filter a curve's position: only its y passes, and the other two become
    // 0.
    c.set_control_axis(CTRL_Y);
    expect_vec(c.eval(18500), 0, 5, 0);

    XFormNode n;
    n.set_position(Vector3(100, 0, 0));
    c.set_control_axis(CTRL_X | CTRL_Y | CTRL_Z);
    n.add_controller(c, CTRL_TRANSLATION);
    // The path's end point is an offset added to the node's own position, 100 + 20 = 120, so the
    // path need not start where the node stands.
    expect_vec(n.get_prs(30000).position, 120, 0, 8);
    expect_vec(n.get_prs(XFORM_LOCAL_PRS).position, 100, 0, 0);

    // Without a curve the controller contributes nothing.
    MotionController none(CTRL_CURVE, TIME_CLAMP);
    none.set_time_range(0, 1000);
    expect_vec(none.eval(500), 0, 0, 0, 0);
    // An unknown controller type also evaluates to the zero vector.
    MotionController other(9, TIME_FREE);
    expect_vec(other.eval(500), 0, 0, 0, 0);
}
