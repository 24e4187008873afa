// 3DS scene loader: a chunk walk over the file's bytes (a material pass, then the objects, lights,
// cameras and curves), and the normals cache. Every read checks what is left of its chunk.
#include "orvalis/sceneloader.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/contentfile.h"
#include "orvalis/curve.h"
#include "orvalis/geometry.h"
#include "orvalis/keyframer3ds.h"
#include "orvalis/light.h"
#include "orvalis/material.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/placement.h"
#include "orvalis/scene.h"
#include "orvalis/textures.h"

namespace {

// Loader state shared by all loads, written only by the entry points of this file: the
// materials of the file loaded last, the texture path and the normals-saving switch.
std::vector<Material> material_table;
std::string texture_path;
bool save_normals = false;

const std::size_t HEADER_SIZE = 6;

uint16_t get16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
float getf(const unsigned char *p)
{
    uint32_t bits = get32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// The file's (f1, f2, f3) with its Z axis turned into the engine's Y axis.
Vector3 getv(const unsigned char *p) { return Vector3(getf(p), getf(p + 8), getf(p + 4)); }

struct Header {
    uint16_t id = 0;
    uint32_t length = 0;
    std::size_t start = 0;  // offset of the header in the file
    std::size_t data() const { return start + HEADER_SIZE; }
    std::size_t end() const { return start + length; }
};

// What one mesh, light, camera or curve became, in file order.
struct Built {
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<std::unique_ptr<Light>> lights;
    std::vector<std::unique_ptr<Camera>> cameras;
    std::vector<std::unique_ptr<Curve>> curves;
    bool has_ambient = false;
    Color ambient;
    std::vector<const SceneObject *> without_texcoords;
    std::vector<KeyframerNode> nodes;  // the keyframer's, in file order
};

// A chunk, colour or percentage that cannot be read: what is wrong, for the refusal's line.
struct Fault {
    std::string what;
    bool set() const { return !what.empty(); }
};

class Loader {
public:
    Loader(const unsigned char *data, std::size_t size, const char *name, const SceneLoadOptions &options)
        : data(data), size(size), name(name ? name : "(3DS data)"), options(options) {}

    bool is_3ds() const { return size >= HEADER_SIZE && get16(data) == Chunk_Main; }
    bool read_materials(std::vector<Material> *table, std::vector<SceneMaterialInfo> *infos);
    void read_scene(Built *built);
    void report(std::size_t offset, const char *format, ...) __attribute__((format(printf, 3, 4)));

private:
    Header header_at(std::size_t pos) const;
    bool sub_chunk(std::size_t pos, std::size_t end, Header *h, Fault *fault) const;
    bool read_string(std::size_t pos, std::size_t end, std::string *out, std::size_t *after) const;
    bool read_color(const Header &parent, Color *out, Fault *fault) const;
    bool read_percent(const Header &parent, int *value, float *fraction, Fault *fault) const;
    bool read_map(const Header &map, int slot, Material *m, SceneMaterialInfo *info, float *strength, Fault *fault) const;
    bool read_material(const Header &h, Material *m, SceneMaterialInfo *info, Fault *fault) const;
    std::size_t read_object(const Header &h, Built *built);
    bool read_mesh(std::size_t pos, std::size_t end, const std::string &object_name, Built *built, Fault *fault) const;
    bool read_light(const Header &light, std::size_t end, const std::string &object_name, Built *built, Fault *fault) const;

    const unsigned char *data;
    std::size_t size;
    std::string name;
    const SceneLoadOptions &options;
    std::set<std::size_t> reported;  // offsets already named in a message: one line per fault
};

void Loader::report(std::size_t offset, const char *format, ...)
{
    if(!reported.insert(offset).second) return;
    if(options.problems) ++*options.problems;
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    std::fprintf(stderr, "(3DS) %s: %s\n", name.c_str(), what);
    if(options.problem_lines) options.problem_lines->push_back(what);
}

// The header at pos; the caller has made sure that six bytes are there.
Header Loader::header_at(std::size_t pos) const
{
    Header h;
    h.id = get16(data + pos);
    h.length = get32(data + pos + 2);
    h.start = pos;
    return h;
}

// A chunk that must lie whole inside [pos, end).
bool Loader::sub_chunk(std::size_t pos, std::size_t end, Header *h, Fault *fault) const
{
    char what[160];
    if(end - pos < HEADER_SIZE) {
        std::snprintf(what, sizeof what, "chunk header at offset %zu cut short", pos);
        fault->what = what;
        return false;
    }
    *h = header_at(pos);
    if(h->length < HEADER_SIZE) {
        std::snprintf(what, sizeof what, "chunk 0x%04X at offset %zu has length %u, below 6", h->id, pos,
                      static_cast<unsigned>(h->length));
        fault->what = what;
        return false;
    }
    if(h->length > end - pos) {
        std::snprintf(what, sizeof what, "chunk 0x%04X at offset %zu (length %u) reaches %zu bytes past its parent",
                      h->id, pos, static_cast<unsigned>(h->length), h->length - (end - pos));
        fault->what = what;
        return false;
    }
    return true;
}

// A zero-terminated string inside [pos, end); false when the zero byte is not there.
bool Loader::read_string(std::size_t pos, std::size_t end, std::string *out, std::size_t *after) const
{
    const void *zero = std::memchr(data + pos, 0, end - pos);
    if(!zero) return false;
    std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - (data + pos));
    out->assign(reinterpret_cast<const char *>(data + pos), n);
    *after = pos + n + 1;
    return true;
}

// The colour in the first sub-chunk of `parent`; black (alpha 1) for a sub-chunk of another kind.
bool Loader::read_color(const Header &parent, Color *out, Fault *fault) const
{
    Header c;
    if(!sub_chunk(parent.data(), parent.end(), &c, fault)) return false;
    const unsigned char *p = data + c.data();
    std::size_t room = c.length - HEADER_SIZE;
    switch(c.id) {
    case Chunk_Color_24:
    case Chunk_Color_Lin24:
        if(room < 3) break;
        *out = Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
        return true;
    case Chunk_Color_Float:
    case Chunk_Color_LinFloat:
        if(room < 12) break;
        // Colour keeps its channels in 0..1 whatever the file says.
        *out = Color(getf(p), getf(p + 4), getf(p + 8), 1.0f);
        return true;
    default:
        *out = Color(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    char what[96];
    std::snprintf(what, sizeof what, "colour chunk 0x%04X at offset %zu too short for its value", c.id, c.start);
    fault->what = what;
    return false;
}

// The percentage in the first sub-chunk of `parent` as an integer (0..100) and a fraction.
bool Loader::read_percent(const Header &parent, int *value, float *fraction, Fault *fault) const
{
    Header c;
    if(!sub_chunk(parent.data(), parent.end(), &c, fault)) return false;
    const unsigned char *p = data + c.data();
    std::size_t room = c.length - HEADER_SIZE;
    *value = 0;
    *fraction = 0.0f;
    std::size_t need = c.id == Chunk_Percent_Int ? 2 : c.id == Chunk_Percent_Float ? 4 : 0;
    if(room < need) {
        char what[96];
        std::snprintf(what, sizeof what, "percentage chunk 0x%04X at offset %zu too short for its value", c.id, c.start);
        fault->what = what;
        return false;
    }
    if(c.id == Chunk_Percent_Int) {
        *value = get16(p);
        *fraction = *value / 100.0f;
    } else if(c.id == Chunk_Percent_Float) {
        *fraction = getf(p);
        float scaled = *fraction * 100.0f;
        // Truncated like a cast, but a value no int can hold (or NaN) must not reach the cast.
        if(scaled >= 2147483520.0f) *value = INT32_MAX;
        else if(scaled <= -2147483520.0f) *value = INT32_MIN;
        else if(scaled == scaled) *value = static_cast<int>(scaled);
    }
    return true;
}

bool Loader::read_map(const Header &map, int slot, Material *m, SceneMaterialInfo *info, float *strength,
                      Fault *fault) const
{
    Header first, file_name;
    if(!sub_chunk(map.data(), map.end(), &first, fault)) return false;
    int value;
    *strength = 0.0f;
    if(first.id == Chunk_Map_FileName) {
        // Some exporters write the file name without a percentage in front of it.
        file_name = first;
    } else {
        if(first.id == Chunk_Percent_Int || first.id == Chunk_Percent_Float)
            if(!read_percent(map, &value, strength, fault)) return false;
        if(!sub_chunk(first.end(), map.end(), &file_name, fault) || file_name.id != Chunk_Map_FileName) {
            char what[96];
            std::snprintf(what, sizeof what, "map chunk 0x%04X at offset %zu without its file-name chunk", map.id,
                          map.start);
            fault->what = what;
            return false;
        }
    }
    std::string file;
    std::size_t after;
    if(!read_string(file_name.data(), file_name.end(), &file, &after)) {
        char what[96];
        std::snprintf(what, sizeof what, "map file name at offset %zu without its zero byte", file_name.start);
        fault->what = what;
        return false;
    }
    for(char &c : file)
        if(c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    Texture *texture = options.load_textures ? get_texture(texture_path + file) : nullptr;
    m->set_texture(texture, slot);
    SceneMapInfo map_info;
    map_info.chunk = map.id;
    map_info.slot = slot;
    map_info.strength = *strength;
    map_info.file = file;
    info->maps.push_back(map_info);
    return true;
}

bool Loader::read_material(const Header &h, Material *m, SceneMaterialInfo *info, Fault *fault) const
{
    *m = Material();
    for(std::size_t pos = h.data(); pos < h.end();) {
        Header s;
        if(!sub_chunk(pos, h.end(), &s, fault)) return false;
        int value;
        float fraction, strength;
        std::size_t after;
        switch(s.id) {
        case Chunk_Mat_Name:
            if(!read_string(s.data(), s.end(), &m->name, &after)) {
                fault->what = "material name without its zero byte";
                return false;
            }
            info->name = m->name;
            break;
        case Chunk_Mat_Ambient:
            if(!read_color(s, &m->ambient_color, fault)) return false;
            break;
        case Chunk_Mat_Diffuse:
            if(!read_color(s, &m->diffuse_color, fault)) return false;
            break;
        case Chunk_Mat_Specular:
            if(!read_color(s, &m->specular_color, fault)) return false;
            break;
        case Chunk_Mat_Shininess:
            if(!read_percent(s, &value, &fraction, fault)) return false;
            m->specular_power = static_cast<float>(value);
            break;
        case Chunk_Mat_ShinStrength:
            if(!read_percent(s, &value, &fraction, fault)) return false;
            m->specular_color = m->specular_color * fraction;  // the colour read so far
            break;
        case Chunk_Mat_Transparency:
            if(!read_percent(s, &value, &fraction, fault)) return false;
            m->alpha = 1.0f - fraction;
            break;
        case Chunk_Mat_SelfIllum:
            if(!read_percent(s, &value, &fraction, fault)) return false;
            m->emissive_color = Color(fraction);
            break;
        case Chunk_Mat_TextureMap:
            if(!read_map(s, 0, m, info, &strength, fault)) return false;
            break;
        case Chunk_Mat_TextureMap2:
        case Chunk_Mat_OpacityMap:
            if(!read_map(s, 1, m, info, &strength, fault)) return false;
            break;
        case Chunk_Mat_BumpMap:
            if(!read_map(s, 1, m, info, &strength, fault)) return false;
            m->bump_intensity = strength;
            break;
        case Chunk_Mat_ReflectionMap:
            if(!read_map(s, 2, m, info, &strength, fault)) return false;
            m->env_intensity = strength;
            break;
        case Chunk_Mat_SelfIlluminationMap:
            if(!read_map(s, 3, m, info, &strength, fault)) return false;
            break;
        default:
            break;
        }
        pos = s.end();
    }
    return true;
}

// The material pass: after the first 0x3D3D header, every 0xAFFF chunk to the end of the file.
bool Loader::read_materials(std::vector<Material> *table, std::vector<SceneMaterialInfo> *infos)
{
    std::size_t pos = HEADER_SIZE;
    for(;;) {
        if(size - pos < HEADER_SIZE) {
            report(0, "no 0x3D3D editor chunk");
            return false;
        }
        Header h = header_at(pos);
        if(h.id == Chunk_Edit) {
            pos = h.data();
            break;
        }
        if(h.length < HEADER_SIZE || h.length > size - pos) {
            report(pos, "chunk 0x%04X at offset %zu is damaged (length %u) before any 0x3D3D editor chunk", h.id, pos,
                   static_cast<unsigned>(h.length));
            return false;
        }
        pos = h.end();
    }
    // Damaged chunks end this pass quietly: the scene pass meets and reports them.
    while(size - pos >= HEADER_SIZE) {
        Header h = header_at(pos);
        if(h.length < HEADER_SIZE) break;
        if(h.length > size - pos) {
            if(h.id == Chunk_Edit_Material)
                report(pos, "file ends inside the material at offset %zu (length %u, %zu bytes left)", pos,
                       static_cast<unsigned>(h.length), size - pos);
            break;
        }
        if(h.id == Chunk_Edit_Material) {
            Material m;
            SceneMaterialInfo info;
            Fault fault;
            if(read_material(h, &m, &info, &fault)) {
                table->push_back(m);
                infos->push_back(info);
            } else {
                if(m.name.empty()) report(pos, "material at offset %zu left out: %s", pos, fault.what.c_str());
                else report(pos, "material \"%s\" left out: %s", m.name.c_str(), fault.what.c_str());
            }
        }
        pos = h.end();
    }
    return true;
}

bool Loader::read_mesh(std::size_t pos, std::size_t end, const std::string &object_name, Built *built,
                       Fault *fault) const
{
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    Material material;
    Vector3 axis_x(1, 0, 0), axis_y(0, 1, 0), axis_z(0, 0, 1), origin(0, 0, 0);
    bool has_faces = false, has_texcoords = false;
    char what[160];
    // The children of 0x4100 and of 0x4120 are all read at this one level.
    while(pos < end) {
        Header s;
        if(!sub_chunk(pos, end, &s, fault)) return false;
        const unsigned char *p = data + s.data();
        std::size_t room = s.length - HEADER_SIZE;
        pos = s.end();
        switch(s.id) {
        case Chunk_Mesh_Vertices: {
            std::size_t n = room >= 2 ? get16(p) : 0;
            if(room < 2 || n * 12 > room - 2) {
                std::snprintf(what, sizeof what, "vertex chunk at offset %zu too short for its %zu vertices", s.start, n);
                fault->what = what;
                return false;
            }
            vertices.assign(n, Vertex());
            for(std::size_t i = 0; i < n; ++i) vertices[i].pos = getv(p + 2 + i * 12);
            break;
        }
        case Chunk_Mesh_Faces: {
            std::size_t m = room >= 2 ? get16(p) : 0;
            if(room < 2 || m * 8 > room - 2) {
                std::snprintf(what, sizeof what, "face chunk at offset %zu too short for its %zu faces", s.start, m);
                fault->what = what;
                return false;
            }
            triangles.assign(m, Triangle());
            for(std::size_t i = 0; i < m; ++i) {
                const unsigned char *f = p + 2 + i * 8;
                // i0, i2, i1: the winding turns over together with the axis swap.
                triangles[i] = Triangle(get16(f), get16(f + 4), get16(f + 2));
            }
            has_faces = true;
            pos = s.data() + 2 + m * 8;  // its face-material and smoothing chunks follow
            break;
        }
        case Chunk_Mesh_FaceMaterial: {
            std::string material_name;
            std::size_t after;
            if(!read_string(s.data(), s.end(), &material_name, &after) || s.end() - after < 2 ||
               static_cast<std::size_t>(get16(data + after)) * 2 > s.end() - after - 2) {
                std::snprintf(what, sizeof what, "face-material chunk at offset %zu damaged", s.start);
                fault->what = what;
                return false;
            }
            for(const Material &m : material_table)
                if(m.name == material_name) {
                    material = m;
                    break;
                }
            break;
        }
        case Chunk_Mesh_TexCoords: {
            std::size_t t = room >= 2 ? get16(p) : 0;
            if(room < 2 || t != vertices.size()) {
                std::snprintf(what, sizeof what, "texture-coordinate count %zu differs from the vertex count %zu", t,
                              vertices.size());
                fault->what = what;
                return false;
            }
            if(t * 8 > room - 2) {
                std::snprintf(what, sizeof what, "texture-coordinate chunk at offset %zu too short", s.start);
                fault->what = what;
                return false;
            }
            for(std::size_t i = 0; i < t; ++i) {
                float u = getf(p + 2 + i * 8), v = -getf(p + 6 + i * 8);
                vertices[i].tex[0] = TexCoord(u, v);
                vertices[i].tex[1] = TexCoord(u, v);
            }
            has_texcoords = true;
            break;
        }
        case Chunk_Mesh_LocalAxes:
            if(room < 48) {
                std::snprintf(what, sizeof what, "local-axes chunk at offset %zu too short", s.start);
                fault->what = what;
                return false;
            }
            // The rows follow the same Y/Z swap as the coordinates.
            axis_x = getv(p);
            axis_z = getv(p + 12);
            axis_y = getv(p + 24);
            origin = getv(p + 36);
            break;
        default:
            break;
        }
    }

    if(!has_faces) {
        std::unique_ptr<CatmullRomSpline> curve(new CatmullRomSpline());
        curve->name = object_name;
        for(const Vertex &v : vertices) curve->add_control_point(v.pos);
        built->curves.emplace_back(curve.release());
        return true;
    }
    // Drawing a corner outside the vertex array would read past it.
    for(std::size_t i = 0; i < triangles.size(); ++i)
        for(int c = 0; c < 3; ++c)
            if(triangles[i].v[c] >= vertices.size()) {
                std::snprintf(what, sizeof what, "face %zu uses vertex %u, outside the %zu vertices", i,
                              static_cast<unsigned>(triangles[i].v[c]), vertices.size());
                fault->what = what;
                return false;
            }

    // The vertices are stored in world space; the mesh matrix places the object's own space.
    const Vector3 axes[3] = {axis_x, axis_y, axis_z};
    Placement placement = place_axes(axes, origin);
    for(Vertex &v : vertices) v.pos = placement.to_local(v.pos);
    // A mirrored object's faces are stored wound the other way round.
    if(placement.mirrored)
        for(Triangle &t : triangles) std::swap(t.v[1], t.v[2]);
    std::unique_ptr<SceneObject> object(new SceneObject());
    object->name = object_name;
    object->get_mod_mesh().set_data(vertices.data(), static_cast<unsigned>(vertices.size()), triangles.data(),
                                    static_cast<unsigned>(triangles.size()));
    object->set_material(material);
    object->set_position(placement.prs.position, XFORM_LOCAL_PRS);
    object->set_rotation(placement.prs.rotation, XFORM_LOCAL_PRS);
    object->set_scaling(placement.prs.scale, XFORM_LOCAL_PRS);
    if(!has_texcoords) built->without_texcoords.push_back(object.get());
    built->objects.push_back(std::move(object));
    return true;
}

bool Loader::read_light(const Header &light, std::size_t end, const std::string &object_name, Built *built,
                        Fault *fault) const
{
    char what[128];
    if(light.length - HEADER_SIZE < 12) {
        std::snprintf(what, sizeof what, "light chunk at offset %zu too short for its position", light.start);
        fault->what = what;
        return false;
    }
    Vector3 position = getv(data + light.data());
    std::size_t pos = light.data() + 12;
    // The colour sub-chunk comes first; it is read, but loaded lights are white.
    Header c;
    Fault ignored;
    if(sub_chunk(pos, end, &c, &ignored) && c.id >= Chunk_Color_Float && c.id <= Chunk_Color_LinFloat) pos = c.end();
    bool attenuate = false;
    float range = 10000.0f, multiplier = 1.0f;
    while(pos < end) {
        Header s;
        if(!sub_chunk(pos, end, &s, fault)) return false;
        std::size_t room = s.length - HEADER_SIZE;
        pos = s.end();
        switch(s.id) {
        case Chunk_Light_Spot:
            // Target, hotspot and falloff, not used; the spot's own sub-chunks follow.
            if(room < 20) {
                std::snprintf(what, sizeof what, "spot chunk at offset %zu too short", s.start);
                fault->what = what;
                return false;
            }
            pos = s.data() + 20;
            break;
        case Chunk_Light_Attenuate:
            attenuate = true;
            break;
        case Chunk_Light_OuterRange:
        case Chunk_Light_Multiplier:
            if(room < 4) {
                std::snprintf(what, sizeof what, "chunk 0x%04X at offset %zu too short for its value", s.id, s.start);
                fault->what = what;
                return false;
            }
            (s.id == Chunk_Light_OuterRange ? range : multiplier) = getf(data + s.data());
            break;
        default:
            break;
        }
    }
    std::unique_ptr<PointLight> result(new PointLight(position, Color(1.0f, 1.0f, 1.0f, 1.0f)));
    result->set_intensity(multiplier);
    if(attenuate) result->set_attenuation(0.0f, 1.0f / (range / 3.0f), 0.0f);
    result->name = object_name;
    built->lights.emplace_back(result.release());
    return true;
}

// One 0x4000 chunk (lying whole inside the file). Returns where the scene walk goes on: after
// a mesh or light, the end of the chunk; after a camera or an unknown kind, inside it, where the
// walk meets the rest as chunks of its own and skips them.
std::size_t Loader::read_object(const Header &h, Built *built)
{
    std::string object_name;
    std::size_t pos;
    if(!read_string(h.data(), h.end(), &object_name, &pos)) {
        report(h.start, "object at offset %zu left out: its name has no zero byte", h.start);
        return h.end();
    }
    if(h.end() - pos < HEADER_SIZE) return h.end();  // a name and nothing else
    Header s;
    Fault fault;
    std::size_t resume = h.end();
    bool ok = sub_chunk(pos, h.end(), &s, &fault);
    if(ok) {
        switch(s.id) {
        case Chunk_Obj_TriMesh:
            ok = read_mesh(s.data(), h.end(), object_name, built, &fault);
            break;
        case Chunk_Obj_Light:
            ok = read_light(s, h.end(), object_name, built, &fault);
            break;
        case Chunk_Obj_Camera: {
            if(s.length - HEADER_SIZE < 32) {
                fault.what = "camera chunk too short for its position, target, roll and lens";
                ok = false;
                break;
            }
            const unsigned char *p = data + s.data();
            Vector3 position = getv(p), target = getv(p + 12);
            float roll = getf(p + 24), lens = getf(p + 28);
            std::unique_ptr<TargetCamera> camera(new TargetCamera(Vector3(0, 0, -10), Vector3(0, 0, 0)));
            Vector3 up = Vector3(0, 1, 0).transformed(Quaternion((target - position).normalized(), roll));
            camera->set_position(position, XFORM_LOCAL_PRS);
            camera->set_target(target);
            camera->set_up_vector(up);
            camera->name = object_name;
            camera->set_fov(lens * PI / 360.0f / 1.33333f);
            built->cameras.emplace_back(camera.release());
            resume = s.data() + 32;
            break;
        }
        default:
            resume = s.data();
            break;
        }
    }
    if(!ok) report(h.start, "object \"%s\" left out: %s", object_name.c_str(), fault.what.c_str());
    return resume;
}

// The scene pass: the file read as a flat stream of chunks from the first one inside 0x4D4D.
void Loader::read_scene(Built *built)
{
    const Header *cut = nullptr;  // a container that claims more bytes than the file has
    Header main = header_at(0), edit;
    if(main.length > size) cut = &main;
    std::size_t pos = HEADER_SIZE;
    std::size_t reports = reported.size();
    while(size - pos >= HEADER_SIZE) {
        Header h = header_at(pos);
        if(h.length < HEADER_SIZE) {
            report(pos, "chunk 0x%04X at offset %zu has length %u, below 6; the rest of the file is not read", h.id,
                   pos, static_cast<unsigned>(h.length));
            break;
        }
        bool past_end = h.length > size - pos;
        if(h.id == Chunk_Edit) {
            if(past_end && !cut) {
                edit = h;
                cut = &edit;
            }
            pos = h.data();
            continue;
        }
        if(past_end) {
            if(h.id == Chunk_Edit_Object) {
                std::string object_name;
                std::size_t after;
                if(!read_string(h.data(), size, &object_name, &after)) object_name = "?";
                report(pos, "file ends inside object \"%s\" (chunk at offset %zu, length %u, %zu bytes left)",
                       object_name.c_str(), pos, static_cast<unsigned>(h.length), size - pos);
            } else {
                report(pos, "chunk 0x%04X at offset %zu (length %u) reaches past the end of the file", h.id, pos,
                       static_cast<unsigned>(h.length));
            }
            break;
        }
        if(h.id == Chunk_AmbientLight) {
            Color ambient;
            Fault fault;
            if(read_color(h, &ambient, &fault)) {
                built->ambient = ambient;
                built->has_ambient = true;
            } else {
                report(pos, "ambient light left out: %s", fault.what.c_str());
            }
            pos = h.end();
        } else if(h.id == Chunk_Edit_Object) {
            pos = read_object(h, built);
        } else if(h.id == Chunk_Keyframer) {
            std::string fault;
            built->nodes.clear();
            if(!read_keyframer(data, pos, h.end(), &built->nodes, &fault)) {
                report(pos, "keyframer left out (objects keep their mesh matrices): %s", fault.c_str());
                built->nodes.clear();
            }
            pos = h.end();
        } else {
            // Everything else, the fog chunk (whose data are not sub-chunks) included, is skipped whole.
            pos = h.end();
        }
    }
    if(cut && reported.size() == reports)
        report(cut->start, "the file is cut short: chunk 0x%04X at offset %zu claims %u bytes, %zu are there", cut->id,
               cut->start, static_cast<unsigned>(cut->length), size - cut->start);
}

// An object the keyframer names takes its frame-0 placement from there: the hierarchy and pivot
// the mesh matrix does not hold. Its vertices stay in the mesh matrix's own space.
void place_by_keyframer(Built *built)
{
    std::vector<bool> placed(built->objects.size(), false);
    for(std::size_t i = 0; i < built->nodes.size(); ++i) {
        const KeyframerNode &node = built->nodes[i];
        if(!node.object) continue;
        std::size_t k = 0;
        while(k < built->objects.size() && (placed[k] || built->objects[k]->name != node.name)) ++k;
        if(k == built->objects.size()) continue;  // a dummy, or a node of a mesh left out
        placed[k] = true;
        FileAffine w;
        if(!keyframer_mesh_placement(built->nodes, i, &w)) continue;
        // Into the engine's axes as the loader reads vectors: file (x, y, z) is engine (x, z, y).
        const Vector3 axes[3] = {Vector3(float(w.m[0][0]), float(w.m[2][0]), float(w.m[1][0])),
                                 Vector3(float(w.m[0][2]), float(w.m[2][2]), float(w.m[1][2])),
                                 Vector3(float(w.m[0][1]), float(w.m[2][1]), float(w.m[1][1]))};
        Placement p = place_axes(axes, Vector3(float(w.t[0]), float(w.t[2]), float(w.t[1])));
        SceneObject &object = *built->objects[k];
        object.set_position(p.prs.position, XFORM_LOCAL_PRS);
        object.set_rotation(p.prs.rotation, XFORM_LOCAL_PRS);
        object.set_scaling(p.prs.scale, XFORM_LOCAL_PRS);
    }
}

// The whole file, when it is a regular file of at most max_bytes; else false with `why` said.
bool read_file(const char *path, std::uint64_t max_bytes, std::vector<unsigned char> *bytes, std::string *why)
{
    FILE *f = open_content_file(path, "rb", max_bytes, why);
    if(!f) return false;
    unsigned char block[65536];
    std::size_t got;
    // Bounded again while reading: the file may grow after its size was checked.
    while(bytes->size() <= max_bytes && (got = std::fread(block, 1, sizeof block, f)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    bool ok = !std::ferror(f) && bytes->size() <= max_bytes;
    if(!ok) *why = bytes->size() > max_bytes ? "it grew beyond the bound while being read" : std::strerror(errno);
    std::fclose(f);
    return ok;
}

}  // namespace

bool LoadSceneFromMemory(const unsigned char *data, std::size_t size, const char *name, Scene **scene_out,
                         const SceneLoadOptions &options)
{
    Loader loader(data, size, name, options);
    if(!loader.is_3ds()) {
        loader.report(0, "not a 3DS file: it does not begin with a 0x4D4D chunk");
        return false;
    }
    std::vector<Material> table;
    std::vector<SceneMaterialInfo> infos;
    if(!loader.read_materials(&table, &infos)) return false;
    material_table.swap(table);
    if(options.materials) options.materials->swap(infos);

    Built built;
    loader.read_scene(&built);
    place_by_keyframer(&built);
    if(options.without_texcoords) *options.without_texcoords = built.without_texcoords;
    Scene *scene = new Scene();
    if(built.has_ambient) scene->set_ambient_light(built.ambient);
    for(auto &object : built.objects) {
        object->set_dynamic(false);
        scene->add_object(object.release());
    }
    for(auto &light : built.lights) {
        bool room = false;
        for(int slot = 0; slot < SCENE_MAX_LIGHTS; ++slot) room = room || !scene->get_light_slot(slot);
        // The scene keeps eight lights; one it does not take is not its to delete.
        if(room) scene->add_light(light.release());
    }
    for(auto &camera : built.cameras) scene->add_camera(camera.release());
    for(auto &curve : built.curves) scene->add_curve(curve.release());

    std::string cache = std::string(name ? name : "") + ".normals";
    if(!(options.normals_cache && name && ReadNormalsFile(cache.c_str(), scene))) {
        for(SceneObject *object : scene->get_object_list()) object->get_mod_mesh().calculate_normals();
        if(options.normals_cache && name && save_normals) WriteNormalsFile(cache.c_str(), scene);
    }
    *scene_out = scene;
    return true;
}

bool LoadScene(const char *path, Scene **scene_out)
{
    std::vector<unsigned char> bytes;
    std::string why = "no path";
    if(!path || !read_file(path, MAX_3DS_FILE_BYTES, &bytes, &why)) {
        std::fprintf(stderr, "(3DS) %s: cannot be read: %s\n", path ? path : "(null)", why.c_str());
        return false;
    }
    return LoadSceneFromMemory(bytes.data(), bytes.size(), path, scene_out, SceneLoadOptions());
}

SceneObject *LoadObject(const char *path, const char *name)
{
    std::vector<unsigned char> bytes;
    std::string why = "no path";
    if(!path || !name || !read_file(path, MAX_3DS_FILE_BYTES, &bytes, &why)) {
        std::fprintf(stderr, "(3DS) %s: cannot be read: %s\n", path ? path : "(null)", why.c_str());
        return nullptr;
    }
    SceneLoadOptions options;
    Loader loader(bytes.data(), bytes.size(), path, options);
    if(!loader.is_3ds()) {
        loader.report(0, "not a 3DS file: it does not begin with a 0x4D4D chunk");
        return nullptr;
    }
    std::vector<Material> table;
    std::vector<SceneMaterialInfo> infos;
    if(!loader.read_materials(&table, &infos)) return nullptr;
    material_table.swap(table);
    Built built;
    loader.read_scene(&built);
    place_by_keyframer(&built);
    for(auto &object : built.objects)
        if(object->name == name) {
            object->get_mod_mesh().calculate_normals();
            return object.release();
        }
    return nullptr;
}

void SetTexturePath(const char *path)
{
    texture_path = path ? path : "";
}

void SetNormalFileSaving(bool on)
{
    save_normals = on;
}

bool ReadNormalsFile(const char *path, Scene *scene)
{
    std::vector<unsigned char> bytes;
    std::string why;
    if(!path || !scene) return false;
    if(!read_file(path, MAX_NORMALS_FILE_BYTES, &bytes, &why)) {
        // The cache is optional: only one that is there and cannot be taken is worth a line.
        if(errno != ENOENT) std::fprintf(stderr, "(3DS) %s: cannot be read: %s\n", path, why.c_str());
        return false;
    }
    return ReadNormalsData(bytes.data(), bytes.size(), scene);
}

bool ReadNormalsData(const unsigned char *data, std::size_t size, Scene *scene)
{
    if(!scene || size < 4) return false;
    Scene::ObjectList &objects = scene->get_object_list();
    if(get32(data) != objects.size()) return false;
    // Each object takes the first entry of its name that no object before it took, so that
    // objects sharing a name get their own normals; every object must get them once.
    std::vector<SceneObject *> waiting(objects.begin(), objects.end());
    std::size_t pos = 4, filled = 0;
    while(pos < size) {
        const void *zero = std::memchr(data + pos, 0, size - pos);
        if(!zero) return false;
        std::size_t name_len = static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - (data + pos));
        std::string object_name(reinterpret_cast<const char *>(data + pos), name_len);
        pos += name_len + 1;
        if(size - pos < 4) return false;
        std::size_t n = get32(data + pos);
        pos += 4;
        if(n > (size - pos) / 12) return false;
        SceneObject *object = nullptr;
        for(SceneObject *&w : waiting)
            if(w && w->name == object_name) {
                object = w;
                w = nullptr;
                break;
            }
        if(!object || object->get_mesh().get_vertex_array().get_count() != n) return false;
        Vertex *vertices = object->get_mod_mesh().get_mod_vertex_array().get_mod_data();
        for(std::size_t i = 0; i < n; ++i, pos += 12)
            vertices[i].normal = Vector3(getf(data + pos), getf(data + pos + 4), getf(data + pos + 8));
        ++filled;
    }
    return filled == objects.size();
}

void WriteNormalsFile(const char *path, const Scene *scene)
{
    if(!path || !scene) return;
    FILE *f = std::fopen(path, "wb");
    if(!f) return;
    auto put32 = [f](uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    const Scene::ObjectList &objects = scene->get_object_list();
    put32(static_cast<uint32_t>(objects.size()));
    for(const SceneObject *object : objects) {
        std::fwrite(object->name.c_str(), 1, object->name.size() + 1, f);
        const VertexArray &va = object->get_mesh().get_vertex_array();
        put32(va.get_count());
        for(unsigned i = 0; i < va.get_count(); ++i) {
            const Vector3 &n = va.get_data()[i].normal;
            for(float c : {n.x, n.y, n.z}) {
                uint32_t bits;
                std::memcpy(&bits, &c, sizeof bits);
                put32(bits);
            }
        }
    }
    std::fclose(f);
}
