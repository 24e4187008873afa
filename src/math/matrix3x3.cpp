// Matrix3x3 arithmetic, builders and text output.
#include "math/matrix3x3.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "math/rotations.h"

Matrix3x3 &Matrix3x3::operator+=(const Matrix3x3 &b)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[i][j] += b.m[i][j];
    return *this;
}

Matrix3x3 &Matrix3x3::operator-=(const Matrix3x3 &b)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[i][j] -= b.m[i][j];
    return *this;
}

Matrix3x3 &Matrix3x3::operator*=(const Matrix3x3 &b)
{
    // Through a temporary: every row of the result needs the unchanged row of this.
    *this = *this * b;
    return *this;
}

Matrix3x3 &Matrix3x3::operator*=(float s)
{
    // All nine elements are scaled, the bottom row too. Vector2::transform() never divides by that
    // row, so doubling the matrix doubles the 2D point it yields.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[i][j] *= s;
    return *this;
}

void Matrix3x3::transpose()
{
    *this = transposed();
}

Matrix3x3 Matrix3x3::transposed() const
{
    // The constructor fills rows, so listing the elements column by column swaps the two indices.
    // The result is a separate matrix, which lets transpose() assign it back to its own source.
    return Matrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2],
                     m[2][2]);
}

void Matrix3x3::set_column_vector(const Vector3 &v, int i)
{
    // i is not checked, here or in the three methods below: it must be 0, 1 or 2.
    m[0][i] = v.x;
    m[1][i] = v.y;
    m[2][i] = v.z;
}

void Matrix3x3::set_row_vector(const Vector3 &v, int i)
{
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
}

Vector3 Matrix3x3::get_column_vector(int i) const
{
    return Vector3(m[0][i], m[1][i], m[2][i]);
}

Vector3 Matrix3x3::get_row_vector(int i) const
{
    return Vector3(m[i][0], m[i][1], m[i][2]);
}

void Matrix3x3::reset_identity()
{
    *this = IDENTITY_MATRIX3;
}

void Matrix3x3::translate(const Vector2 &t)
{
    // x goes on the right, so the move happens before what this matrix already does: if it scales
    // by 2, a t of (3, 0) adds 2 * 3 = 6 to m[0][2].
    Matrix3x3 x;
    x.set_translation(t);
    *this *= x;
}

void Matrix3x3::set_translation(const Vector2 &t)
{
    *this = Matrix3x3(1, 0, t.x, 0, 1, t.y, 0, 0, 1);
}

void Matrix3x3::rotate(float a)
{
    *this *= rotation_z(a);
}

void Matrix3x3::set_rotation(float a)
{
    *this = rotation_z(a);
}

void Matrix3x3::rotate(const Vector3 &euler)
{
    *this *= rotation_euler(euler);
}

void Matrix3x3::set_rotation(const Vector3 &euler)
{
    *this = rotation_euler(euler);
}

void Matrix3x3::rotate(const Vector3 &axis, float a)
{
    *this *= rotation_axis(axis, a);
}

void Matrix3x3::set_rotation(const Vector3 &axis, float a)
{
    *this = rotation_axis(axis, a);
}

void Matrix3x3::scale(const Vector3 &s)
{
    // Multiplying on the right scales columns. The last one holds a 2D translation and is
    // multiplied by s.z, so s.z must be 1 to keep it.
    Matrix3x3 x;
    x.set_scaling(s);
    *this *= x;
}

void Matrix3x3::set_scaling(const Vector3 &s)
{
    *this = Matrix3x3(s.x, 0, 0, 0, s.y, 0, 0, 0, s.z);
}

Matrix3x3 operator+(const Matrix3x3 &a, const Matrix3x3 &b)
{
    Matrix3x3 r = a;
    return r += b;
}

Matrix3x3 operator-(const Matrix3x3 &a, const Matrix3x3 &b)
{
    Matrix3x3 r = a;
    return r -= b;
}

Matrix3x3 operator*(const Matrix3x3 &a, const Matrix3x3 &b)
{
    Matrix3x3 r;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // With a moving x by 3 and b scaling by 2, r.m[0][0] is 2 and r.m[0][2] is 3, so x = 1
            // goes to 5.
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    return r;
}

Matrix3x3 operator*(const Matrix3x3 &m, float s)
{
    Matrix3x3 r = m;
    return r *= s;
}

Matrix3x3 operator*(float s, const Matrix3x3 &m)
{
    Matrix3x3 r = m;
    return r *= s;
}

bool operator==(const Matrix3x3 &a, const Matrix3x3 &b)
{
    // A NaN element differs even from itself, so a matrix holding one is unequal to its own copy;
    // 0 and -0 compare equal.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (a.m[i][j] != b.m[i][j])
                return false;
    return true;
}

std::ostream &operator<<(std::ostream &out, const Matrix3x3 &m)
{
    // A row whose numbers fit their 12-character fields takes 43 characters and the terminator;
    // snprintf cuts a longer row at the buffer's size.
    char line[64];
    for (int i = 0; i < 3; i++) {
        std::snprintf(line, sizeof line, "[ %12.5f %12.5f %12.5f ]\n", m.m[i][0], m.m[i][1],
                      m.m[i][2]);
        out << line;
    }
    return out;
}
