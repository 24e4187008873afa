// Texture coordinates of the show's UV spheres mapped back to points on the unit sphere, so that
// pictures for them can be painted with 3D noise: no seam at u = 0/1, no pinching at the poles.
#ifndef MKCONTENT_SPHERECOORDS_H
#define MKCONTENT_SPHERECOORDS_H

#include <cmath>

#include "vecmath.h"

// Matches make_sphere: v = 0 is the top pole (+y), u runs once around.
inline V3 sphere_point(float u, float v)
{
    float th = v * PI_F, ph = u * TWO_PI_F;
    return {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
}

#endif
