// Sphere-mapped environment pictures: each pixel is the colour seen in the reflected direction,
// laid out as OpenGL's sphere-map texture generation reads it (row 0 is eye-space down).
#ifndef MKCONTENT_ENVMAP_H
#define MKCONTENT_ENVMAP_H

#include <functional>

#include "raster.h"

// environment(direction) gives the colour for a unit direction in eye space (+y up, +z towards
// the viewer). Outside the disc the picture repeats the rim colour.
Image sphere_map(int size, const std::function<V3(V3)> &environment);

#endif
