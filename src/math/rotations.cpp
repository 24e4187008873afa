// The elementary rotation matrices.
#include "math/rotations.h"

#include <cmath>

// Builds 3x3 rotation matrices, row by row, from the sine and cosine of an angle; the Euler
// version multiplies the three single-axis ones, while the axis version evaluates one closed
// formula.
Matrix3x3 rotation_x(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return Matrix3x3(1, 0, 0, 0, c, -s, 0, s, c);
}

Matrix3x3 rotation_y(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return Matrix3x3(c, 0, s, 0, 1, 0, -s, 0, c);
}

Matrix3x3 rotation_z(float a)
{
    float c = std::cos(a), s = std::sin(a);
    return Matrix3x3(c, -s, 0, s, c, 0, 0, 0, 1);
}

Matrix3x3 rotation_euler(const Vector3 &e)
{
    return (rotation_x(e.x) * rotation_y(e.y)) * rotation_z(e.z);
}

Matrix3x3 rotation_axis(const Vector3 &axis, float a)
{
    float c = std::cos(a), s = std::sin(a);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    // For axis (0, 0, 1) the terms in x and y vanish and this equals rotation_z(a).
    return Matrix3x3(x * x + c * (1 - x * x), x * y * t - s * z, x * z * t + s * y,
                     x * y * t + s * z, y * y + c * (1 - y * y), y * z * t - s * x,
                     x * z * t - s * y, y * z * t + s * x, z * z + c * (1 - z * z));
}
