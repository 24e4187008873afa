// Basis: three axis vectors, turned into a rotation matrix by the 3DS loader.
#ifndef ORVALIS_MATH_BASIS_H
#define ORVALIS_MATH_BASIS_H

#include "math/matrix3x3.h"
#include "math/matrix4x4.h"
#include "math/quaternion.h"
#include "math/vector3.h"

struct Basis {
    Vector3 i, j, k;

    // The unit axes.
    constexpr Basis() : i(1, 0, 0), j(0, 1, 0), k(0, 0, 1) {}
    constexpr Basis(const Vector3 &i, const Vector3 &j, const Vector3 &k) : i(i), j(j), k(k) {}
    // k = dir, j = (0, 1, 0), i = j x k, j = k x i; nothing is normalised.
    explicit Basis(const Vector3 &dir);

    // Each axis transformed as a point by the Matrix4x4 rotation of Euler angles (x, y, z).
    void rotate(float x, float y, float z);
    // Each axis rotated by the quaternion of (axis, angle).
    void rotate(const Vector3 &axis, float angle);
    // Each axis transformed by m as a point.
    void rotate(const Matrix4x4 &m);
    // Each axis rotated by q.
    void rotate(const Quaternion &q);

    // Columns i, j, k: rows (i.x, j.x, k.x), (i.y, j.y, k.y), (i.z, j.z, k.z).
    Matrix3x3 create_rotation_matrix() const;
};

#endif
