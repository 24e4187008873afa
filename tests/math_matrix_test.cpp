// Matrices: storage order, product convention, builders, inverse, GL hand-over.
#include <cmath>
#include <sstream>
#include <type_traits>

#include <gtest/gtest.h>

#include "math/orvmath.h"
#include "support/mathnear.h"

// The GL hand-over is a plain value of 16 floats: no heap, nothing shared between copies.
static_assert(sizeof(GLMatrix) == 16 * sizeof(float), "GLMatrix holds exactly 16 floats");
// A type that owned heap memory through a destructor or a copy constructor would fail this check.
static_assert(std::is_trivially_copyable<GLMatrix>::value, "GLMatrix is copied by value");
// The implicit conversion lets a GLMatrix be passed straight to a function that takes a float
// pointer.
static_assert(std::is_convertible<GLMatrix, const float *>::value, "GLMatrix feeds GL calls");
// The exact size rules out padding and extra members such as a virtual table pointer.
static_assert(sizeof(Matrix4x4) == 16 * sizeof(float), "Matrix4x4 is its 16 elements");
static_assert(sizeof(Matrix3x3) == 9 * sizeof(float), "Matrix3x3 is its 9 elements");

namespace {

using mathnear::near3;
using mathnear::near3x3;
using mathnear::near4x4;

// The axis has length 1, which the axis-angle builder needs to give a pure rotation.
Matrix3x3 rx(float a)
{
    Matrix3x3 m;
    m.set_rotation(Vector3(1, 0, 0), a);
    return m;
}
Matrix3x3 rz(float a)
{
    Matrix3x3 m;
    m.set_rotation(Vector3(0, 0, 1), a);
    return m;
}

// Sixteen distinct elements 1..16 in storage order.
const Matrix4x4 COUNTING(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);

}  // namespace

TEST(Matrix, DefaultsAreIdentity)
{
    EXPECT_EQ(Matrix3x3(), Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_EQ(Matrix4x4(), Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_EQ(Matrix3x3(), IDENTITY_MATRIX3);
    EXPECT_EQ(Matrix4x4(), IDENTITY_MATRIX4);
    // Starts from a matrix with no element in common with the identity except the first, so the
    // reset has to write the others.
    Matrix4x4 m = COUNTING;
    m.reset_identity();
    EXPECT_EQ(m, IDENTITY_MATRIX4);
}

// The first index picks the row: m[r][c] is element 4 * r + c in storage, so m[3][0] is element
// 12, which holds 13.
TEST(Matrix, ElementsAreRowMajor)
{
    const Matrix4x4 &m = COUNTING;
    EXPECT_EQ(m[0][3], 4);  // row 0, column 3
    EXPECT_EQ(m[3][0], 13);  // row 3, column 0
    EXPECT_EQ(m.get_row_vector(1), Vector4(5, 6, 7, 8));
    EXPECT_EQ(m.get_column_vector(1), Vector4(2, 6, 10, 14));

    Matrix4x4 s;
    s.set_column_vector(Vector4(1, 2, 3, 4), 3);
    // The column is written first and the row second, so the shared element [0][3] ends as 6 and
    // not 1.
    s.set_row_vector(Vector4(9, 8, 7, 6), 0);
    EXPECT_EQ(s, Matrix4x4(9, 8, 7, 6, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 4));

    Matrix3x3 t(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(t[1][2], 6);
    EXPECT_EQ(t.get_row_vector(2), Vector3(7, 8, 9));
    EXPECT_EQ(t.get_column_vector(0), Vector3(1, 4, 7));
    t.set_column_vector(Vector3(-1, -2, -3), 1);
    // Row 2 is cleared after column 1 was set, which replaces the -3 just written at [2][1].
    t.set_row_vector(Vector3(0, 0, 0), 2);
    EXPECT_EQ(t, Matrix3x3(1, -1, 3, 4, -2, 6, 0, 0, 0));
}

TEST(Matrix, TransposeSwapsRowsAndColumns)
{
    // transposed() works on a const matrix and returns a new one, while transpose() changes the
    // matrix in place; both must give the same elements.
    Matrix4x4 t = COUNTING.transposed();
    EXPECT_EQ(t.get_row_vector(0), Vector4(1, 5, 9, 13));
    Matrix4x4 m = COUNTING;
    m.transpose();
    EXPECT_EQ(m, t);
    Matrix3x3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(a.transposed(), Matrix3x3(1, 4, 7, 2, 5, 8, 3, 6, 9));
    a.transpose();
    EXPECT_EQ(a, Matrix3x3(1, 4, 7, 2, 5, 8, 3, 6, 9));
}

TEST(Matrix, ElementwiseArithmeticAndProduct)
{
    Matrix3x3 a(1, 2, 3, 4, 5, 6, 7, 8, 9), b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    EXPECT_EQ(a + b, Matrix3x3(10, 10, 10, 10, 10, 10, 10, 10, 10));
    EXPECT_EQ(a - b, Matrix3x3(-8, -6, -4, -2, 0, 2, 4, 6, 8));
    EXPECT_EQ(a * 2.0f, 2.0f * a);
    EXPECT_EQ(a * 2.0f, a + a);
    // Rows of a meet columns of b: the first element is 1 * 9 + 2 * 6 + 3 * 3 = 30. Small integers
    // are exact in a float, so plain equality is enough.
    EXPECT_EQ(a * b, Matrix3x3(30, 24, 18, 84, 69, 54, 138, 114, 90));
    Matrix3x3 c = a;
    c += b;
    c -= a;
    EXPECT_EQ(c, b);
    c *= 0.5f;
    EXPECT_EQ(c, b * 0.5f);

    Matrix4x4 p = COUNTING, q = COUNTING.transposed();
    Matrix4x4 pq = p * q;
    // Column 0 of the transposed matrix is row 0 of COUNTING, so this element is that row
    // multiplied by itself, 30.
    EXPECT_EQ(pq[0][0], 1 + 4 + 9 + 16);  // row 0 . row 0
    // Row 1 of p meets column 2 of q, which is row 2 of COUNTING: 45 + 60 + 77 + 96 = 278.
    EXPECT_EQ(pq[1][2], 5 * 9 + 6 * 10 + 7 * 11 + 8 * 12);
    EXPECT_EQ(p + q - q, p);
    EXPECT_EQ(3.0f * p, p * 3.0f);
}

TEST(Matrix, InPlaceProductEqualsProductAndKeepsOrder)
{
    Matrix3x3 a = rx(0.3f), b = rz(1.1f);
    // If the two products were nearly equal, the checks below could not tell a * b from b * a.
    ASSERT_FALSE(near3x3(a * b, b * a, 1e-3f));  // the order matters for this pair
    Matrix3x3 c = a;
    c *= b;
    EXPECT_EQ(c, a * b);
    c = a;
    // The same matrix is both operands and target, so the product must be complete before any
    // element is overwritten; otherwise later sums would read new values.
    c *= c;  // aliasing
    EXPECT_EQ(c, a * a);

    Matrix4x4 a4(rx(0.3f)), b4(rz(1.1f));
    // The translation fills column 3, so the 4x4 product is tested on more than its rotation part.
    b4.translate(Vector3(1, 2, 3));
    Matrix4x4 c4 = a4;
    c4 *= b4;
    EXPECT_EQ(c4, a4 * b4);
    c4 = COUNTING;
    c4 *= c4;
    EXPECT_EQ(c4, COUNTING * COUNTING);
}

TEST(Matrix, ElementaryRotationsAreRightHanded)
{
    // A quarter turn takes y to z about x, z to x about y, and x to y about z. A left-handed
    // builder would give the negated targets.
    struct Case {
        Vector3 axis, from, to;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case &c : cases) {
        Matrix3x3 axis_angle, euler;
        axis_angle.set_rotation(c.axis, HALF_PI);
        // Scaling a unit axis by the angle leaves one non-zero Euler angle, so the order of the
        // three turns does not matter here.
        euler.set_rotation(c.axis * HALF_PI);  // one Euler angle set
        EXPECT_TRUE(near3(c.from.transformed(axis_angle), c.to)) << "axis " << c.axis;
        EXPECT_TRUE(near3(c.from.transformed(euler), c.to)) << "Euler, axis " << c.axis;
        Matrix4x4 m4;
        m4.set_rotation(c.axis, HALF_PI);
        EXPECT_TRUE(near3(c.from.transformed(m4), c.to)) << "4x4, axis " << c.axis;
    }
}

TEST(Matrix, ZRotationBuildersAgree)
{
    // The angles include a negative one and one past a right angle, where the cosine is negative
    // as well.
    for (float a : {0.3f, HALF_PI, -1.2f, 2.5f}) {
        Matrix3x3 euler, axis, planar;
        euler.set_rotation(Vector3(0, 0, a));
        axis.set_rotation(Vector3(0, 0, 1), a);
        planar.set_rotation(a);
        // Vectors are columns to the right of the matrix, so column 0, (cos a, sin a, 0), is where
        // the x axis ends up.
        Matrix3x3 want(std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1);
        EXPECT_TRUE(near3x3(euler, want)) << a;
        EXPECT_TRUE(near3x3(axis, want)) << a;
        EXPECT_TRUE(near3x3(planar, want)) << a;

        Matrix4x4 e4, a4;
        e4.set_rotation(Vector3(0, 0, a));
        a4.set_rotation(Vector3(0, 0, 1), a);
        EXPECT_TRUE(near4x4(e4, Matrix4x4(want))) << a;
        EXPECT_TRUE(near4x4(a4, Matrix4x4(want))) << a;
    }
}

TEST(Matrix, EulerAnglesTurnZFirstAndXLast)
{
    // Three different non-zero angles make a swapped order or a mixed-up component show in the
    // result.
    const Vector3 e(0.4f, -0.7f, 1.3f);
    Matrix3x3 x, y, z, m;
    x.set_rotation(Vector3(1, 0, 0), e.x);
    y.set_rotation(Vector3(0, 1, 0), e.y);
    z.set_rotation(Vector3(0, 0, 1), e.z);
    m.set_rotation(e);
    // In x * y * z the factor nearest the vector acts first, so z turns first and x last.
    EXPECT_TRUE(near3x3(m, x * y * z));

    // z first takes (1, 0, 0) to (0, 1, 0), then x takes it to (0, 0, 1).
    Matrix4x4 m4;
    m4.set_rotation(Vector3(HALF_PI, 0, HALF_PI));
    EXPECT_TRUE(near3(Vector3(1, 0, 0).transformed(m4), Vector3(0, 0, 1)));
    Matrix3x3 m3;
    m3.set_rotation(Vector3(HALF_PI, 0, HALF_PI));
    EXPECT_TRUE(near3(Vector3(1, 0, 0).transformed(m3), Vector3(0, 0, 1)));
}

TEST(Matrix, AxisAngleUsesTheAxisUnnormalised)
{
    Matrix3x3 m;
    m.set_rotation(Vector3(0, 0, 2), HALF_PI);
    // For an axis of length 2 at a right angle the sine terms are 2 * 1 and the corner is 2 * 2 *
    // (1 - 0) + 0 = 4. Callers must pass a unit axis to get a rotation.
    EXPECT_TRUE(near3x3(m, Matrix3x3(0, -2, 0, 2, 0, 0, 0, 0, 4)));
    Matrix4x4 m4;
    m4.set_rotation(Vector3(0, 0, 2), HALF_PI);
    EXPECT_TRUE(near4x4(m4, Matrix4x4(m)));

    // A general unit axis: the axis itself stays put, and the rotation is orthonormal.
    Vector3 axis = Vector3(1, 2, 3).normalized();
    m.set_rotation(axis, 0.8f);
    EXPECT_TRUE(near3(axis.transformed(m), axis));
    // A matrix times its transpose is the identity just when its rows have length 1 and are
    // perpendicular.
    EXPECT_TRUE(near3x3(m * m.transposed(), IDENTITY_MATRIX3));
}

// Each in-place builder is compared with base * x, where x comes from the matching set_ method.
// New steps are thus applied to a vector before those already in the matrix.
TEST(Matrix, BuildersPostMultiply)
{
    // The base is neither the identity nor a plain rotation, so a builder that overwrote it or
    // multiplied from the left would give another matrix. The factor 2 also scales the corner
    // element [3][3].
    const Matrix4x4 base = Matrix4x4(rx(0.5f)) * 2.0f;
    struct Case {
        const char *what;
        Matrix4x4 built, x;
    } cases[4];
    Matrix4x4 t, r, ax, s;
    t.set_translation(Vector3(1, -2, 3));
    r.set_rotation(Vector3(0.1f, 0.2f, 0.3f));
    // This axis is not of unit length, but both sides use it as it is, so the comparison still
    // holds.
    ax.set_rotation(Vector3(0, 1, 1), 0.7f);
    s.set_scaling(Vector4(2, 3, 4, 1));
    Matrix4x4 m = base;
    m.translate(Vector3(1, -2, 3));
    cases[0] = {"translate", m, t};
    m = base;
    m.rotate(Vector3(0.1f, 0.2f, 0.3f));
    cases[1] = {"rotate Euler", m, r};
    m = base;
    m.rotate(Vector3(0, 1, 1), 0.7f);
    cases[2] = {"rotate axis", m, ax};
    m = base;
    m.scale(Vector4(2, 3, 4, 1));
    cases[3] = {"scale", m, s};
    for (const Case &c : cases)
        EXPECT_TRUE(near4x4(c.built, base * c.x)) << c.what;

    const Matrix3x3 base3 = rz(0.5f) * 3.0f;
    Matrix3x3 t3, m3 = base3;
    // For a 3x3 matrix a translation is a 2D offset held in column 2, with points taken as (x, y,
    // 1).
    t3.set_translation(Vector2(4, 5));
    m3.translate(Vector2(4, 5));
    EXPECT_TRUE(near3x3(m3, base3 * t3));
    Matrix3x3 r3;
    r3.set_rotation(0.9f);
    m3 = base3;
    m3.rotate(0.9f);
    EXPECT_TRUE(near3x3(m3, base3 * r3));
    Matrix3x3 s3;
    s3.set_scaling(Vector3(2, 3, 4));
    EXPECT_EQ(s3, Matrix3x3(2, 0, 0, 0, 3, 0, 0, 0, 4));
    m3 = base3;
    m3.scale(Vector3(2, 3, 4));
    EXPECT_TRUE(near3x3(m3, base3 * s3));
}

TEST(Matrix, TranslateThenRotateAppliesTheRotationFirst)
{
    Matrix4x4 m;
    m.translate(Vector3(1, 2, 3));
    m.rotate(Vector3(0, 0, HALF_PI));
    // The rotation takes (1, 0, 0) to (0, 1, 0) and the translation then gives (1, 3, 3). In the
    // other order the point would end at (-2, 2, 3).
    EXPECT_TRUE(near3(Vector3(1, 0, 0).transformed(m), Vector3(1, 3, 3)));
}

TEST(Matrix, ScalingTakesAllFourDiagonalEntries)
{
    Matrix4x4 m;
    m.set_scaling(Vector4(2, 3, 4, 5));
    EXPECT_EQ(m, Matrix4x4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5));
    Matrix4x4 from_point;
    from_point.set_scaling(Vector3(2, 3, 4));  // a Vector3 becomes (x, y, z, 1)
    EXPECT_EQ(from_point[3][3], 1);
}

TEST(Matrix, EmbeddingA3x3)
{
    // The nine elements keep their rows and columns; the added row and column are those of the
    // identity, so there is no translation.
    Matrix4x4 m(Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(m, Matrix4x4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
}

TEST(Matrix, TransformingVectors)
{
    // A 2D point: translation applies, row 2 is ignored.
    Matrix3x3 m2(0, -1, 2, 1, 0, 3, 7, 7, 7);
    // With the implied 1 as third component, x is 0 * 1 - 1 * 0 + 2 = 2 and y is 1 * 1 + 0 * 0 + 3
    // = 4.
    Vector2 p = Vector2(1, 0).transformed(m2);
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 4);
    Vector2 q(1, 0);
    // transform() changes the vector in place and returns a reference to it, so calls can be
    // chained.
    EXPECT_EQ(&q.transform(m2), &q);
    EXPECT_EQ(q, p);

    Matrix3x3 m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Unlike the 2D case, all three components are multiplied and nothing is added: the first is 1
    // - 3 = -2.
    EXPECT_EQ(Vector3(1, 0, -1).transformed(m3), Vector3(-2, -2, -2));

    // A point: translation applies, row 3 is ignored, no division by w.
    Matrix4x4 m4(1, 0, 0, 10, 0, 2, 0, 20, 0, 0, 3, 30, 5, 5, 5, 5);
    // The first component is 1 + 10 = 11. Row 3 would give a w of 20, and dividing by it would
    // change the result.
    EXPECT_EQ(Vector3(1, 1, 1).transformed(m4), Vector3(11, 22, 33));
    Vector3 v(1, 1, 1);
    v.transform(m4);
    EXPECT_EQ(v, Vector3(11, 22, 33));

    // All four components.
    EXPECT_EQ(Vector4(1, 1, 1, 2).transformed(m4), Vector4(21, 42, 63, 25));
    // With w = 0 column 3 drops out, as for a direction. With w = 2, in the check above, it counts
    // twice: 1 + 2 * 10 = 21.
    EXPECT_EQ(Vector4(1, 1, 1, 0).transformed(m4), Vector4(1, 2, 3, 15));
}

TEST(Matrix, Determinant)
{
    // COUNTING has determinant 0 because its rows are evenly spaced: row 0 plus row 2 is twice row
    // 1. The fourth matrix has no such pattern; expanding it down column 0 gives 13 + 2 * (-28) =
    // -43.
    struct Case {
        Matrix4x4 m;
        float want;
    } cases[] = {
        {IDENTITY_MATRIX4, 1},
        {Matrix4x4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5), 120},
        {Matrix4x4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},  // two rows swapped
        {Matrix4x4(1, 2, 0, 3, 0, 1, 4, 0, 2, 0, 1, 1, 0, 3, 0, 1), -43},
        {COUNTING, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.m.determinant(), c.want, 1e-4f) << c.m;
}

TEST(Matrix, AdjointTimesMatrixIsDeterminantTimesIdentity)
{
    Matrix4x4 m(1, 2, 0, 3, 0, 1, 4, 0, 2, 0, 1, 1, 0, 3, 0, 1);
    Matrix4x4 adj = m.adjoint();
    // This identity involves no division, so it tests the adjoint apart from the inverse. Both
    // orders of the product must hold.
    EXPECT_TRUE(near4x4(m * adj, IDENTITY_MATRIX4 * m.determinant(), 1e-4f));
    EXPECT_TRUE(near4x4(adj * m, IDENTITY_MATRIX4 * m.determinant(), 1e-4f));
    // Element (i, j) comes from the minor of (j, i): an upper triangular matrix has a lower-free adjoint.
    Matrix4x4 u(1, 2, 3, 4, 0, 1, 5, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    Matrix4x4 ua = u.adjoint();
    // Deleting row 1 and column 0 of u leaves a minor of 2, and the odd position makes it -2.
    // Without the transposition it would appear at [1][0].
    EXPECT_FLOAT_EQ(ua[0][1], -2);
    EXPECT_FLOAT_EQ(ua[1][0], 0);
}

TEST(Matrix, InverseUndoesTheMatrix)
{
    // Exact equality: inverting the identity must bring in no rounding.
    EXPECT_EQ(IDENTITY_MATRIX4.inverse(), IDENTITY_MATRIX4);

    Matrix4x4 node;
    node.translate(Vector3(3, -1, 7));
    node.rotate(Vector3(0.3f, 1.1f, -0.4f));
    node.scale(Vector4(2, 0.5f, 3, 1));
    // The bottom row is (0, 0, 1, 0), so a shortcut that assumes a last row of (0, 0, 0, 1) would
    // fail on this matrix.
    Matrix4x4 perspective(1.2f, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, 1.01f, -2.0f, 0, 0, 1, 0);
    for (const Matrix4x4 &m :
         {node, perspective, Matrix4x4(1, 2, 0, 3, 0, 1, 4, 0, 2, 0, 1, 1, 0, 3, 0, 1)}) {
        // Rounding makes the product slightly different from the identity, hence the tolerance; m
        // is tried from both sides.
        EXPECT_TRUE(near4x4(m * m.inverse(), IDENTITY_MATRIX4, 1e-5f)) << m;
        EXPECT_TRUE(near4x4(m.inverse() * m, IDENTITY_MATRIX4, 1e-5f)) << m;
    }

    Matrix4x4 t;
    t.set_translation(Vector3(1, 2, 3));
    Matrix4x4 back;
    back.set_translation(Vector3(-1, -2, -3));
    EXPECT_TRUE(near4x4(t.inverse(), back));
}

TEST(Matrix, SingularInverseIsIdentity)
{
    Matrix4x4 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Matrix4x4 flat;
    flat.set_scaling(Vector4(1, 1, 0, 1));  // projects onto a plane
    Matrix4x4 tiny;
    // The true determinant is 1e-48, below the smallest positive float, so it becomes 0 although
    // no diagonal entry is zero.
    tiny.set_scaling(Vector4(1e-12f, 1e-12f, 1e-12f, 1e-12f));  // determinant underflows
    // The fallback avoids dividing by zero, but a caller cannot tell from the result alone that
    // the matrix had no inverse.
    for (const Matrix4x4 &m : {zero, flat, COUNTING, tiny})
        EXPECT_EQ(m.inverse(), IDENTITY_MATRIX4) << m;
}

TEST(Matrix, GLHandOverIsStorageOrderAndOwnedPerCopy)
{
    GLMatrix gl = COUNTING.opengl_matrix();
    // The pointer refers to the floats inside gl, so gl has to stay alive while p is read.
    const float *p = gl;
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(p[i], float(i + 1)) << i;  // row-major, not transposed

    Matrix4x4 m = COUNTING;
    GLMatrix before = m.opengl_matrix();
    m[0][3] = 100;
    GLMatrix after = m.opengl_matrix();
    EXPECT_EQ(before.data()[3], 4);  // an earlier copy is not changed by later edits
    EXPECT_EQ(after.data()[3], 100);

    Matrix4x4 copy = m;
    copy[3][0] = -5;
    // Index 12 is row 3, column 0. The edit of copy must not reach m, which still holds 13 there.
    EXPECT_EQ(m.opengl_matrix()[12], 13);
    EXPECT_EQ(copy.opengl_matrix()[12], -5);

    // The transposing loader's input: the column-major order OpenGL expects.
    GLMatrix column_major = COUNTING.transposed().opengl_matrix();
    // After the transposition index 1 holds row 1, column 0 of COUNTING, which is 5, and index 4
    // holds row 0, column 1, which is 2.
    EXPECT_EQ(column_major.m[1], 5);
    EXPECT_EQ(column_major.m[4], 2);
}

TEST(Matrix, PrintsOneFormattedLinePerRow)
{
    std::ostringstream a, b;
    // Each number is right-aligned in 13 characters with five decimals, so a minus sign takes up a
    // space and the columns stay aligned.
    a << Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, -9.5f);
    EXPECT_EQ(a.str(),
              "[      1.00000      2.00000      3.00000 ]\n"
              "[      4.00000      5.00000      6.00000 ]\n"
              "[      7.00000      8.00000     -9.50000 ]\n");
    b << IDENTITY_MATRIX4;
    EXPECT_EQ(b.str(),
              "[      1.00000      0.00000      0.00000      0.00000 ]\n"
              "[      0.00000      1.00000      0.00000      0.00000 ]\n"
              "[      0.00000      0.00000      1.00000      0.00000 ]\n"
              "[      0.00000      0.00000      0.00000      1.00000 ]\n");
}
