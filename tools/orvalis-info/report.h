// A small writer for orvalis-info's two outputs: indented text for people, one JSON line per file.
#ifndef ORVALIS_INFO_REPORT_H
#define ORVALIS_INFO_REPORT_H

#include <string>
#include <vector>

#include "math/orvmath.h"

// A JSON value built up in memory; objects keep their keys in insertion order.
class Json {
public:
    static Json object() { return Json('{'); }
    static Json array() { return Json('['); }
    static Json string(const std::string &s);
    static Json number(double v);
    static Json boolean(bool b) { return raw(b ? "true" : "false"); }
    static Json vector(const Vector3 &v);
    static Json raw(const std::string &text);

    Json &set(const std::string &key, const Json &value);  // objects
    Json &add(const Json &value);                          // arrays
    std::string text() const;

private:
    explicit Json(char kind) : kind(kind) {}
    char kind;  // '{', '[' or 0 for a plain value
    std::string value;
    std::vector<std::pair<std::string, Json>> members;
};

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
