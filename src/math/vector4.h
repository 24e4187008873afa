// Vector4: a 4-component float vector (homogeneous points, scaling with w).
#ifndef ORVALIS_MATH_VECTOR4_H
#define ORVALIS_MATH_VECTOR4_H

#include <cmath>
#include <iosfwd>

#include "math/vector2.h"
#include "math/vector3.h"

// Provides a four-float value type in which w is an ordinary component: length, dot product,
// arithmetic and comparison include it, and nothing here divides by it. A Vector3 converts
// implicitly with w = 1, while the way back must be spelled out and drops w. Subtracting two such
// points therefore gives w = 0, a direction that the translation column of a Matrix4x4 does not
// move.
class Matrix4x4;

struct Vector4 {
    float x, y, z, w;

    // w is 0 here, so this differs from Vector4(Vector3()), whose w is 1.
    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    // (v.x, v.y, 1, 1).
    explicit constexpr Vector4(const Vector2 &v) : x(v.x), y(v.y), z(1.0f), w(1.0f) {}
    // A point made homogeneous: (v.x, v.y, v.z, 1).
    constexpr Vector4(const Vector3 &v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}

    float length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

    // All four components divided by the 4D length; a zero vector is left unchanged.
    Vector4 &normalize()
    {
        // w counts: the point (1, 1, 1, 1) has length 2 and becomes four halves, whose x, y, z
        // part is not of unit length.
        float len = length();
        if (len != 0.0f) {
            x /= len;
            y /= len;
            z /= len;
            w /= len;
        }
        return *this;
    }
    Vector4 normalized() const
    {
        Vector4 v = *this;
        return v.normalize();
    }

    // m * v with all four components.
    inline Vector4 &transform(const Matrix4x4 &m);
    inline Vector4 transformed(const Matrix4x4 &m) const;

    Vector4 &operator+=(const Vector4 &b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        w += b.w;
        return *this;
    }
    Vector4 &operator-=(const Vector4 &b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        w -= b.w;
        return *this;
    }
    // Scales w too: (1, 2, 3, 1) becomes (2, 4, 6, 2), the same homogeneous point.
    Vector4 &operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Vector4 &operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
};

static_assert(sizeof(Vector4) == 16, "Vector4 is four packed floats");

// Defined here because vector3.h knows Vector4 just as an incomplete type. (2, 4, 6, 2) gives (2,
// 4, 6), not (1, 2, 3).
inline Vector3::Vector3(const Vector4 &v) : x(v.x), y(v.y), z(v.z) {}

// Two converted Vector3 values add 1 * 1 from w: perpendicular (1, 0, 0) and (0, 1, 0) give 1
// instead of 0.
inline float dot(const Vector4 &a, const Vector4 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline Vector4 operator+(const Vector4 &a, const Vector4 &b)
{
    return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4 operator-(const Vector4 &a, const Vector4 &b)
{
    return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4 operator-(const Vector4 &v)
{
    return Vector4(-v.x, -v.y, -v.z, -v.w);
}
inline Vector4 operator*(const Vector4 &v, float s)
{
    return Vector4(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4 operator*(float s, const Vector4 &v)
{
    return Vector4(s * v.x, s * v.y, s * v.z, s * v.w);
}
inline Vector4 operator/(const Vector4 &v, float s)
{
    return Vector4(v.x / s, v.y / s, v.z / s, v.w / s);
}
// Compares components, not the points they stand for: (2, 4, 6, 2) differs from (1, 2, 3, 1).
inline bool operator==(const Vector4 &a, const Vector4 &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Vector4 &a, const Vector4 &b)
{
    return !(a == b);
}

// "[x y z w]"
std::ostream &operator<<(std::ostream &out, const Vector4 &v);

#endif
