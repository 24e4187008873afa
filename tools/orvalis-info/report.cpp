// orvalis-info's report helpers: names and positions as JSON, the object extents it reports.
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orvalis/object.h"

void set_name(Json *object, const std::string &key, const std::string &s)
{
    // The flag is set when any byte had to be replaced, so `key`_bytes appears only beside a name
    // whose text lost something.
    bool replaced = false;
    object->set(key, Json::string(utf8_or_replacement(s, &replaced)));
    if (replaced)
        object->set(key + "_bytes", Json::string(hex_bytes(s)));
}

Json text_json(const std::string &s)
{
    return Json::string(utf8_or_replacement(s));
}

Json json_vector(const Vector3 &v)
{
    Json a = Json::array();
    a.add(Json::number(v.x)).add(Json::number(v.y)).add(Json::number(v.z));
    return a;
}

std::string format_vector(const Vector3 &v)
{
    // %g keeps six significant digits, so 123456789 prints as 1.23457e+08; three such numbers with
    // their punctuation stay well under 96 characters.
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

ObjectExtent object_extent(const SceneObject &object, bool has_uv)
{
    ObjectExtent e;
    const VertexArray &va = object.get_mesh().get_vertex_array();
    const Matrix4x4 world = object.get_prs(0).get_matrix();
    for (unsigned i = 0; i < va.get_count(); ++i) {
        const Vertex &v = va.get_data()[i];
        Vector3 w = v.pos.transformed(world);
        // Swapping y and z turns (1, 2, 3) into (1, 3, 2). It must come after the world transform,
        // which works in the engine's axes, and before the min/max below.
        w = Vector3(w.x, w.z, w.y);  // back into the file's Z-up axes
        const Vector2 uv(v.tex[0].u, v.tex[0].v);
        // The first vertex seeds both ends, so no preset value can stretch the range: x of 5 then
        // 7 gives 5..7.
        if (!e.has_vertices) {
            e.world_min = e.world_max = w;
            e.uv_min = e.uv_max = uv;
            e.has_vertices = true;
            continue;
        }
        e.world_min = Vector3(std::min(e.world_min.x, w.x), std::min(e.world_min.y, w.y),
                              std::min(e.world_min.z, w.z));
        e.world_max = Vector3(std::max(e.world_max.x, w.x), std::max(e.world_max.y, w.y),
                              std::max(e.world_max.z, w.z));
        e.uv_min = Vector2(std::min(e.uv_min.x, uv.x), std::min(e.uv_min.y, uv.y));
        e.uv_max = Vector2(std::max(e.uv_max.x, uv.x), std::max(e.uv_max.y, uv.y));
    }
    // UVs are gathered above regardless of the caller's flag; this decides whether they count, and
    // has_uv never holds without has_vertices.
    e.has_uv = has_uv && e.has_vertices;
    return e;
}

void set_extent(Json *object, const ObjectExtent &e)
{
    // An object without vertices gets no extent keys at all, rather than made-up zeros.
    if (!e.has_vertices)
        return;
    object->set("world_min", json_vector(e.world_min)).set("world_max", json_vector(e.world_max));
    if (!e.has_uv)
        return;
    object->set("uv_min",
                Json::array().add(Json::number(e.uv_min.x)).add(Json::number(e.uv_min.y)));
    object->set("uv_max",
                Json::array().add(Json::number(e.uv_max.x)).add(Json::number(e.uv_max.y)));
}

std::string extent_text(const ObjectExtent &e)
{
    if (!e.has_vertices)
        return "no vertices";
    char text[256];
    // The strings from format_vector are temporaries that live until the snprintf call ends, so
    // their c_str() pointers stay valid here.
    if (e.has_uv)
        std::snprintf(text, sizeof text, "world %s..%s, uv (%g, %g)..(%g, %g)",
                      format_vector(e.world_min).c_str(), format_vector(e.world_max).c_str(),
                      e.uv_min.x, e.uv_min.y, e.uv_max.x, e.uv_max.y);
    else
        std::snprintf(text, sizeof text, "world %s..%s, no texture coordinates",
                      format_vector(e.world_min).c_str(), format_vector(e.world_max).c_str());
    return text;
}
