// Vector3: a 3-component float vector; positions, normals and directions everywhere.
#ifndef ORVALIS_MATH_VECTOR3_H
#define ORVALIS_MATH_VECTOR3_H

#include <cmath>
#include <iosfwd>

#include "math/vector2.h"

class Matrix3x3;
class Matrix4x4;
struct Quaternion;
struct Vector4;

struct Vector3 {
    float x, y, z;

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    // A 2D point made homogeneous: (v.x, v.y, 1), not (v.x, v.y, 0).
    explicit constexpr Vector3(const Vector2 &v) : x(v.x), y(v.y), z(1.0f) {}
    // Drops w; no division by it.
    explicit inline Vector3(const Vector4 &v);

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float length_sq() const { return x * x + y * y + z * z; }

    // A zero-length vector is left unchanged (no division by zero).
    Vector3 &normalize()
    {
        float len = length();
        if (len != 0.0f) {
            x /= len;
            y /= len;
            z /= len;
        }
        return *this;
    }
    Vector3 normalized() const
    {
        Vector3 v = *this;
        return v.normalize();
    }

    // 2 (v.n) n - v; expects a unit normal n.
    inline Vector3 reflection(const Vector3 &n) const;

    // m * v.
    inline Vector3 &transform(const Matrix3x3 &m);
    inline Vector3 transformed(const Matrix3x3 &m) const;
    // As a point: rows 0-2 of m times (x, y, z, 1); row 3 is unused, no division by w.
    inline Vector3 &transform(const Matrix4x4 &m);
    inline Vector3 transformed(const Matrix4x4 &m) const;
    // The vector part of q (0, v) q^-1: for a unit q of (axis, angle), the right-handed
    // rotation by angle about axis.
    inline Vector3 &transform(const Quaternion &q);
    inline Vector3 transformed(const Quaternion &q) const;

    Vector3 &operator+=(const Vector3 &b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Vector3 &operator-=(const Vector3 &b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    Vector3 &operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3 &operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
};

// Part of the interleaved vertex layout handed to OpenGL.
static_assert(sizeof(Vector3) == 12, "Vector3 is three packed floats");

inline float dot(const Vector3 &a, const Vector3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3 cross(const Vector3 &a, const Vector3 &b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline Vector3 operator+(const Vector3 &a, const Vector3 &b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3 operator-(const Vector3 &a, const Vector3 &b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3 operator-(const Vector3 &v)
{
    return Vector3(-v.x, -v.y, -v.z);
}
inline Vector3 operator*(const Vector3 &v, float s)
{
    return Vector3(v.x * s, v.y * s, v.z * s);
}
inline Vector3 operator*(float s, const Vector3 &v)
{
    return Vector3(s * v.x, s * v.y, s * v.z);
}
inline Vector3 operator/(const Vector3 &v, float s)
{
    return Vector3(v.x / s, v.y / s, v.z / s);
}
inline bool operator==(const Vector3 &a, const Vector3 &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Vector3 &a, const Vector3 &b)
{
    return !(a == b);
}

inline Vector3 Vector3::reflection(const Vector3 &n) const
{
    return 2.0f * dot(*this, n) * n - *this;
}

// "[x y z]"
std::ostream &operator<<(std::ostream &out, const Vector3 &v);

#endif
