// Matrix4x4: row-major 4x4 float matrix for node transforms, the view and the projection.
#ifndef ORVALIS_MATH_MATRIX4X4_H
#define ORVALIS_MATH_MATRIX4X4_H

#include <iosfwd>

#include "math/matrix3x3.h"
#include "math/vector3.h"
#include "math/vector4.h"

// The 16 elements in storage (row-major) order, for handing to OpenGL. A plain value:
// each copy owns its floats. It converts to const float *, valid while the value lives,
// so pass it straight to the GL call: load(m.opengl_matrix()).
struct GLMatrix {
    float m[16];

    operator const float *() const { return m; }
    const float *data() const { return m; }
};

// Stored row by row, m[row][column], acting on column vectors (v' = M v): the
// translation lives in the last column (m[0][3], m[1][3], m[2][3]). A * B applies B
// first. Builders without `set_` post-multiply (m = m * X); `set_` builders replace
// m by X. Angles are radians; rotations are right-handed.
class Matrix4x4 {
public:
    float m[4][4];

    // The identity.
    constexpr Matrix4x4() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    constexpr Matrix4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                        float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                        float m32, float m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
    {
    }
    // r in the upper-left 3x3, no translation, (0, 0, 0, 1) as the last row.
    constexpr Matrix4x4(const Matrix3x3 &r)
        : m{{r.m[0][0], r.m[0][1], r.m[0][2], 0},
            {r.m[1][0], r.m[1][1], r.m[1][2], 0},
            {r.m[2][0], r.m[2][1], r.m[2][2], 0},
            {0, 0, 0, 1}}
    {
    }

    // Row i; m[i][j] is row i, column j.
    float *operator[](int i) { return m[i]; }
    const float *operator[](int i) const { return m[i]; }

    Matrix4x4 &operator+=(const Matrix4x4 &b);
    Matrix4x4 &operator-=(const Matrix4x4 &b);
    Matrix4x4 &operator*=(const Matrix4x4 &b);  // this = this * b
    Matrix4x4 &operator*=(float s);

    void transpose();
    Matrix4x4 transposed() const;

    void set_column_vector(const Vector4 &v, int i);
    void set_row_vector(const Vector4 &v, int i);
    Vector4 get_column_vector(int i) const;
    Vector4 get_row_vector(int i) const;

    void reset_identity();

    // identity with the last column (t.x, t.y, t.z, 1)
    void translate(const Vector3 &t);
    void set_translation(const Vector3 &t);
    // Euler angles: Rx(e.x) Ry(e.y) Rz(e.z); applied to a vector, z turns first, x last.
    void rotate(const Vector3 &euler);
    void set_rotation(const Vector3 &euler);
    // Rotation by a about axis; the axis is used as given, not normalised.
    void rotate(const Vector3 &axis, float a);
    void set_rotation(const Vector3 &axis, float a);
    // diag(s.x, s.y, s.z, s.w): all four from the argument, so pass w = 1.
    void scale(const Vector4 &s);
    void set_scaling(const Vector4 &s);

    // Cofactor expansion along the first row.
    float determinant() const;
    // The classical adjoint (transposed cofactor matrix).
    Matrix4x4 adjoint() const;
    // adjoint() / determinant(). A singular matrix (determinant 0, or so small that
    // its reciprocal is not finite) yields the identity, keeping NaN out of the frame.
    Matrix4x4 inverse() const;

    // The 16 elements in storage (row-major) order, not transposed: load them with
    // glLoadTransposeMatrixfARB, or load transposed().opengl_matrix() with glLoadMatrixf.
    GLMatrix opengl_matrix() const;
};

// The process-wide identity.
inline constexpr Matrix4x4 IDENTITY_MATRIX4{};

Matrix4x4 operator+(const Matrix4x4 &a, const Matrix4x4 &b);
Matrix4x4 operator-(const Matrix4x4 &a, const Matrix4x4 &b);
Matrix4x4 operator*(const Matrix4x4 &a, const Matrix4x4 &b);
Matrix4x4 operator*(const Matrix4x4 &m, float s);
Matrix4x4 operator*(float s, const Matrix4x4 &m);

// Exact element comparison.
bool operator==(const Matrix4x4 &a, const Matrix4x4 &b);
inline bool operator!=(const Matrix4x4 &a, const Matrix4x4 &b)
{
    return !(a == b);
}

// One line per row: "[ %12.5f %12.5f %12.5f %12.5f ]\n"
std::ostream &operator<<(std::ostream &out, const Matrix4x4 &m);

inline Vector3 &Vector3::transform(const Matrix4x4 &m)
{
    float nx = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3];
    float ny = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3];
    float nz = m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3];
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

inline Vector3 Vector3::transformed(const Matrix4x4 &m) const
{
    Vector3 v = *this;
    return v.transform(m);
}

inline Vector4 &Vector4::transform(const Matrix4x4 &m)
{
    float nx = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3] * w;
    float ny = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3] * w;
    float nz = m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3] * w;
    float nw = m.m[3][0] * x + m.m[3][1] * y + m.m[3][2] * z + m.m[3][3] * w;
    x = nx;
    y = ny;
    z = nz;
    w = nw;
    return *this;
}

inline Vector4 Vector4::transformed(const Matrix4x4 &m) const
{
    Vector4 v = *this;
    return v.transform(m);
}

#endif
