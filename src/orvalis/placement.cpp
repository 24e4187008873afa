// Splitting a file's object axes into position, rotation and scale.
#include "orvalis/placement.h"

#include <cmath>

Quaternion quaternion_of_columns(const Vector3 &r0, const Vector3 &r1, const Vector3 &r2)
{
    // m[i][j]: row i, column j of the rotation. get_rotation_matrix() is the transpose of the
    // usual quaternion matrix, so the usual extraction runs on the transpose: n[i][j] = m[j][i].
    const float n[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}};
    float trace = n[0][0] + n[1][1] + n[2][2];
    Quaternion q;
    if (trace > 0.0f) {
        float k = std::sqrt(trace + 1.0f) * 2.0f;
        q = Quaternion(k / 4.0f, (n[2][1] - n[1][2]) / k, (n[0][2] - n[2][0]) / k,
                       (n[1][0] - n[0][1]) / k);
    } else if (n[0][0] > n[1][1] && n[0][0] > n[2][2]) {
        float k = std::sqrt(1.0f + n[0][0] - n[1][1] - n[2][2]) * 2.0f;
        q = Quaternion((n[2][1] - n[1][2]) / k, k / 4.0f, (n[0][1] + n[1][0]) / k,
                       (n[0][2] + n[2][0]) / k);
    } else if (n[1][1] > n[2][2]) {
        float k = std::sqrt(1.0f + n[1][1] - n[0][0] - n[2][2]) * 2.0f;
        q = Quaternion((n[0][2] - n[2][0]) / k, (n[0][1] + n[1][0]) / k, k / 4.0f,
                       (n[1][2] + n[2][1]) / k);
    } else {
        float k = std::sqrt(1.0f + n[2][2] - n[0][0] - n[1][1]) * 2.0f;
        q = Quaternion((n[1][0] - n[0][1]) / k, (n[0][2] + n[2][0]) / k, (n[1][2] + n[2][1]) / k,
                       k / 4.0f);
    }
    return q.normalize();
}

Placement place_axes(const Vector3 axis[3], const Vector3 &origin)
{
    Placement p;
    p.origin = origin;
    p.prs.position = origin;
    p.to_local_rows[0] = Vector3(1, 0, 0);
    p.to_local_rows[1] = Vector3(0, 1, 0);
    p.to_local_rows[2] = Vector3(0, 0, 1);

    float len[3] = {axis[0].length(), axis[1].length(), axis[2].length()};
    const float TINY = 1e-12f;
    if (len[0] < TINY || len[1] < TINY || len[2] < TINY)
        return p;
    Vector3 r0 = axis[0] / len[0];
    Vector3 r1 = axis[1] - r0 * dot(axis[1], r0);
    float r1_len = r1.length();
    if (r1_len < TINY * len[1])
        return p;
    r1 /= r1_len;
    Vector3 r2 = cross(r0, r1);
    float side = dot(r2, axis[2]);
    if (std::fabs(side) < TINY * len[2])
        return p;
    p.mirrored = side < 0.0f;
    // Identity axes stay exact: the division by a length of 1 changes no bit.
    Vector3 scale(len[0], len[1], p.mirrored ? -len[2] : len[2]);
    p.prs.rotation = quaternion_of_columns(r0, r1, r2);
    p.prs.scale = scale;
    p.to_local_rows[0] = r0 / scale.x;
    p.to_local_rows[1] = r1 / scale.y;
    p.to_local_rows[2] = r2 / scale.z;
    return p;
}
