// Quaternion rotation matrix, slerp and text output.
#include "math/quaternion.h"

#include <cmath>
#include <ostream>

Matrix3x3 Quaternion::get_rotation_matrix() const
{
    float x = v.x, y = v.y, z = v.z;
    return Matrix3x3(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * s * z, 2 * x * z - 2 * s * y,
                     2 * x * y - 2 * s * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * s * x,
                     2 * x * z + 2 * s * y, 2 * y * z - 2 * s * x, 1 - 2 * x * x - 2 * y * y);
}

Quaternion slerp(const Quaternion &q1, const Quaternion &q2, float t)
{
    float d = q1.s * q2.s + dot(q1.v, q2.v);
    Quaternion far_end = q2;
    if (d < 0.0f) {
        d = -d;
        far_end = -q2;
    }
    // Rounding can push d past 1, outside acos's domain.
    if (d > 1.0f)
        d = 1.0f;

    float theta = std::acos(d);
    float sin_theta = std::sin(theta);
    float w1, w2;
    // Below this the angle is lost in float rounding and the ratios of sines go wild
    // (0 / 0 for equal or opposite rotations); the linear weights are the limit.
    if (sin_theta < 1e-4f) {
        w1 = 1.0f - t;
        w2 = t;
    } else {
        w1 = std::sin((1.0f - t) * theta) / sin_theta;
        w2 = std::sin(t * theta) / sin_theta;
    }
    Quaternion r(w1 * q1.s + w2 * far_end.s, q1.v * w1 + far_end.v * w2);
    return r.normalize();
}

std::ostream &operator<<(std::ostream &out, const Quaternion &q)
{
    return out << "(" << q.s << ", " << q.v << ")";
}
