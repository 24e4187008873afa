// The 3DS loader's private parts: a bounds-checked chunk reader over the file's bytes, the
// loader built on it (its material pass, object pass and report), and the state loads share.
#ifndef ORVALIS_CHUNKREADER3DS_H
#define ORVALIS_CHUNKREADER3DS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/bytes3ds.h"
#include "orvalis/keyframer3ds.h"
#include "orvalis/material.h"
#include "orvalis/sceneloader.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/light.h"
#include "orvalis/object.h"

namespace loader3ds {

// Loader state shared by all loads, written only by the entry points in sceneloader.cpp: the
// materials of the file loaded last, the texture path and the normals-saving switch.
extern std::vector<Material> material_table;
extern std::string texture_path;
extern bool save_normals;

const std::size_t HEADER_SIZE = 6;

// The file's (f1, f2, f3) with its Z axis turned into the engine's Y axis.
inline Vector3 getv(const unsigned char *p)
{
    return Vector3(getf(p), getf(p + 8), getf(p + 4));
}

struct Header {
    uint16_t id = 0;
    uint32_t length = 0;
    std::size_t start = 0;  // offset of the header in the file
    std::size_t data() const { return start + HEADER_SIZE; }
    std::size_t end() const { return start + length; }
};

// A chunk, colour or percentage that cannot be read: what is wrong, for the refusal's line.
struct Fault {
    std::string what;
    bool set() const { return !what.empty(); }
};

// Sets the fault's text from the format and returns false, for `return fail(fault, ...)`.
bool fail(Fault *fault, const char *format, ...) __attribute__((format(printf, 2, 3)));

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

// Reads inside [data, data + size) only; every read checks what is left of its chunk.
class ChunkReader {
public:
    ChunkReader(const unsigned char *data, std::size_t size) : data(data), size(size) {}

protected:
    Header header_at(std::size_t pos) const;
    bool sub_chunk(std::size_t pos, std::size_t end, Header *h, Fault *fault) const;
    bool read_string(std::size_t pos, std::size_t end, std::string *out, std::size_t *after) const;
    bool read_color(const Header &parent, Color *out, Fault *fault) const;
    bool read_percent(const Header &parent, int *value, float *fraction, Fault *fault) const;

    const unsigned char *data;
    std::size_t size;
};

class Loader : public ChunkReader {
public:
    Loader(const unsigned char *data, std::size_t size, const char *name,
           const SceneLoadOptions &options)
        : ChunkReader(data, size), name(name ? name : "(3DS data)"), options(options)
    {
    }

    bool is_3ds() const { return size >= HEADER_SIZE && get16(data) == Chunk_Main; }
    bool read_materials(std::vector<Material> *table, std::vector<SceneMaterialInfo> *infos);
    void read_scene(Built *built);
    void report(std::size_t offset, const char *format, ...) __attribute__((format(printf, 3, 4)));

private:
    bool read_map(const Header &map, int slot, Material *m, SceneMaterialInfo *info,
                  float *strength, Fault *fault) const;
    bool read_material(const Header &h, Material *m, SceneMaterialInfo *info, Fault *fault) const;
    std::size_t read_object(const Header &h, Built *built);
    bool read_mesh(std::size_t pos, std::size_t end, const std::string &object_name, Built *built,
                   Fault *fault) const;
    bool read_light(const Header &light, std::size_t end, const std::string &object_name,
                    Built *built, Fault *fault) const;

    std::string name;
    const SceneLoadOptions &options;
    std::set<std::size_t> reported;  // offsets already named in a message: one line per fault
};

// Objects the keyframer names take their frame-0 placement from it.
void place_by_keyframer(Built *built);

// The whole file, when it is a regular file of at most max_bytes; else false with `why` said.
bool read_file(const char *path, std::uint64_t max_bytes, std::vector<unsigned char> *bytes,
               std::string *why);

}  // namespace loader3ds

#endif
