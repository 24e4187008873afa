// ASE reader: finds values in a 3ds max ASCII export by keyword search and turns them into plain
// records for one object (vertices, faces, transform, material reference) and for materials.
#ifndef ORVALIS_ASE_ASE_H
#define ORVALIS_ASE_ASE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/orvmath.h"

// Positions, rotation axes and scales are stored Y-up: the file's (p, q, r) becomes (p, r, q).
// Colours stay in file order. Messages on stderr start with "(keldASE)".

// An opened text. `data` is the whole text followed by a zero byte; the text ends at its first
// zero byte (`size` bytes before it).
struct AseFile {
    char *data = nullptr;
    int fd = -1;  // -1: `data` is an allocation of its own, freed by ase_close
    std::size_t size = 0;
    std::string path;  // names the text in messages
    // Where each *GEOMOBJECT starts, found once on first use (the text does not change).
    std::vector<std::size_t> object_starts;
    bool objects_indexed = false;
    // Likewise the *MATERIAL keys from *MATERIAL_LIST on, found as far as a lookup needed them:
    // searching goes on from material_scan (0: not begun; size + 1: no more keys).
    std::vector<std::size_t> material_starts;
    std::size_t material_scan = 0;
};

struct AseVertex {
    Vector3 position;  // in world space, as exporters write it
    Vector3 normal;  // not filled by the reader
};

struct AseFace {
    int32_t v[3] = {0, 0, 0};  // the file's A:, C:, B: (reverses the winding with the axis swap)
    Vector3 normal;  // not filled by the reader
};

// One mapping channel's texture vertices and the texture face of each face. Texture faces name
// their corners in the same (A, C, B) order as the faces; -1 where the file gives none.
struct AseMapChannel {
    std::vector<float> uv;  // (u, v) of texture vertex i at 2i, 2i + 1
    std::vector<int32_t> faces;  // 3 per face, face_count x 3 long once one texture face is read
    int32_t tvert_count() const { return static_cast<int32_t>(uv.size() / 2); }
};

const int ASE_MAP_CHANNELS = 2;  // mapping channel 1 (the main lists) and *MESH_MAPPINGCHANNEL 2

struct AseObject {
    std::string name;
    std::vector<AseVertex> vertices;  // vertex_count long
    std::vector<AseFace> faces;  // face_count long
    AseMapChannel channels[ASE_MAP_CHANNELS];
    int32_t vertex_count = 0;
    int32_t face_count = 0;
    int32_t material_ref = -1;  // -1: the object has none
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3(1.0f, 1.0f, 1.0f);
    // *NODE_TM's *TM_ROW0..3, stored Y-up: the images of the node's x, y and z axes and its
    // origin, world = x row0 + y row1 + z row2 + row3 in the file's axes.
    bool has_tm_rows = false;
    Vector3 tm_rows[4];
};

struct AseMap {
    std::string name;
    std::string file;  // the bitmap's file name without its directories
    uint32_t flags = 0;
};

const int ASE_MAP_SLOTS = 8;  // 0 diffuse map, 1 reflection map; the others stay empty

struct AseMaterial {
    int32_t id = 0;
    std::string name;
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float shininess = 0.0f;  // *MATERIAL_SHINE x 100
    float shine_strength = 0.0f;
    float alpha = 1.0f;  // 1 - *MATERIAL_TRANSPARENCY
    float self_illum = 0.0f;
    std::unique_ptr<AseMap> maps[ASE_MAP_SLOTS];
};

// Largest ASE file ase_open reads: far above any real export (the show's are a few hundred KB);
// a bigger one is refused before it is read.
constexpr std::uint64_t ASE_MAX_FILE_BYTES = 64ull << 20;

// Reads the whole file. None, with a message, when it cannot be read (also when it is not a
// regular file or is bigger than ASE_MAX_FILE_BYTES) or holds no "ASCIIEXPORT".
AseFile *ase_open(const char *path);
// Releases the text as `fd` says and the handle (none is accepted).
void ase_close(AseFile *file);

// An opened file that ase_close releases when its owner goes.
struct AseFileCloser {
    void operator()(AseFile *file) const { ase_close(file); }
};
typedef std::unique_ptr<AseFile, AseFileCloser> AseFileHandle;
// ase_open, handed over to an owner.
AseFileHandle ase_open_file(const char *path);

// The number after *MATERIAL_COUNT, or -1 without that key.
int ase_get_material_count(AseFile *file);
// Element i is the material whose id is i; an id the text lacks leaves its element null (with a
// message). Empty when the text has no *MATERIAL_LIST or the count is unusable.
std::vector<std::unique_ptr<AseMaterial>> ase_get_materials(AseFile *file);
// With a name, the first material of that *MATERIAL_NAME; without (null), the first with that id.
// The caller owns it (ase_free_material, or a std::unique_ptr<AseMaterial>).
AseMaterial *ase_get_material(AseFile *file, const char *name, int id);

// Occurrences of *GEOMOBJECT in the text.
int ase_get_object_count(AseFile *file);
// Their offsets in the text, in file order.
const std::vector<std::size_t> &ase_object_starts(AseFile *file);
// With a name, the first object of that *NODE_NAME; without (null), the index-th (0 = first).
// None when there is no such object, or (with a message) when its block is malformed. The
// caller owns it (ase_free_object, or a std::unique_ptr<AseObject>).
AseObject *ase_get_object(AseFile *file, const char *name, int index);

// The records go out as plain pointers, for the reader's C-style callers (the info tool, the
// fuzz targets); these release them, as a std::unique_ptr of the record would.
void ase_free_object(AseObject *object);
void ase_free_material(AseMaterial *material);

// Text operations. `end`, when given, bounds the search; the text's zero byte always does.
// The first occurrence of `key` at or after `from` (before `end` when given), as strstr finds it.
const char *ase_find_text(const char *from, const char *key, const char *end = nullptr);
// The first `key` at or after text that is followed by whitespace (a longer keyword that starts
// with the same letters is passed over).
const char *ase_find_key(const char *text, const char *key, const char *end = nullptr);
// ase_find_key for n keys at once over [text, end), in one walk that ends once each is found:
// hits[k] is where ase_find_key(text, keys[k], end) finds keys[k], or null. Every key starts
// with '*' and none is another followed by whitespace.
void ase_find_keys(const char *text, const char *end, const char *const keys[], int n,
                   const char *hits[]);
// The same search, then the position of the value after the key and its whitespace.
const char *ase_find_value(const char *text, const char *key, const char *end = nullptr);
// The characters between the next double quote and the one after it; false when a line feed
// or the end of the text comes first.
bool ase_read_string(const char *text, std::string *out);
// Three decimal numbers; ase_read_vector stores them (p, r, q). False when the text ends
// before the third number is complete.
bool ase_read_color(const char *text, float out[3]);
bool ase_read_vector(const char *text, Vector3 *out);
// atoi / atof with a report: *next (when given) is where reading stopped. False when the text
// ends before or inside the number. Integers beyond 32 bits saturate.
bool ase_read_int(const char *text, int32_t *out, const char **next = nullptr);
bool ase_read_float(const char *text, float *out, const char **next = nullptr);

#endif
