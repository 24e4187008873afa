// An object's placement as content files give it (three axes, possibly scaled, sheared or mirrored,
// and an origin) split into a node's position, rotation and scale and the map that takes the
// file's world-space vertices into the node's own space.
#ifndef ORVALIS_PLACEMENT_H
#define ORVALIS_PLACEMENT_H

#include "math/orvmath.h"
#include "orvalis/xformnode.h"

struct Placement {
    PRS prs;  // T x R x S with R a proper rotation
    Vector3 to_local_rows[3];  // rows of (R S)^-1
    Vector3 origin;
    bool mirrored = false;  // the axes have a negative determinant: one scale is negative

    // Exactly the identity at the origin: to_local would change no value (only the sign of a zero).
    bool is_identity() const
    {
        return origin == Vector3(0, 0, 0) && to_local_rows[0] == Vector3(1, 0, 0) &&
               to_local_rows[1] == Vector3(0, 1, 0) && to_local_rows[2] == Vector3(0, 0, 1);
    }
    // (R S)^-1 (world - origin): the node's matrix takes the result back to `world`.
    Vector3 to_local(const Vector3 &world) const
    {
        Vector3 d = world - origin;
        return Vector3(dot(to_local_rows[0], d), dot(to_local_rows[1], d),
                       dot(to_local_rows[2], d));
    }
};

// `axis` are the images of the local x, y and z axes (the matrix's columns), in engine axes.
// Rotation from the orthonormalised axes (x kept, y made square to it), scale from the axes'
// lengths, the third negative when the axes are mirrored. Shear is dropped: the node places
// the vertices by R S, and to_local inverts exactly that. Axes too short to invert (or lying
// in one plane) are taken as the identity.
Placement place_axes(const Vector3 axis[3], const Vector3 &origin);

// The rotation whose Quaternion::get_rotation_matrix() has the columns r0, r1, r2 (orthonormal,
// determinant +1).
Quaternion quaternion_of_columns(const Vector3 &r0, const Vector3 &r1, const Vector3 &r2);

#endif
