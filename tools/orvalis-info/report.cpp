// orvalis-info's JSON writer and the object extents it reports.
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orvalis/object.h"

namespace {

// The length of the well-formed UTF-8 sequence that starts at s[i]; 0 when none does (a stray
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
std::size_t utf8_length(const std::string &s, std::size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if(c < 0x80) return 1;
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if(c >= 0xC2 && c <= 0xDF) n = 2;
    else if(c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if(c == 0xE0) low = 0xA0;
        if(c == 0xED) high = 0x9F;
    } else if(c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if(c == 0xF0) low = 0x90;
        if(c == 0xF4) high = 0x8F;
    } else
        return 0;
    if(s.size() - i < n) return 0;
    for(std::size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if(d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

}  // namespace

Json Json::string(const std::string &s)
{
    std::string out = "\"";
    for(std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = utf8_length(s, i);
        if(n > 1) {
            out.append(s, i, n);  // UTF-8 passes through as it is
            i += n;
            continue;
        }
        ++i;
        switch(c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if(c < 0x20 || n == 0) {
                // Control characters, which JSON escapes; and bytes that are no UTF-8, taken
                // as Latin-1, the encoding of old exporters, so the output stays valid text.
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return raw(out + "\"");
}

Json Json::number(double v)
{
    if(!std::isfinite(v)) return raw("null");  // JSON has no NaN or infinity
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return raw(text);
}

Json Json::vector(const Vector3 &v)
{
    Json a = array();
    a.add(number(v.x)).add(number(v.y)).add(number(v.z));
    return a;
}

Json Json::raw(const std::string &text)
{
    Json j(0);
    j.value = text;
    return j;
}

Json &Json::set(const std::string &key, const Json &value)
{
    members.emplace_back(key, value);
    return *this;
}

Json &Json::add(const Json &value)
{
    members.emplace_back(std::string(), value);
    return *this;
}

std::string Json::text() const
{
    if(!kind) return value;
    std::string out(1, kind);
    for(std::size_t i = 0; i < members.size(); ++i) {
        if(i) out += ',';
        if(kind == '{') out += string(members[i].first).text() + ':';
        out += members[i].second.text();
    }
    out += kind == '{' ? '}' : ']';
    return out;
}

std::string format_vector(const Vector3 &v)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

ObjectExtent object_extent(const SceneObject &object, bool has_uv)
{
    ObjectExtent e;
    const VertexArray &va = object.get_mesh().get_vertex_array();
    const Matrix4x4 world = object.get_prs(0).get_matrix();
    for(unsigned i = 0; i < va.get_count(); ++i) {
        const Vertex &v = va.get_data()[i];
        Vector3 w = v.pos.transformed(world);
        w = Vector3(w.x, w.z, w.y);  // back into the file's Z-up axes
        const Vector2 uv(v.tex[0].u, v.tex[0].v);
        if(!e.has_vertices) {
            e.world_min = e.world_max = w;
            e.uv_min = e.uv_max = uv;
            e.has_vertices = true;
            continue;
        }
        e.world_min = Vector3(std::min(e.world_min.x, w.x), std::min(e.world_min.y, w.y), std::min(e.world_min.z, w.z));
        e.world_max = Vector3(std::max(e.world_max.x, w.x), std::max(e.world_max.y, w.y), std::max(e.world_max.z, w.z));
        e.uv_min = Vector2(std::min(e.uv_min.x, uv.x), std::min(e.uv_min.y, uv.y));
        e.uv_max = Vector2(std::max(e.uv_max.x, uv.x), std::max(e.uv_max.y, uv.y));
    }
    e.has_uv = has_uv && e.has_vertices;
    return e;
}

void set_extent(Json *object, const ObjectExtent &e)
{
    if(!e.has_vertices) return;
    object->set("world_min", Json::vector(e.world_min)).set("world_max", Json::vector(e.world_max));
    if(!e.has_uv) return;
    object->set("uv_min", Json::array().add(Json::number(e.uv_min.x)).add(Json::number(e.uv_min.y)));
    object->set("uv_max", Json::array().add(Json::number(e.uv_max.x)).add(Json::number(e.uv_max.y)));
}

std::string extent_text(const ObjectExtent &e)
{
    if(!e.has_vertices) return "no vertices";
    char text[256];
    if(e.has_uv)
        std::snprintf(text, sizeof text, "world %s..%s, uv (%g, %g)..(%g, %g)", format_vector(e.world_min).c_str(),
                      format_vector(e.world_max).c_str(), e.uv_min.x, e.uv_min.y, e.uv_max.x, e.uv_max.y);
    else
        std::snprintf(text, sizeof text, "world %s..%s, no texture coordinates", format_vector(e.world_min).c_str(),
                      format_vector(e.world_max).c_str());
    return text;
}
