// Object import from ASE data: reader records turned into a SceneObject.
#include "orvalis/aseimport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <vector>

#include "orvalis/ase/ase.h"
#include "orvalis/geometry.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/placement.h"
#include "orvalis/platform.h"
#include "orvalis/textures.h"
#include "orvalis/printable.h"

namespace {

// The two load prefixes; written only by set_load_path.
std::unique_ptr<std::string> load_paths[2];

// The file read last, kept so that loading several objects of one file (the effects ask for
// them one call at a time) reads it once. Used again only while the file system reports the
// same file, size and modification time, and only when that time lay a second or more before
// the read: file times are coarse, so a file changed again within the same tick would look the
// same. Written only by opened_file.
struct CachedFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified = {0, 0};
    bool settled = false;
    AseFileHandle file;
};
CachedFile cached;

// The open file of `path`, read again whenever it may have changed; none (with the reader's
// message) when it cannot be opened.
AseFile *opened_file(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        cached.file.reset();
    } else if (cached.file && cached.settled && cached.path == path && cached.device == st.st_dev &&
               cached.inode == st.st_ino && cached.size == st.st_size &&
               cached.modified.tv_sec == stat_modified(st).tv_sec &&
               cached.modified.tv_nsec == stat_modified(st).tv_nsec) {
        return cached.file.get();
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    cached.file = ase_open_file(path.c_str());
    if (!cached.file)
        return nullptr;
    cached.path = path;
    cached.device = st.st_dev;
    cached.inode = st.st_ino;
    cached.size = st.st_size;
    cached.modified = stat_modified(st);
    cached.settled =
        now.tv_sec - stat_modified(st).tv_sec >= 2;  // at least one whole second before
    return cached.file.get();
}

// Vertex numbers are 16-bit in the mesh.
const int32_t MAX_MESH_VERTICES = 65536;

std::string with_prefix(int kind, const std::string &name)
{
    return load_paths[kind] ? *load_paths[kind] + name : name;
}

struct Records {
    std::unique_ptr<AseObject> object;
    std::unique_ptr<AseMaterial> material;
};

void set_material(Material *material, const AseMaterial &m, bool load_textures)
{
    material->ambient_color = Color(m.ambient[0], m.ambient[1], m.ambient[2], 1.0f);
    material->diffuse_color = Color(m.diffuse[0], m.diffuse[1], m.diffuse[2], 1.0f);
    material->specular_color =
        Color(m.specular[0], m.specular[1], m.specular[2], 1.0f) * m.shine_strength;
    material->specular_power = m.shininess;
    material->env_intensity = 1.0f;
    material->bump_intensity = 1.0f;
    if (!load_textures)
        return;
    // Written directly: tex_count stays as it is. A picture that cannot be loaded leaves none.
    if (m.maps[0])
        material->tex[0] = get_texture(with_prefix(PATH_TEXTURES, m.maps[0]->file));
    if (m.maps[1])
        material->tex[2] = get_texture(with_prefix(PATH_TEXTURES, m.maps[1]->file));
}

// The node's matrix: its four rows where the file has them, else built from *TM_POS,
// *TM_ROTAXIS / *TM_ROTANGLE and *TM_SCALE.
Placement node_placement(const AseObject &o)
{
    if (o.has_tm_rows) {
        // Stored Y-up, the file's y and z rows trade places as its y and z coordinates do.
        const Vector3 axes[3] = {o.tm_rows[0], o.tm_rows[2], o.tm_rows[1]};
        return place_axes(axes, o.tm_rows[3]);
    }
    const Matrix4x4 m = PRS(o.position, o.rotation, o.scale).get_matrix();
    const Vector3 axes[3] = {Vector3(m[0][0], m[1][0], m[2][0]), Vector3(m[0][1], m[1][1], m[2][1]),
                             Vector3(m[0][2], m[1][2], m[2][2])};
    return place_axes(axes, o.position);
}

// The texture coordinates of corner c of face k in one channel: through its texture face, or
// with no texture faces texture vertex i for vertex i; (0, 0) where the file gives none.
inline TexCoord corner_uv(const AseMapChannel &ch, std::size_t k, int c, int32_t vertex)
{
    int32_t t = ch.faces.empty() ? vertex : ch.faces[3 * k + static_cast<std::size_t>(c)];
    if (t < 0 || t >= ch.tvert_count())
        return TexCoord();
    return TexCoord(ch.uv[2 * static_cast<std::size_t>(t)],
                    ch.uv[2 * static_cast<std::size_t>(t) + 1]);
}

inline bool same(const TexCoord &a, const TexCoord &b)
{
    return a.u == b.u && a.v == b.v;
}

// Every texture face of channel 1 names the same corners as its face (or there are none).
bool texture_faces_are_faces(const AseObject &o)
{
    const std::vector<int32_t> &t = o.channels[0].faces;
    if (t.empty())
        return true;
    for (std::size_t k = 0; k < o.faces.size(); ++k)
        if (t[3 * k] != o.faces[k].v[0] || t[3 * k + 1] != o.faces[k].v[1] ||
            t[3 * k + 2] != o.faces[k].v[2])
            return false;
    return true;
}

// The triangles: corner c of face k is vertex corners[3k + c], or the file's vertex itself
// without corners. A mirrored node's faces are stored wound the other way round.
void fill_triangles(Mesh *mesh, const AseObject &o, const Index *corners, bool mirrored)
{
    const std::size_t faces = o.faces.size();
    Triangle *triangles = mesh->get_mod_triangle_array().set_count(static_cast<unsigned>(faces));
    const int second = mirrored ? 2 : 1, third = mirrored ? 1 : 2;
    if (corners) {
        for (std::size_t k = 0; k < faces; ++k) {
            const Index *c = corners + 3 * k;
            triangles[k] = Triangle(c[0], c[second], c[third]);
            triangles[k].normal = o.faces[k].normal;
        }
        return;
    }
    for (std::size_t k = 0; k < faces; ++k) {
        const int32_t *v = o.faces[k].v;
        triangles[k] =
            Triangle(static_cast<Index>(v[0] & 0xFFFF), static_cast<Index>(v[second] & 0xFFFF),
                     static_cast<Index>(v[third] & 0xFFFF));
        triangles[k].normal = o.faces[k].normal;
    }
}

SceneObject *finish(std::unique_ptr<SceneObject> object, const Placement &placement)
{
    object->get_mod_mesh().calculate_normals();
    object->set_position(placement.prs.position, XFORM_LOCAL_PRS);
    object->set_rotation(placement.prs.rotation, XFORM_LOCAL_PRS);
    object->set_scaling(placement.prs.scale, XFORM_LOCAL_PRS);
    return object.release();
}

}  // namespace

SceneObject *build_ase_object(const AseObject &o, const AseMaterial *m, const char *source_name,
                              bool load_textures)
{
    if (o.vertex_count > MAX_MESH_VERTICES) {
        std::fprintf(stderr,
                     "(keldASE) %s: object \"%s\": %d vertices, more than 16-bit indices address\n",
                     printable(source_name).c_str(), printable(o.name).c_str(),
                     static_cast<int>(o.vertex_count));
        return nullptr;
    }
    auto object = std::make_unique<SceneObject>();
    if (m)
        set_material(object->get_material_ptr(), *m, load_textures);

    // Exporters write vertices in world space: they go into the node's own space, which the
    // node's transform takes back to where the file has them.
    const Placement placement = node_placement(o);
    const bool moved = !placement.is_identity();
    const std::size_t n = o.vertices.size(), faces = o.faces.size();
    const AseMapChannel &first = o.channels[0], &second = o.channels[1];
    const bool has_second = second.tvert_count() > 0;

    // Exporters that write one texture vertex per vertex (this engine's own content) name vertex
    // i's texture vertex i in every texture face: nothing to split, one pass.
    // Without any texture vertices there is nothing to split either.
    const bool untextured = first.tvert_count() == 0;
    if (!has_second && (untextured || (first.tvert_count() >= static_cast<int32_t>(n) &&
                                       texture_faces_are_faces(o)))) {
        Mesh &mesh = object->get_mod_mesh();
        Vertex *vertices = mesh.get_mod_vertex_array().set_count(static_cast<unsigned>(n));
        for (std::size_t i = 0; i < n; ++i) {
            Vertex &v = vertices[i];
            v.pos = moved ? placement.to_local(o.vertices[i].position) : o.vertices[i].position;
            v.normal = o.vertices[i].normal;
            v.tex[0] = v.tex[1] =
                untextured ? TexCoord() : TexCoord(first.uv[2 * i], first.uv[2 * i + 1]);
        }
        fill_triangles(&mesh, o, nullptr, placement.mirrored);
        return finish(std::move(object), placement);
    }

    // A vertex per (position, texture coordinates) the faces' corners use: position i keeps
    // vertex i for the first combination its corners use; each other one gets a vertex of its
    // own after the n, chained from vertex i through `next`. Worked out first, so that the mesh
    // arrays are then filled in place.
    const int32_t UNUSED = -2, END = -1;
    struct Made {
        int32_t
            next;  // the next vertex of the same position, END, or UNUSED (position not met yet)
        int32_t source;  // the position it stands at
        TexCoord set0, set1;
    };
    std::vector<Made> made;
    // Room for a seam along every face without growing (a mesh of separate faces needs 3 each).
    made.reserve(std::min(n + faces, static_cast<std::size_t>(MAX_MESH_VERTICES) + 1));
    made.resize(n, Made{UNUSED, 0, TexCoord(), TexCoord()});
    std::vector<Index> corner_vertex(3 * faces);
    for (std::size_t k = 0; k < faces; ++k)
        for (int c = 0; c < 3; ++c) {
            // The reader checked every corner against the vertex count.
            const int32_t i = o.faces[k].v[c];
            const TexCoord t0 = corner_uv(first, k, c, i);
            const TexCoord t1 = has_second ? corner_uv(second, k, c, i) : t0;
            int32_t at = i;
            Made &own = made[static_cast<std::size_t>(i)];
            if (own.next == UNUSED) {
                own = Made{END, i, t0, t1};
            } else {
                int32_t last = i;
                for (; at != END; last = at, at = made[static_cast<std::size_t>(at)].next) {
                    const Made &m = made[static_cast<std::size_t>(at)];
                    if (same(m.set0, t0) && same(m.set1, t1))
                        break;
                }
                if (at == END) {
                    at = static_cast<int32_t>(made.size());
                    made.push_back(Made{END, i, t0, t1});
                    made[static_cast<std::size_t>(last)].next = at;
                }
            }
            corner_vertex[3 * k + static_cast<std::size_t>(c)] = static_cast<Index>(at);
        }
    const std::size_t total = made.size();
    if (total > static_cast<std::size_t>(MAX_MESH_VERTICES)) {
        std::fprintf(stderr,
                     "(keldASE) %s: object \"%s\": %zu vertices once split at seams, more than "
                     "16-bit indices address\n",
                     printable(source_name).c_str(), printable(o.name).c_str(), total);
        return nullptr;
    }

    // Written straight into the mesh's arrays: the reader records are the only other copy.
    Mesh &mesh = object->get_mod_mesh();
    Vertex *vertices = mesh.get_mod_vertex_array().set_count(static_cast<unsigned>(total));
    for (std::size_t v = 0; v < total; ++v) {
        const Made &m = made[v];
        // A position no face uses keeps its place, with no texture coordinates.
        const AseVertex &a = o.vertices[m.next == UNUSED ? v : static_cast<std::size_t>(m.source)];
        Vertex &out = vertices[v];
        out.pos = moved ? placement.to_local(a.position) : a.position;
        out.normal = a.normal;
        out.tex[0] = m.set0;
        out.tex[1] = m.set1;
    }
    fill_triangles(&mesh, o, corner_vertex.data(), placement.mirrored);
    return finish(std::move(object), placement);
}

void set_load_path(const char *path, int kind)
{
    if (kind != PATH_TEXTURES && kind != PATH_MODELS)
        return;
    load_paths[kind] = path ? std::make_unique<std::string>(path) : nullptr;
}

const char *get_load_path(int kind)
{
    if (kind != PATH_TEXTURES && kind != PATH_MODELS)
        return nullptr;
    return load_paths[kind] ? load_paths[kind]->c_str() : nullptr;
}

SceneObject *load_object_ase(const char *name, const char *source, unsigned flags)
{
    if (!source)
        return nullptr;
    AseFile memory;
    AseFile *file;
    if (flags & ASE_FROM_FILE) {
        file = opened_file(with_prefix(PATH_MODELS, source));
        if (!file)
            return nullptr;
    } else if (flags & ASE_FROM_MEMORY) {
        // The text stays the caller's: the handle is only dropped, never closed.
        memory.data = const_cast<char *>(source);
        memory.fd = -1;
        memory.size = std::strlen(source);
        memory.path = "(ASE text in memory)";
        file = &memory;
    } else {
        return nullptr;
    }

    SceneObject *result = nullptr;
    {
        Records r;
        r.object.reset(ase_get_object(file, name, 0));
        bool usable = r.object != nullptr;
        if (usable && r.object->material_ref != -1) {
            r.material.reset(ase_get_material(file, nullptr, r.object->material_ref));
            if (!r.material) {
                std::fprintf(
                    stderr,
                    "(keldASE) %s: object \"%s\": *MATERIAL_REF %d names no usable material\n",
                    file->path.c_str(), r.object->name.c_str(),
                    static_cast<int>(r.object->material_ref));
                usable = false;
            }
        }
        if (usable)
            result = build_ase_object(*r.object, r.material.get(), file->path.c_str(), true);
    }
    return result;
}
