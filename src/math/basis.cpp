// Basis construction, rotation and conversion to a rotation matrix.
#include "math/basis.h"

Basis::Basis(const Vector3 &dir)
{
    k = dir;
    j = Vector3(0, 1, 0);
    i = cross(j, k);
    // The up vector only served to find i; this second cross product makes j perpendicular to k
    // even when dir is tilted. For dir (0, 0, 2), i is (2, 0, 0) and j (0, 4, 0).
    j = cross(k, i);
}

void Basis::rotate(float x, float y, float z)
{
    Matrix4x4 m;
    m.set_rotation(Vector3(x, y, z));
    rotate(m);
}

void Basis::rotate(const Vector3 &axis, float angle)
{
    rotate(Quaternion(axis, angle));
}

void Basis::rotate(const Matrix4x4 &m)
{
    i.transform(m);
    j.transform(m);
    k.transform(m);
}

void Basis::rotate(const Quaternion &q)
{
    i.transform(q);
    j.transform(q);
    k.transform(q);
}

Matrix3x3 Basis::create_rotation_matrix() const
{
    return Matrix3x3(i.x, j.x, k.x, i.y, j.y, k.y, i.z, j.z, k.z);
}
