// Ray: an origin and a direction, with two values that travel along.
#ifndef ORVALIS_MATH_RAY_H
#define ORVALIS_MATH_RAY_H

#include "math/vector3.h"

struct Ray {
    Vector3 origin;
    Vector3 dir;  // need not be unit length; hit parameters are in its units
    float aux0 = 0.0f;
    float aux1 = 0.0f;  // copied into the SurfacePoint of a hit

    // From the origin along +z.
    constexpr Ray() : origin(0, 0, 0), dir(0, 0, 1) {}
    constexpr Ray(const Vector3 &origin, const Vector3 &dir) : origin(origin), dir(dir) {}
};

#endif
