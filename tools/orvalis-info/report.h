// orvalis-info's report helpers: indented text for people, one JSON line per file (through the
// programs' shared JSON writer).
#ifndef ORVALIS_INFO_REPORT_H
#define ORVALIS_INFO_REPORT_H

#include <string>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/write/jsonwrite.h"

// A position as a JSON array [x, y, z].
Json json_vector(const Vector3 &v);
std::string format_vector(const Vector3 &v);  // "(x, y, z)"

class SceneObject;

// Where an object's vertices lie as the engine places them at time 0, in the file's own axes
// (the loaders' Z-up to Y-up swap undone), and the range of its texture set 0.
struct ObjectExtent {
    bool has_vertices = false;
    Vector3 world_min, world_max;
    bool has_uv = false;
    Vector2 uv_min, uv_max;
};
ObjectExtent object_extent(const SceneObject &object, bool has_uv);
// world_min, world_max and (when there are any) uv_min, uv_max set on an object's JSON.
void set_extent(Json *object, const ObjectExtent &e);
// "world (x, y, z)..(x, y, z), uv (u, v)..(u, v)" or with "no texture coordinates".
std::string extent_text(const ObjectExtent &e);

#endif
