// Vector2: a 2-component float vector (2D points and texture-space offsets).
#ifndef ORVALIS_MATH_VECTOR2_H
#define ORVALIS_MATH_VECTOR2_H

#include <cmath>
#include <iosfwd>

// Provides a two-float value type for 2D arithmetic. Members that change the vector return a
// reference to it, so calls can be chained; normalized() copies first and runs the changing member
// on the copy, leaving the original alone. Matrix3x3 appears here just by reference, so a forward
// declaration is enough and this header need not include the matrix one.
class Matrix3x3;

struct Vector2 {
    float x, y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    float length() const { return std::sqrt(x * x + y * y); }

    // A zero-length vector is left unchanged (no division by zero).
    Vector2 &normalize()
    {
        // Taken once, before x changes; measuring again between the two divisions would give a
        // wrong y. (3, 4) has length 5 and becomes (0.6, 0.8).
        float len = length();
        if (len != 0.0f) {
            x /= len;
            y /= len;
        }
        return *this;
    }
    Vector2 normalized() const
    {
        Vector2 v = *this;
        return v.normalize();
    }

    // 2 (v.n) n - v; expects a unit normal n.
    inline Vector2 reflection(const Vector2 &n) const;

    // 2D point with implicit third coordinate 1 (translation applies); row 2 of m is unused.
    inline Vector2 &transform(const Matrix3x3 &m);
    inline Vector2 transformed(const Matrix3x3 &m) const;

    Vector2 &operator+=(const Vector2 &b)
    {
        x += b.x;
        y += b.y;
        return *this;
    }
    Vector2 &operator-=(const Vector2 &b)
    {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    Vector2 &operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // s is not tested for zero, unlike in normalize(): (1, 0) / 0 gives infinity and NaN.
    Vector2 &operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
};

// Adding a field or a virtual function stops the build here.
static_assert(sizeof(Vector2) == 8, "Vector2 is two packed floats");

inline float dot(const Vector2 &a, const Vector2 &b)
{
    return a.x * b.x + a.y * b.y;
}

inline Vector2 operator+(const Vector2 &a, const Vector2 &b)
{
    return Vector2(a.x + b.x, a.y + b.y);
}
inline Vector2 operator-(const Vector2 &a, const Vector2 &b)
{
    return Vector2(a.x - b.x, a.y - b.y);
}
inline Vector2 operator-(const Vector2 &v)
{
    return Vector2(-v.x, -v.y);
}
inline Vector2 operator*(float s, const Vector2 &v)
{
    return Vector2(s * v.x, s * v.y);
}
inline Vector2 operator*(const Vector2 &v, float s)
{
    return Vector2(v.x * s, v.y * s);
}
inline Vector2 operator/(const Vector2 &v, float s)
{
    return Vector2(v.x / s, v.y / s);
}
inline bool operator==(const Vector2 &a, const Vector2 &b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const Vector2 &a, const Vector2 &b)
{
    return !(a == b);
}

inline Vector2 Vector2::reflection(const Vector2 &n) const
{
    // Mirrors about the normal, so v and the result both point away from the surface: v = (1, 1)
    // with n = (0, 1) gives 2 * (0, 1) - (1, 1) = (-1, 1).
    return 2.0f * dot(*this, n) * n - *this;
}

// "[x y]"
std::ostream &operator<<(std::ostream &out, const Vector2 &v);

#endif
