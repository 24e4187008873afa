// Object import from ASE data: reader records turned into a SceneObject.
#include "orvalis/aseimport.h"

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
#include "orvalis/textures.h"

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
    std::unique_ptr<AseFile, void (*)(AseFile *)> file{nullptr, ase_close};
};
CachedFile cached;

// The open file of `path`, read again whenever it may have changed; none (with the reader's
// message) when it cannot be opened.
AseFile *opened_file(const std::string &path)
{
    struct stat st;
    if(stat(path.c_str(), &st) != 0) {
        cached.file.reset();
    } else if(cached.file && cached.settled && cached.path == path && cached.device == st.st_dev &&
              cached.inode == st.st_ino && cached.size == st.st_size &&
              cached.modified.tv_sec == st.st_mtim.tv_sec && cached.modified.tv_nsec == st.st_mtim.tv_nsec) {
        return cached.file.get();
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    cached.file.reset(ase_open(path.c_str()));
    if(!cached.file) return nullptr;
    cached.path = path;
    cached.device = st.st_dev;
    cached.inode = st.st_ino;
    cached.size = st.st_size;
    cached.modified = st.st_mtim;
    cached.settled = now.tv_sec - st.st_mtim.tv_sec >= 2;  // at least one whole second before
    return cached.file.get();
}

// Vertex numbers are 16-bit in the mesh.
const int32_t MAX_MESH_VERTICES = 65536;

std::string with_prefix(int kind, const std::string &name)
{
    return load_paths[kind] ? *load_paths[kind] + name : name;
}

struct Records {
    AseObject *object = nullptr;
    AseMaterial *material = nullptr;
    ~Records()
    {
        ase_free_material(material);
        ase_free_object(object);
    }
};

void set_material(Material *material, const AseMaterial &m)
{
    material->ambient_color = Color(m.ambient[0], m.ambient[1], m.ambient[2], 1.0f);
    material->diffuse_color = Color(m.diffuse[0], m.diffuse[1], m.diffuse[2], 1.0f);
    material->specular_color = Color(m.specular[0], m.specular[1], m.specular[2], 1.0f) * m.shine_strength;
    material->specular_power = m.shininess;
    material->env_intensity = 1.0f;
    material->bump_intensity = 1.0f;
    // Written directly: tex_count stays as it is. A picture that cannot be loaded leaves none.
    if(m.maps[0]) material->tex[0] = get_texture(with_prefix(PATH_TEXTURES, m.maps[0]->file));
    if(m.maps[1]) material->tex[2] = get_texture(with_prefix(PATH_TEXTURES, m.maps[1]->file));
}

SceneObject *build_object(const AseFile *file, const AseObject &o, const AseMaterial *m)
{
    if(o.vertex_count > MAX_MESH_VERTICES) {
        std::fprintf(stderr, "(keldASE) %s: object \"%s\": %d vertices, more than 16-bit indices address\n",
                     file->path.c_str(), o.name.c_str(), static_cast<int>(o.vertex_count));
        return nullptr;
    }
    std::unique_ptr<SceneObject> object(new SceneObject());
    if(m) set_material(object->get_material_ptr(), *m);

    // Written straight into the mesh's arrays: the reader records are the only other copy.
    Mesh &mesh = object->get_mod_mesh();
    Vertex *vertices = mesh.get_mod_vertex_array().set_count(static_cast<unsigned>(o.vertices.size()));
    for(std::size_t i = 0; i < o.vertices.size(); ++i) {
        const AseVertex &a = o.vertices[i];
        Vertex &v = vertices[i];
        v.pos = a.position;
        v.normal = a.normal;
        v.tex[0] = TexCoord(a.u, a.v);
        v.tex[1] = TexCoord(a.u, a.v);
    }
    // The reader checked every corner against the vertex count.
    Triangle *triangles = mesh.get_mod_triangle_array().set_count(static_cast<unsigned>(o.faces.size()));
    for(std::size_t i = 0; i < o.faces.size(); ++i) {
        const AseFace &f = o.faces[i];
        triangles[i] = Triangle(static_cast<Index>(f.v[0] & 0xFFFF), static_cast<Index>(f.v[1] & 0xFFFF),
                                static_cast<Index>(f.v[2] & 0xFFFF));
        triangles[i].normal = f.normal;
    }
    mesh.calculate_normals();

    object->set_position(o.position, XFORM_LOCAL_PRS);
    object->set_rotation(o.rotation, XFORM_LOCAL_PRS);
    object->set_scaling(o.scale, XFORM_LOCAL_PRS);
    return object.release();
}

}  // namespace

void set_load_path(const char *path, int kind)
{
    if(kind != PATH_TEXTURES && kind != PATH_MODELS) return;
    load_paths[kind].reset(path ? new std::string(path) : nullptr);
}

const char *get_load_path(int kind)
{
    if(kind != PATH_TEXTURES && kind != PATH_MODELS) return nullptr;
    return load_paths[kind] ? load_paths[kind]->c_str() : nullptr;
}

SceneObject *load_object_ase(const char *name, const char *source, unsigned flags)
{
    if(!source) return nullptr;
    AseFile memory;
    AseFile *file;
    if(flags & ASE_FROM_FILE) {
        file = opened_file(with_prefix(PATH_MODELS, source));
        if(!file) return nullptr;
    } else if(flags & ASE_FROM_MEMORY) {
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
        r.object = ase_get_object(file, name, 0);
        bool usable = r.object != nullptr;
        if(usable && r.object->material_ref != -1) {
            r.material = ase_get_material(file, nullptr, r.object->material_ref);
            if(!r.material) {
                std::fprintf(stderr, "(keldASE) %s: object \"%s\": *MATERIAL_REF %d names no usable material\n",
                             file->path.c_str(), r.object->name.c_str(), static_cast<int>(r.object->material_ref));
                usable = false;
            }
        }
        if(usable) result = build_object(file, *r.object, r.material);
    }
    return result;
}
