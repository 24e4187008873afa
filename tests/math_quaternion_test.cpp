// Quaternions (algebra, rotation sense, slerp) and bases.
#include <cmath>
#include <cstddef>
#include <sstream>

#include <gtest/gtest.h>

#include "math/orvmath.h"
#include "support/mathnear.h"

static_assert(sizeof(Quaternion) == 16, "Quaternion is four packed floats");
// The memory order s, x, y, z matches the order of the four-number constructor, which matters to
// code that reads the quaternion as raw floats.
static_assert(offsetof(Quaternion, s) == 0 && offsetof(Quaternion, v) == 4, "scalar part first");

namespace {

using mathnear::near3;
using mathnear::near3x3;

::testing::AssertionResult nearq(const Quaternion &got, const Quaternion &want, float eps = 1e-5f)
{
    // Components are compared one by one, so q and -q count as different although they stand for
    // the same rotation. The slerp tests rely on this to check the sign.
    if (std::fabs(got.s - want.s) <= eps && near3(got.v, want.v, eps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

// True when none of the four components is a NaN or an infinity.
bool finite(const Quaternion &q)
{
    return std::isfinite(q.s) && std::isfinite(q.v.x) && std::isfinite(q.v.y) &&
           std::isfinite(q.v.z);
}

const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

}  // namespace

TEST(Quaternion, ConstructionAndIdentity)
{
    Quaternion q;
    EXPECT_EQ(q, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(Quaternion(2, Vector3(3, 4, 5)), Quaternion(2, 3, 4, 5));
    // The constructor uses half the angle: cos(PI / 2) = 0 is the scalar and sin(PI / 2) = 1 times
    // the axis (0, 0, 2) is the vector part.
    Quaternion r(Vector3(0, 0, 2), PI);  // the axis is not normalised
    EXPECT_TRUE(nearq(r, Quaternion(0, 0, 0, 2)));
    r.reset_identity();
    EXPECT_EQ(r, Quaternion());
}

TEST(Quaternion, RotatesVectorsRightHandedButItsMatrixTheOtherWay)
{
    Quaternion q(Z, HALF_PI);
    EXPECT_TRUE(near3(X.transformed(q), Y));
    // Going through the matrix turns the other way, so x lands on -y. Swapping one path for the
    // other reverses the rotation unless the matrix is transposed.
    EXPECT_TRUE(near3(X.transformed(q.get_rotation_matrix()), -Y));
    Vector3 v = X;
    EXPECT_EQ(&v.transform(q), &v);
    EXPECT_TRUE(near3(v, Y));
}

TEST(Quaternion, RotationMatrixIsTheTransposedAxisAngleMatrix)
{
    struct Case {
        Vector3 axis;
        float angle;
    } cases[] = {
        {X, 0.7f},
        {Y, -1.3f},
        {Z, 2.9f},
        {Vector3(1, 2, 3).normalized(), 0.45f},
        {Vector3(-1, 1, 0).normalized(), PI},
    };
    for (const Case &c : cases) {
        Quaternion q(c.axis, c.angle);
        Matrix3x3 r;
        r.set_rotation(c.axis, c.angle);
        // The transpose of a rotation is its inverse, which is why the quaternion's matrix turns
        // the opposite way. The half turn is a case where both senses meet.
        EXPECT_TRUE(near3x3(q.get_rotation_matrix(), r.transposed())) << c.axis << " " << c.angle;
        // Vector3::transform(q) is the rotation r itself.
        Vector3 p(0.3f, -2, 1.5f);
        EXPECT_TRUE(near3(p.transformed(q), p.transformed(r))) << c.axis << " " << c.angle;
    }
}

TEST(Quaternion, HamiltonProduct)
{
    // The three imaginary units and -1, for checking the product signs one at a time, such as i *
    // j = k but j * i = -k.
    Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1), minus_one(-1, 0, 0, 0);
    struct Case {
        Quaternion p, q, want;
    } cases[] = {
        {i, j, k},
        {j, k, i},
        {k, i, j},
        {j, i, -k},
        {k, j, -i},
        {i, k, -j},
        {i, i, minus_one},
        {j, j, minus_one},
        {k, k, minus_one},
        {Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8), Quaternion(-60, 12, 30, 24)},
    };
    // For the last case the scalar is 1 * 5 - (2 * 6 + 3 * 7 + 4 * 8) = -60. The inputs are small
    // integers, so exact comparison works.
    for (const Case &c : cases)
        EXPECT_EQ(c.p * c.q, c.want) << c.p << " * " << c.q;

    Quaternion p(1, 2, 3, 4), q(5, 6, 7, 8);
    EXPECT_NE(p * q, q * p);
    Quaternion r = p;
    r *= q;
    EXPECT_EQ(r, p * q);
}

TEST(Quaternion, RotateComposesOnTheRight)
{
    Quaternion q(X, HALF_PI);
    Quaternion composed = q;
    composed.rotate(Z, 0.8f);
    // rotate() multiplies the new turn in from the right, so it acts on a vector before the turn
    // about x does. The next check shows that the other order differs here.
    EXPECT_TRUE(nearq(composed, q * Quaternion(Z, 0.8f)));
    EXPECT_FALSE(nearq(composed, Quaternion(Z, 0.8f) * q, 1e-3f));

    Quaternion about_z(Z, 0.5f);
    about_z.rotate(Z, 0.7f);
    // Turns about one axis add up: 0.5 + 0.7 = 1.2 radians.
    EXPECT_TRUE(nearq(about_z, Quaternion(Z, 1.2f)));
}

TEST(Quaternion, SumsConjugateAndLength)
{
    Quaternion p(1, 2, 3, 4), q(0.5f, -1, 0, 2);
    EXPECT_EQ(p + q, Quaternion(1.5f, 1, 3, 6));
    EXPECT_EQ(p - q, Quaternion(0.5f, 3, 3, 2));
    EXPECT_EQ(-p, Quaternion(-1, -2, -3, -4));
    Quaternion r = p;
    r += q;
    r -= q;
    // Adding and subtracting q gives p back exactly because these values and their sums have short
    // binary fractions.
    EXPECT_EQ(r, p);
    EXPECT_EQ(p.conjugate(), Quaternion(1, -2, -3, -4));
    EXPECT_FLOAT_EQ(p.length_sq(), 30);
    EXPECT_FLOAT_EQ(p.length(), std::sqrt(30.0f));
    EXPECT_NEAR(p.normalized().length(), 1.0f, 1e-6f);
    Quaternion n = p;
    n.normalize();
    EXPECT_TRUE(nearq(n, p.normalized()));
}

TEST(Quaternion, InverseOfANonUnitQuaternion)
{
    for (const Quaternion &q : {Quaternion(2, 1, -1, 0.5f), Quaternion(0, 0, 3, 0),
                                Quaternion(-0.1f, 0.2f, 0.3f, -0.4f)}) {
        // The product of q and its conjugate is the squared length, 6.25 for the first case, so
        // the inverse must also divide by it.
        EXPECT_TRUE(nearq(q * q.inverse(), Quaternion())) << q;
        EXPECT_TRUE(nearq(q.inverse() * q, Quaternion())) << q;
    }
    // A non-unit quaternion still rotates vectors without scaling them.
    Quaternion scaled(Quaternion(Z, HALF_PI).s * 3, Quaternion(Z, HALF_PI).v * 3);
    // Multiplying by the conjugate alone would stretch the vector by 3 * 3 = 9; the result must
    // keep length 1.
    EXPECT_TRUE(near3(X.transformed(scaled), Y));
}

TEST(Quaternion, ZeroQuaternionStaysZeroAndFinite)
{
    Quaternion zero(0, 0, 0, 0);
    // The length is 0, so dividing by it would give NaN; the zero quaternion has to come back
    // unchanged.
    EXPECT_EQ(zero.normalized(), zero);
    EXPECT_EQ(zero.inverse(), zero);
    // No rotation belongs to a zero quaternion, and the vector collapses to zero instead of being
    // left as it was.
    Vector3 v = X.transformed(zero);
    EXPECT_EQ(v, Vector3(0, 0, 0));
}

TEST(Quaternion, Prints)
{
    std::ostringstream out;
    out << Quaternion(1, 0.5f, -2, 0);
    EXPECT_EQ(out.str(), "(1, [0.5 -2 0])");
}

TEST(Slerp, EndsAndMidpoint)
{
    Quaternion id, quarter(Z, HALF_PI);
    // Halfway between no turn and a right angle is a turn of QUARTER_PI about the same axis.
    EXPECT_TRUE(nearq(slerp(id, quarter, 0.5f), Quaternion(Z, QUARTER_PI)));
    EXPECT_TRUE(nearq(slerp(id, quarter, 0.0f), id));
    EXPECT_TRUE(nearq(slerp(id, quarter, 1.0f), quarter));

    // The ends come back normalised.
    Quaternion big(id.s * 4, id.v * 4), big_quarter(quarter.s * 0.5f, quarter.v * 0.5f);
    // The inputs have lengths 4 and 0.5, yet both ends must come back with length 1.
    EXPECT_TRUE(nearq(slerp(big, big_quarter, 0.0f), id));
    EXPECT_TRUE(nearq(slerp(big, big_quarter, 1.0f), quarter));
}

TEST(Slerp, AngleGrowsLinearlyWithT)
{
    // Both turns share an axis and lie 2.0 radians apart, so t = 0.25 must give 0.2 + 0.5 = 0.7.
    // Blending the components and normalising would miss that angle.
    Quaternion from(Y, 0.2f), to(Y, 2.2f);
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
        EXPECT_TRUE(nearq(slerp(from, to, t), Quaternion(Y, 0.2f + 2.0f * t))) << t;
}

TEST(Slerp, TakesTheShortArc)
{
    Quaternion q = Quaternion(Vector3(1, 1, 0).normalized(), 0.9f);
    Quaternion near_q = Quaternion(Vector3(1, 1, 0).normalized(), 1.0f);
    // -near_q is the same rotation as near_q; the path must not pass through zero.
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        Quaternion r = slerp(q, -near_q, t);
        EXPECT_NEAR(r.length(), 1.0f, 1e-5f) << t;
        // The result keeps the sign of the first input: at t = 1 it is near_q and not the -near_q
        // that was passed in. At t = 0.5 the angle is 0.95.
        EXPECT_TRUE(nearq(r, Quaternion(Vector3(1, 1, 0).normalized(), 0.9f + 0.1f * t))) << t;
    }
}

TEST(Slerp, EqualOppositeAndRoundedInputsStayFinite)
{
    Quaternion q = Quaternion(Vector3(2, -1, 0.5f).normalized(), 1.1f);
    // At this angle the sine of the arc is almost 0, and a slerp that divides by it without care
    // would magnify rounding errors.
    Quaternion tiny_step = q * Quaternion(Z, 1e-6f);
    // In the last two cases the dot product falls just outside -1 to 1, where acos returns NaN.
    // The opposite pair is one rotation, so the path must stay at q for each t.
    struct Case {
        const char *what;
        Quaternion q1, q2, want;
    } cases[] = {
        {"equal", q, q, q},
        {"opposite", q, -q, q},
        {"a millionth of a radian apart", q, tiny_step, q},
        {"dot rounded above 1", Quaternion(1, 0, 0, 0), Quaternion(1.0000001f, 0, 0, 0),
         Quaternion()},
        {"dot rounded below -1", Quaternion(1, 0, 0, 0), Quaternion(-1.0000001f, 0, 0, 0),
         Quaternion()},
    };
    for (const Case &c : cases) {
        for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
            Quaternion r = slerp(c.q1, c.q2, t);
            // A NaN stops the test here with the case name, before the comparison with the
            // expected value.
            ASSERT_TRUE(finite(r)) << c.what << " t=" << t;
            EXPECT_TRUE(nearq(r, c.want, 1e-5f)) << c.what << " t=" << t;
        }
    }
}

TEST(Basis, DefaultAndExplicitAxes)
{
    EXPECT_EQ(Basis().create_rotation_matrix(), IDENTITY_MATRIX3);
    // Nine distinct numbers reveal whether the axes are stored as columns or as rows; these axes
    // are used as given, without being made perpendicular.
    Basis b(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
    // Columns i, j, k.
    EXPECT_EQ(b.create_rotation_matrix(), Matrix3x3(1, 4, 7, 2, 5, 8, 3, 6, 9));
}

// The expected axes match i = Y x dir and j = dir x i. For (0, 0, 2) this gives i with length 2
// and j with length 4, so callers who need unit axes must pass a unit direction.
TEST(Basis, FromDirectionIsNotNormalised)
{
    struct Case {
        Vector3 dir, i, j;
    } cases[] = {
        {Z, X, Y},
        {X, Vector3(0, 0, -1), Y},
        {Vector3(0, 0, 2), Vector3(2, 0, 0), Vector3(0, 4, 0)},
    };
    for (const Case &c : cases) {
        Basis b(c.dir);
        EXPECT_EQ(b.k, c.dir);
        EXPECT_TRUE(near3(b.i, c.i)) << c.dir;
        EXPECT_TRUE(near3(b.j, c.j)) << c.dir;
    }
}

TEST(Basis, RotationsAgree)
{
    // Four bases, each starting from the default axes, get the same quarter turn about z through a
    // different overload.
    Basis euler, axis, matrix, quat;
    euler.rotate(0, 0, HALF_PI);
    axis.rotate(Z, HALF_PI);
    Matrix4x4 m;
    m.set_rotation(Z, HALF_PI);
    matrix.rotate(m);
    quat.rotate(Quaternion(Z, HALF_PI));
    // Each overload must turn the same way: i moves to y, j to -x, and k stays. The quaternion one
    // must therefore not follow the transposed sense of get_rotation_matrix().
    for (const Basis *b : {&euler, &axis, &matrix, &quat}) {
        EXPECT_TRUE(near3(b->i, Y));
        EXPECT_TRUE(near3(b->j, -X));
        EXPECT_TRUE(near3(b->k, Z));
    }

    // Euler angles in the matrix order: z turns first, x last.
    Basis b;
    b.rotate(HALF_PI, 0, HALF_PI);
    // The z turn takes i from x to y and the x turn then takes it to z. With x first, i would stay
    // on x and end at y.
    EXPECT_TRUE(near3(b.i, Z));
}
