// The elementary rotation matrices the matrix builders share (internal to the library).
#ifndef ORVALIS_MATH_ROTATIONS_H
#define ORVALIS_MATH_ROTATIONS_H

#include "math/matrix3x3.h"
#include "math/vector3.h"

// Right-handed rotations for column vectors, angles in radians.
Matrix3x3 rotation_x(float a);
Matrix3x3 rotation_y(float a);
Matrix3x3 rotation_z(float a);
// (Rx(e.x) Ry(e.y)) Rz(e.z)
Matrix3x3 rotation_euler(const Vector3 &e);
// About axis, used unnormalised.
Matrix3x3 rotation_axis(const Vector3 &axis, float a);

#endif
