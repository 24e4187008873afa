// Not src/math: its rotation_axis() and normalize() round differently, changing the content's bytes.
// The content maker's small value types: 2- and 3-component vectors and a 3x3 rotation.
#ifndef MKCONTENT_VECMATH_H
#define MKCONTENT_VECMATH_H

#include <cmath>

// Small float vectors passed and returned by value, with the free functions and the rotation built
// on top of them: length() uses dot(), normalize() uses length(), and M3 uses both normalize() and
// dot(). Nothing here allocates or keeps shared state. Default vectors are zero and a default M3
// is the identity.
constexpr float PI_F = 3.14159265358979f;
constexpr float TWO_PI_F = 6.28318530717959f;

struct V2 {
    float x = 0, y = 0;
    V2() = default;
    V2(float x_, float y_) : x(x_), y(y_) {}
    V2 operator+(V2 o) const { return {x + o.x, y + o.y}; }
    V2 operator-(V2 o) const { return {x - o.x, y - o.y}; }
    V2 operator*(float s) const { return {x * s, y * s}; }
};

struct V3 {
    float x = 0, y = 0, z = 0;
    V3() = default;
    V3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator-() const { return {-x, -y, -z}; }
    V3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Multiplies component by component, as for tinting one colour by another; dot() and cross()
    // are the geometric products.
    V3 operator*(V3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    V3 operator/(float s) const { return {x / s, y / s, z / s}; }
    V3 &operator+=(V3 o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    V3 &operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
};

inline float dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(V3 a)
{
    return std::sqrt(dot(a, a));
}
inline V3 normalize(V3 a)
{
    float l = length(a);
    // A vector too short to have a usable direction gives zero rather than a division by almost
    // nothing, so callers may get a result whose length is not 1.
    return l > 1e-12f ? a / l : V3(0, 0, 0);
}
inline V3 lerp(V3 a, V3 b, float t)
{
    // t is not clamped, so values outside 0..1 continue past the ends.
    return a + (b - a) * t;
}
inline float lerpf(float a, float b, float t)
{
    return a + (b - a) * t;
}
inline float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float saturate(float v)
{
    return clampf(v, 0.0f, 1.0f);
}
inline float smoothstep(float e0, float e1, float x)
{
    // e0 and e1 must differ. For edges 0 and 10 and x = 2.5, t is 0.25 and the result 0.15625.
    float t = saturate((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Rotation matrix, rows applied to column vectors.
struct M3 {
    V3 r0{1, 0, 0}, r1{0, 1, 0}, r2{0, 0, 1};
    V3 operator*(V3 v) const { return {dot(r0, v), dot(r1, v), dot(r2, v)}; }
    static M3 rotation(V3 axis, float angle)
    {  // right-hand rule about a unit axis
        float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        // The axis may have any length but zero. A quarter turn about z takes (1, 0, 0) to (0, 1,
        // 0).
        V3 a = normalize(axis);
        M3 m;
        m.r0 = {t * a.x * a.x + c, t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y};
        m.r1 = {t * a.x * a.y + s * a.z, t * a.y * a.y + c, t * a.y * a.z - s * a.x};
        m.r2 = {t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, t * a.z * a.z + c};
        return m;
    }
};

#endif
