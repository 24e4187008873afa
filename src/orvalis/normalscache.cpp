// The 3DS loader's normals cache: per object, by name and vertex count, the normals it computed.
#include "orvalis/chunkreader3ds.h"

#include <cerrno>
#include <cstdio>

#include "orvalis/contentfile.h"
#include "orvalis/scene.h"
#include "orvalis/printable.h"

using loader3ds::read_file;

// A missing file gives false without a message, since the caller can do without the cache. Reading
// and parsing are split, so ReadNormalsData also works on bytes already in memory.
bool ReadNormalsFile(const char *path, Scene *scene)
{
    std::vector<unsigned char> bytes;
    std::string why;
    if (!path || !scene)
        return false;
    if (!read_file(path, MAX_NORMALS_FILE_BYTES, &bytes, &why)) {
        // The cache is optional: only one that is there and cannot be taken is worth a line.
        if (errno != ENOENT)
            std::fprintf(stderr, "(3DS) %s: cannot be read: %s\n", printable(path).c_str(),
                         why.c_str());
        return false;
    }
    return ReadNormalsData(bytes.data(), bytes.size(), scene);
}

// Normals go into the meshes entry by entry, so a false result can leave earlier objects already
// overwritten.
bool ReadNormalsData(const unsigned char *data, std::size_t size, Scene *scene)
{
    if (!scene || size < 4)
        return false;
    const Scene::ObjectList objects = scene->get_object_list();
    // An object count different from the scene's refuses the file before any mesh is touched.
    if (get32(data) != objects.size())
        return false;
    // Each object takes the first entry of its name that no object before it took, so that
    // objects sharing a name get their own normals; every object must get them once.
    std::vector<SceneObject *> waiting(objects.begin(), objects.end());
    std::size_t pos = 4, filled = 0;
    while (pos < size) {
        const void *zero = std::memchr(data + pos, 0, size - pos);
        if (!zero)
            return false;
        std::size_t name_len =
            static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - (data + pos));
        std::string object_name(reinterpret_cast<const char *>(data + pos), name_len);
        pos += name_len + 1;
        // The zero byte was found inside the data, so pos is at most size here and the subtraction
        // cannot wrap.
        if (size - pos < 4)
            return false;
        std::size_t n = get32(data + pos);
        pos += 4;
        // Dividing the remaining bytes avoids an overflow in n * 12. With 30 bytes left, 30 / 12
        // gives 2, so a count of 3 is refused.
        if (n > (size - pos) / 12)
            return false;
        SceneObject *object = nullptr;
        for (SceneObject *&w : waiting)
            if (w && w->name == object_name) {
                object = w;
                w = nullptr;
                break;
            }
        // The loop below writes n normals with no bounds check of its own, so the counts must
        // match first.
        if (!object || object->get_mesh().get_vertex_array().get_count() != n)
            return false;
        Vertex *vertices = object->get_mod_mesh().get_mod_vertex_array().get_mod_data();
        for (std::size_t i = 0; i < n; ++i, pos += 12)
            vertices[i].normal =
                Vector3(getf(data + pos), getf(data + pos + 4), getf(data + pos + 8));
        ++filled;
    }
    // Data ending cleanly after too few entries leaves filled short and gives false. An empty
    // scene with a zero count gives true.
    return filled == objects.size();
}

void WriteNormalsFile(const char *path, const Scene *scene)
{
    if (!path || !scene)
        return;
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return;
    // Shifts fix the byte order as lowest first on any host: 0x01020304 is written as 04 03 02 01.
    auto put32 = [f](uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    // List order matters for objects sharing a name, because the reader hands their entries out in
    // that same order.
    const Scene::ObjectList objects = scene->get_object_list();
    put32(static_cast<uint32_t>(objects.size()));
    for (const SceneObject *object : objects) {
        // The extra byte is the terminating zero by which the reader finds the end of the name.
        std::fwrite(object->name.c_str(), 1, object->name.size() + 1, f);
        const VertexArray &va = object->get_mesh().get_vertex_array();
        put32(va.get_count());
        for (unsigned i = 0; i < va.get_count(); ++i) {
            const Vector3 &n = va.get_data()[i].normal;
            for (float c : {n.x, n.y, n.z}) {
                uint32_t bits;
                // Copying the bit pattern keeps the float exact, where a numeric conversion would
                // turn 0.5 into 0.
                std::memcpy(&bits, &c, sizeof bits);
                put32(bits);
            }
        }
    }
    std::fclose(f);
}
