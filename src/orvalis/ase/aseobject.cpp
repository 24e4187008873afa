// ASE objects: one *GEOMOBJECT block read into an AseObject record.
#include "orvalis/ase/ase.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Reads the keys of one object block [begin, end). Every search stays inside the block, so a
// key the block lacks is reported instead of being taken from a later object.
class ObjectReader {
public:
    ObjectReader(const AseFile *file, const char *begin, const char *end, int number)
        : file(file), begin(begin), end(end), number(number) {}

    AseObject *read();

private:
    bool fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
    const char *value_of(const char *key);  // reports a missing key
    bool read_vector_of(const char *key, Vector3 *out);
    bool read_vertices(AseObject *object);
    bool read_texture_vertices(AseObject *object);
    bool read_faces(AseObject *object);
    bool read_count(const char *key, const char *entry_key, int32_t *out);

    const AseFile *file;
    const char *begin;
    const char *end;
    int number;        // position among the file's objects, for messages before the name is known
    std::string name;
};

// One line: the file, the object (by name once it is known) and what is wrong with it.
bool ObjectReader::fail(const char *format, ...)
{
    char what[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    if(name.empty())
        std::fprintf(stderr, "(keldASE) %s: object %d: %s\n", file->path.c_str(), number, what);
    else
        std::fprintf(stderr, "(keldASE) %s: object \"%s\": %s\n", file->path.c_str(), name.c_str(), what);
    return false;
}

const char *ObjectReader::value_of(const char *key)
{
    const char *value = ase_find_value(begin, key, end);
    if(!value) fail("no %s", key);
    return value;
}

bool ObjectReader::read_vector_of(const char *key, Vector3 *out)
{
    const char *value = value_of(key);
    if(!value) return false;
    if(!ase_read_vector(value, out)) return fail("text ends inside %s", key);
    return true;
}

// A count of entries, each written as its own key: more than the block could hold is refused
// before anything is allocated.
bool ObjectReader::read_count(const char *key, const char *entry_key, int32_t *out)
{
    const char *value = value_of(key);
    if(!value) return false;
    if(!ase_read_int(value, out)) return fail("text ends inside %s", key);
    if(*out < 0) return fail("%s is negative (%d)", key, static_cast<int>(*out));
    std::size_t room = static_cast<std::size_t>(end - begin) / std::strlen(entry_key);
    if(static_cast<std::size_t>(*out) > room) return fail("%s %d is more than the block holds", key, static_cast<int>(*out));
    return true;
}

bool ObjectReader::read_vertices(AseObject *object)
{
    const std::size_t key_len = std::strlen("*MESH_VERTEX");
    for(const char *p = ase_find_key(begin, "*MESH_VERTEX", end); p; p = ase_find_key(p + 1, "*MESH_VERTEX", end)) {
        int32_t i;
        const char *after;
        Vector3 position;
        if(!ase_read_int(p + key_len, &i, &after) || !ase_read_vector(after, &position))
            return fail("text ends inside %s", "*MESH_VERTEX");
        if(i >= 0 && i < object->vertex_count) object->vertices[i].position = position;
    }
    return true;
}

bool ObjectReader::read_texture_vertices(AseObject *object)
{
    const std::size_t key_len = std::strlen("*MESH_TVERT");
    for(const char *p = ase_find_key(begin, "*MESH_TVERT", end); p; p = ase_find_key(p + 1, "*MESH_TVERT", end)) {
        int32_t i;
        const char *after;
        if(!ase_read_int(p + key_len, &i, &after)) return fail("text ends inside %s", "*MESH_TVERT");
        if(i >= object->vertex_count) break;  // texture vertex i belongs to vertex i
        float u, v;
        if(!ase_read_float(after, &u, &after) || !ase_read_float(after, &v, &after))
            return fail("text ends inside %s", "*MESH_TVERT");
        if(i < 0) continue;
        object->vertices[i].u = u;
        object->vertices[i].v = v;
    }
    return true;
}

bool ObjectReader::read_faces(AseObject *object)
{
    const std::size_t key_len = std::strlen("*MESH_FACE");
    static const char *const corner_keys[3] = {"A:", "C:", "B:"};
    for(const char *p = ase_find_key(begin, "*MESH_FACE", end); p; p = ase_find_key(p + 1, "*MESH_FACE", end)) {
        int32_t k;
        const char *after;
        if(!ase_read_int(p + key_len, &k, &after)) return fail("text ends inside %s", "*MESH_FACE");
        // The corners are looked for on the face's own line only.
        const char *line_end = static_cast<const char *>(std::memchr(after, '\n', static_cast<std::size_t>(end - after)));
        if(!line_end) line_end = end;
        int32_t corner[3];
        for(int c = 0; c < 3; ++c) {
            const void *hit = memmem(after, static_cast<std::size_t>(line_end - after), corner_keys[c], 2);
            if(!hit) return fail("*MESH_FACE %d has no corner %s", static_cast<int>(k), corner_keys[c]);
            if(!ase_read_int(static_cast<const char *>(hit) + 2, &corner[c]))
                return fail("text ends inside %s", "*MESH_FACE");
        }
        if(k < 0 || k >= object->face_count) continue;
        for(int c = 0; c < 3; ++c) object->faces[k].v[c] = corner[c];
    }
    for(int32_t k = 0; k < object->face_count; ++k)
        for(int c = 0; c < 3; ++c) {
            int32_t v = object->faces[k].v[c];
            if(v < 0 || v >= object->vertex_count)
                return fail("face %d uses vertex %d, outside the %d vertices", static_cast<int>(k),
                            static_cast<int>(v), static_cast<int>(object->vertex_count));
        }
    return true;
}

AseObject *ObjectReader::read()
{
    const char *name_value = value_of("*NODE_NAME");
    if(!name_value) return nullptr;
    if(!ase_read_string(name_value, &name)) {
        fail("*NODE_NAME is not a quoted string on one line");
        return nullptr;
    }

    std::unique_ptr<AseObject> object(new AseObject);
    object->name = name;

    Vector3 axis;
    float angle;
    const char *angle_value;
    if(!read_vector_of("*TM_ROTAXIS", &axis) || !(angle_value = value_of("*TM_ROTANGLE"))) return nullptr;
    if(!ase_read_float(angle_value, &angle)) {
        fail("text ends inside %s", "*TM_ROTANGLE");
        return nullptr;
    }
    object->rotation = Quaternion(std::cos(angle / 2.0f), axis * std::sin(angle / 2.0f));
    if(!read_vector_of("*TM_POS", &object->position) || !read_vector_of("*TM_SCALE", &object->scale)) return nullptr;

    if(!read_count("*MESH_NUMVERTEX", "*MESH_VERTEX", &object->vertex_count) ||
       !read_count("*MESH_NUMFACES", "*MESH_FACE", &object->face_count))
        return nullptr;
    object->vertices.resize(static_cast<std::size_t>(object->vertex_count));
    object->faces.resize(static_cast<std::size_t>(object->face_count));
    if(!read_vertices(object.get()) || !read_texture_vertices(object.get()) || !read_faces(object.get()))
        return nullptr;

    const char *ref = ase_find_value(begin, "*MATERIAL_REF", end);
    if(ref && !ase_read_int(ref, &object->material_ref)) {
        fail("text ends inside %s", "*MATERIAL_REF");
        return nullptr;
    }
    return object.release();
}

}  // namespace

AseObject *ase_get_object(AseFile *file, const char *name, int index)
{
    if(!file || !file->data) return nullptr;
    const char *text = file->data;
    const char *text_end = text + file->size;
    if(!name && index < 0) return nullptr;
    int count = 0;
    for(const char *p = std::strstr(text, "*GEOMOBJECT"); p; ++count) {
        const char *next = std::strstr(p + 1, "*GEOMOBJECT");
        const char *end = next ? next : text_end;
        bool match;
        if(name) {
            std::string object_name;
            const char *value = ase_find_value(p, "*NODE_NAME", end);
            match = value && ase_read_string(value, &object_name) && object_name == name;
        } else {
            match = count == index;
        }
        if(match) return ObjectReader(file, p, end, count).read();
        p = next;
    }
    return nullptr;
}

void ase_free_object(AseObject *object)
{
    delete object;
}
