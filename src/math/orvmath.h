// The math library in one include: vectors, colours, matrices, quaternions, rays, surfaces.
#ifndef ORVALIS_MATH_ORVMATH_H
#define ORVALIS_MATH_ORVMATH_H

#include "math/mathutil.h"
#include "math/vector2.h"
#include "math/vector3.h"
#include "math/vector4.h"
#include "math/color.h"
#include "math/matrix3x3.h"
#include "math/matrix4x4.h"
#include "math/quaternion.h"
#include "math/basis.h"
#include "math/ray.h"
#include "math/surfaces.h"

#endif
