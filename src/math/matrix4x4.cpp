// Matrix4x4 arithmetic, builders, inverse and the hand-over to OpenGL.
#include "math/matrix4x4.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "math/rotations.h"

namespace {

// Determinant of the 3x3 matrix left after deleting row r and column c, as a float.
float cofactor_minor(const Matrix4x4 &a, int r, int c)
{
    float s[3][3];
    // si advances just for the rows kept, so the nine survivors stay in order: deleting row 1
    // sends rows 0, 2 and 3 to s[0], s[1] and s[2].
    for (int i = 0, si = 0; i < 4; i++) {
        if (i == r)
            continue;
        for (int j = 0, sj = 0; j < 4; j++) {
            if (j == c)
                continue;
            s[si][sj++] = a.m[i][j];
        }
        si++;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
           s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

}  // namespace

Matrix4x4 &Matrix4x4::operator+=(const Matrix4x4 &b)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] += b.m[i][j];
    return *this;
}

Matrix4x4 &Matrix4x4::operator-=(const Matrix4x4 &b)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] -= b.m[i][j];
    return *this;
}

Matrix4x4 &Matrix4x4::operator*=(const Matrix4x4 &b)
{
    // Through a temporary: every row of the result needs the unchanged row of this.
    *this = *this * b;
    return *this;
}

// Scales the bottom row too, so on a transform w changes as well: the identity times 2 sends (x,
// y, z, 1) to (2x, 2y, 2z, 2), the same homogeneous point, while Vector3::transform, which ignores
// row 3, returns a doubled one.
Matrix4x4 &Matrix4x4::operator*=(float s)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] *= s;
    return *this;
}

void Matrix4x4::transpose()
{
    *this = transposed();
}

// Writes into a separate r, so no element is lost before its mirror has been read; transpose()
// relies on that when it assigns the result back.
Matrix4x4 Matrix4x4::transposed() const
{
    Matrix4x4 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r.m[i][j] = m[j][i];
    return r;
}

// i is not checked and must be 0 to 3; column 3 holds the translation.
void Matrix4x4::set_column_vector(const Vector4 &v, int i)
{
    m[0][i] = v.x;
    m[1][i] = v.y;
    m[2][i] = v.z;
    m[3][i] = v.w;
}

void Matrix4x4::set_row_vector(const Vector4 &v, int i)
{
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
    m[i][3] = v.w;
}

Vector4 Matrix4x4::get_column_vector(int i) const
{
    return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]);
}

Vector4 Matrix4x4::get_row_vector(int i) const
{
    return Vector4(m[i][0], m[i][1], m[i][2], m[i][3]);
}

void Matrix4x4::reset_identity()
{
    *this = IDENTITY_MATRIX4;
}

// The new translation acts before what the matrix already held: after a scale by 2, translating by
// (1, 0, 0) maps x to 2(x + 1), a shift of 2 in the outer space.
void Matrix4x4::translate(const Vector3 &t)
{
    Matrix4x4 x;
    x.set_translation(t);
    *this *= x;
}

void Matrix4x4::set_translation(const Vector3 &t)
{
    *this = Matrix4x4(1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1);
}

// The widened 3x3 has (0, 0, 0, 1) as its last column, so the product turns the axes and leaves
// the translation column as it was.
void Matrix4x4::rotate(const Vector3 &euler)
{
    *this *= Matrix4x4(rotation_euler(euler));
}

void Matrix4x4::set_rotation(const Vector3 &euler)
{
    *this = Matrix4x4(rotation_euler(euler));
}

void Matrix4x4::rotate(const Vector3 &axis, float a)
{
    *this *= Matrix4x4(rotation_axis(axis, a));
}

void Matrix4x4::set_rotation(const Vector3 &axis, float a)
{
    *this = Matrix4x4(rotation_axis(axis, a));
}

// Multiplies column j by component j of s, so s.w scales the translation column and w = 0 would
// wipe it out. A Vector3 argument converts to w = 1.
void Matrix4x4::scale(const Vector4 &s)
{
    Matrix4x4 x;
    x.set_scaling(s);
    *this *= x;
}

void Matrix4x4::set_scaling(const Vector4 &s)
{
    *this = Matrix4x4(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, s.w);
}

float Matrix4x4::determinant() const
{
    // Signs alternate along row 0. For diag(2, 3, 4, 1) just the first term is non-zero: 2 * 12 =
    // 24.
    return m[0][0] * cofactor_minor(*this, 0, 0) - m[0][1] * cofactor_minor(*this, 0, 1) +
           m[0][2] * cofactor_minor(*this, 0, 2) - m[0][3] * cofactor_minor(*this, 0, 3);
}

Matrix4x4 Matrix4x4::adjoint() const
{
    Matrix4x4 r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            // The swapped indices do the transposing: element (0, 1) takes the minor without row 1
            // and column 0, negated because 0 + 1 is odd.
            float cofactor = cofactor_minor(*this, j, i);
            r.m[i][j] = ((i + j) & 1) ? -cofactor : cofactor;
        }
    }
    return r;
}

Matrix4x4 Matrix4x4::inverse() const
{
    // Testing the reciprocal catches a zero, NaN or tiny determinant at once: a scale of 1e-13 on
    // three axes gives about 1e-39, whose reciprocal overflows float. For diag(2, 2, 2, 1) the
    // adjoint diag(4, 4, 4, 8) times 1/8 gives diag(0.5, 0.5, 0.5, 1).
    float inv_det = 1.0f / determinant();
    if (!std::isfinite(inv_det))
        return IDENTITY_MATRIX4;
    return adjoint() * inv_det;
}

GLMatrix Matrix4x4::opengl_matrix() const
{
    GLMatrix gl;
    // Row by row, the translation lands at indices 3, 7 and 11.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            gl.m[i * 4 + j] = m[i][j];
    return gl;
}

Matrix4x4 operator+(const Matrix4x4 &a, const Matrix4x4 &b)
{
    Matrix4x4 r = a;
    return r += b;
}

Matrix4x4 operator-(const Matrix4x4 &a, const Matrix4x4 &b)
{
    Matrix4x4 r = a;
    return r -= b;
}

Matrix4x4 operator*(const Matrix4x4 &a, const Matrix4x4 &b)
{
    // A separate result lets a and b be the same matrix. For translations by 1 and 2 along x,
    // element (0, 3) is 1 * 2 + 1 * 1 = 3.
    Matrix4x4 r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

Matrix4x4 operator*(const Matrix4x4 &m, float s)
{
    Matrix4x4 r = m;
    return r *= s;
}

Matrix4x4 operator*(float s, const Matrix4x4 &m)
{
    Matrix4x4 r = m;
    return r *= s;
}

// A matrix holding a NaN is unequal even to itself, while 0 and -0 compare equal.
bool operator==(const Matrix4x4 &a, const Matrix4x4 &b)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (a.m[i][j] != b.m[i][j])
                return false;
    return true;
}

std::ostream &operator<<(std::ostream &out, const Matrix4x4 &m)
{
    // With values that fit their 12 columns a row takes 56 characters plus the terminator. Wider
    // numbers stretch the row, and snprintf stops at the buffer size.
    char line[80];
    for (int i = 0; i < 4; i++) {
        std::snprintf(line, sizeof line, "[ %12.5f %12.5f %12.5f %12.5f ]\n", m.m[i][0], m.m[i][1],
                      m.m[i][2], m.m[i][3]);
        out << line;
    }
    return out;
}
