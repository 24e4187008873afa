// Quaternion: rotations of nodes and cameras, with slerp between rotation keys.
#ifndef ORVALIS_MATH_QUATERNION_H
#define ORVALIS_MATH_QUATERNION_H

#include <cmath>
#include <iosfwd>

#include "math/matrix3x3.h"
#include "math/vector3.h"

// Scalar part s, then vector part v: four packed floats. Unit only when the code that
// made it keeps it so.
struct Quaternion {
    float s;
    Vector3 v;

    // The identity rotation (1, (0, 0, 0)).
    constexpr Quaternion() : s(1.0f), v(0.0f, 0.0f, 0.0f) {}
    constexpr Quaternion(float s, float x, float y, float z) : s(s), v(x, y, z) {}
    constexpr Quaternion(float s, const Vector3 &v) : s(s), v(v) {}
    // As set_rotation(axis, angle).
    Quaternion(const Vector3 &axis, float angle) { set_rotation(axis, angle); }

    // (cos(angle / 2), axis sin(angle / 2)); the axis is used as given, not normalised.
    void set_rotation(const Vector3 &axis, float angle)
    {
        float half = angle / 2.0f;
        s = std::cos(half);
        v = axis * std::sin(half);
    }
    // this = this * (axis, angle).
    inline void rotate(const Vector3 &axis, float angle);
    void reset_identity()
    {
        s = 1.0f;
        v = Vector3(0.0f, 0.0f, 0.0f);
    }

    Quaternion &operator+=(const Quaternion &q)
    {
        s += q.s;
        v += q.v;
        return *this;
    }
    Quaternion &operator-=(const Quaternion &q)
    {
        s -= q.s;
        v -= q.v;
        return *this;
    }
    inline Quaternion &operator*=(const Quaternion &q);  // this = this * q

    Quaternion conjugate() const { return Quaternion(s, -v); }
    float length_sq() const { return v.x * v.x + v.y * v.y + v.z * v.z + s * s; }
    float length() const { return std::sqrt(length_sq()); }

    // All four parts divided by length(); the zero quaternion is left unchanged.
    Quaternion &normalize()
    {
        float len = length();
        if (len != 0.0f) {
            s /= len;
            v /= len;
        }
        return *this;
    }
    Quaternion normalized() const
    {
        Quaternion q = *this;
        return q.normalize();
    }

    // conjugate() / length_sq(); the zero quaternion yields itself (no division by zero).
    Quaternion inverse() const
    {
        float lsq = length_sq();
        if (lsq == 0.0f)
            return *this;
        return Quaternion(s / lsq, -v / lsq);
    }

    // Rows (1-2y²-2z², 2xy+2sz, 2xz-2sy), (2xy-2sz, 1-2x²-2z², 2yz+2sx),
    // (2xz+2sy, 2yz-2sx, 1-2x²-2y²). For the quaternion of (axis, angle) this is the
    // transpose of the axis-angle matrix: as a column-vector transform it rotates by
    // -angle, the opposite sense of Vector3::transform(q). Node transforms and the
    // camera view are built from exactly this matrix.
    Matrix3x3 get_rotation_matrix() const;
};

static_assert(sizeof(Quaternion) == 16, "Quaternion is four packed floats");

inline Quaternion operator+(const Quaternion &p, const Quaternion &q)
{
    return Quaternion(p.s + q.s, p.v + q.v);
}
inline Quaternion operator-(const Quaternion &p, const Quaternion &q)
{
    return Quaternion(p.s - q.s, p.v - q.v);
}
inline Quaternion operator-(const Quaternion &q)
{
    return Quaternion(-q.s, -q.v);
}

// Hamilton product: (p.s q.s - p.v.q.v, q.v p.s + p.v q.s + p.v x q.v).
inline Quaternion operator*(const Quaternion &p, const Quaternion &q)
{
    return Quaternion(p.s * q.s - dot(p.v, q.v), q.v * p.s + p.v * q.s + cross(p.v, q.v));
}

inline bool operator==(const Quaternion &p, const Quaternion &q)
{
    return p.s == q.s && p.v == q.v;
}
inline bool operator!=(const Quaternion &p, const Quaternion &q)
{
    return !(p == q);
}

inline Quaternion &Quaternion::operator*=(const Quaternion &q)
{
    return *this = *this * q;
}

inline void Quaternion::rotate(const Vector3 &axis, float angle)
{
    *this = *this * Quaternion(axis, angle);
}

// Spherical interpolation from q1 (t = 0) to q2 (t = 1) along the shorter arc, normalised.
// When the two are (nearly) the same or opposite rotations, sin of the angle between them
// vanishes; the weights then become the linear ones (1 - t, t), which keeps the result
// finite: slerp(q, q, t) and slerp(q, -q, t) are q normalised.
Quaternion slerp(const Quaternion &q1, const Quaternion &q2, float t);

// "(s, [x y z])"
std::ostream &operator<<(std::ostream &out, const Quaternion &q);

inline Vector3 &Vector3::transform(const Quaternion &q)
{
    Quaternion r = q * Quaternion(0.0f, *this) * q.inverse();
    *this = r.v;
    return *this;
}

inline Vector3 Vector3::transformed(const Quaternion &q) const
{
    Vector3 v = *this;
    return v.transform(q);
}

#endif
