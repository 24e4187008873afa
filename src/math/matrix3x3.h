// Matrix3x3: row-major 3x3 float matrix for linear 3D and homogeneous 2D transforms.
#ifndef ORVALIS_MATH_MATRIX3X3_H
#define ORVALIS_MATH_MATRIX3X3_H

#include <iosfwd>

#include "math/vector2.h"
#include "math/vector3.h"

// Stored row by row, m[row][column], acting on column vectors (v' = M v): a 2D
// translation lives in the last column (m[0][2], m[1][2]). A * B applies B first.
// Builders without `set_` post-multiply (m = m * X); `set_` builders replace m by X.
// Angles are radians; rotations are right-handed.
class Matrix3x3 {
public:
    float m[3][3];

    // The identity.
    constexpr Matrix3x3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
    constexpr Matrix3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                        float m21, float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
    {
    }

    // Row i; m[i][j] is row i, column j.
    float *operator[](int i) { return m[i]; }
    const float *operator[](int i) const { return m[i]; }

    Matrix3x3 &operator+=(const Matrix3x3 &b);
    Matrix3x3 &operator-=(const Matrix3x3 &b);
    Matrix3x3 &operator*=(const Matrix3x3 &b);  // this = this * b
    Matrix3x3 &operator*=(float s);

    void transpose();
    Matrix3x3 transposed() const;

    void set_column_vector(const Vector3 &v, int i);
    void set_row_vector(const Vector3 &v, int i);
    Vector3 get_column_vector(int i) const;
    Vector3 get_row_vector(int i) const;

    void reset_identity();

    // rows (1, 0, t.x), (0, 1, t.y), (0, 0, 1)
    void translate(const Vector2 &t);
    void set_translation(const Vector2 &t);
    // 2D rotation by a about the implicit z axis.
    void rotate(float a);
    void set_rotation(float a);
    // Euler angles: Rx(e.x) Ry(e.y) Rz(e.z); applied to a vector, z turns first, x last.
    void rotate(const Vector3 &euler);
    void set_rotation(const Vector3 &euler);
    // Rotation by a about axis; the axis is used as given, not normalised.
    void rotate(const Vector3 &axis, float a);
    void set_rotation(const Vector3 &axis, float a);
    // diag(s.x, s.y, s.z)
    void scale(const Vector3 &s);
    void set_scaling(const Vector3 &s);
};

// The process-wide identity.
inline constexpr Matrix3x3 IDENTITY_MATRIX3{};

Matrix3x3 operator+(const Matrix3x3 &a, const Matrix3x3 &b);
Matrix3x3 operator-(const Matrix3x3 &a, const Matrix3x3 &b);
Matrix3x3 operator*(const Matrix3x3 &a, const Matrix3x3 &b);
Matrix3x3 operator*(const Matrix3x3 &m, float s);
Matrix3x3 operator*(float s, const Matrix3x3 &m);

// Exact element comparison.
bool operator==(const Matrix3x3 &a, const Matrix3x3 &b);
inline bool operator!=(const Matrix3x3 &a, const Matrix3x3 &b)
{
    return !(a == b);
}

// One line per row: "[ %12.5f %12.5f %12.5f ]\n"
std::ostream &operator<<(std::ostream &out, const Matrix3x3 &m);

inline Vector2 &Vector2::transform(const Matrix3x3 &m)
{
    float nx = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2];
    float ny = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2];
    x = nx;
    y = ny;
    return *this;
}

inline Vector2 Vector2::transformed(const Matrix3x3 &m) const
{
    Vector2 v = *this;
    return v.transform(m);
}

inline Vector3 &Vector3::transform(const Matrix3x3 &m)
{
    float nx = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z;
    float ny = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z;
    float nz = m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z;
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

inline Vector3 Vector3::transformed(const Matrix3x3 &m) const
{
    Vector3 v = *this;
    return v.transform(m);
}

#endif
