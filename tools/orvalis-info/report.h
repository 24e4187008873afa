// orvalis-info's report helpers: indented text for people, one JSON line per file (through the
// programs' shared JSON writer).
#ifndef ORVALIS_INFO_REPORT_H
#define ORVALIS_INFO_REPORT_H

#include <string>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/write/jsonwrite.h"

// Sets `key` to the name `s` as UTF-8 text; when s is not UTF-8 throughout, the bytes that are
// not become U+FFFD there and `key`_bytes holds all of s in hex, so the name can be recovered.
void set_name(Json *object, const std::string &key, const std::string &s);
// Text that is no name to recover (a problem line): UTF-8, other bytes as U+FFFD.
Json text_json(const std::string &s);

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
