// Writes the 3DS chunk tree; each chunk's length is patched in when the chunk is closed.
#include "tdswriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds a 3DS file in memory as nested chunks, each an id, a length and contents. tds_bytes()
// opens the main and editor chunks and passes one ChunkWriter to the functions for materials,
// meshes, lights, cameras and curves, which append to its byte vector. Lengths are unknown until
// the contents are written, so the writer keeps a stack of open chunks, and each begin() needs its
// end() in nesting order. Objects with too many vertices, faces or points stop the program before
// any of their bytes are written.
enum : uint16_t {
    MAIN = 0x4D4D,
    VERSION = 0x0002,
    EDIT = 0x3D3D,
    MESH_VERSION = 0x3D3E,
    MASTER_SCALE = 0x0100,
    AMBIENT = 0x2100,
    MATERIAL = 0xAFFF,
    MAT_NAME = 0xA000,
    MAT_AMBIENT = 0xA010,
    MAT_DIFFUSE = 0xA020,
    MAT_SPECULAR = 0xA030,
    MAT_SHININESS = 0xA040,
    MAT_SHIN_STRENGTH = 0xA041,
    MAT_TRANSPARENCY = 0xA050,
    MAT_SELF_ILLUM = 0xA084,
    MAT_TEXTURE_MAP = 0xA200,
    MAT_REFLECTION_MAP = 0xA220,
    MAP_FILE_NAME = 0xA300,
    OBJECT = 0x4000,
    TRIMESH = 0x4100,
    VERTICES = 0x4110,
    FACES = 0x4120,
    FACE_MATERIAL = 0x4130,
    TEXCOORDS = 0x4140,
    SMOOTHING = 0x4150,
    LOCAL_AXES = 0x4160,
    LIGHT = 0x4600,
    LIGHT_ATTENUATE = 0x4625,
    LIGHT_RANGE = 0x465A,
    LIGHT_MULTIPLIER = 0x465B,
    CAMERA = 0x4700,
    COLOR_FLOAT = 0x0010,
    COLOR_24 = 0x0011,
    PERCENT_INT = 0x0030,
};

class ChunkWriter {
public:
    void begin(uint16_t id)
    {
        word(id);
        // What is stored is the position of the length field, two bytes after the chunk's start. A
        // position stays valid when the vector grows, where a pointer would not.
        open.push_back(bytes.size());
        dword(0);  // length, patched by end()
    }
    void end()
    {
        size_t at = open.back();
        open.pop_back();
        // The length counts the id and the length field too, so an empty chunk has 6. The version
        // chunk starts at byte 6 with its length field at 8; after its dword the size is 16,
        // giving 16 - 6 = 10. Inner chunks close first, so a parent's length includes them.
        // Calling end() with nothing open is not allowed.
        uint32_t len = static_cast<uint32_t>(bytes.size() - (at - 2));
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(len >> (8 * i));
    }
    void byte(uint8_t b) { bytes.push_back(b); }
    void word(uint16_t w)
    {
        byte(w & 255);
        byte(w >> 8);
    }
    void dword(uint32_t d)
    {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<uint8_t>(d >> (8 * i)));
    }
    void real(float f)
    {
        uint32_t u;
        // Copying the bits keeps the float's exact pattern without reading it through a pointer of
        // another type. 1.0 is written as 00 00 80 3F.
        std::memcpy(&u, &f, 4);
        dword(u);
    }
    // The terminating zero is the only mark of the string's end, so a name must not contain a zero
    // byte.
    void string(const std::string &s)
    {
        for (char c : s)
            byte(static_cast<uint8_t>(c));
        byte(0);
    }
    void vector(V3 v)
    {
        real(v.x);
        real(v.z);
        real(v.y);
    }  // engine (x, y, z) is the file's (x, z, y)

    void color24(uint16_t id, V3 c)
    {
        begin(id);
        begin(COLOR_24);
        // Clamping to 0..1 first keeps the rounded value inside a byte: 0.5 becomes 128 and 1.7
        // becomes 255.
        for (float v : {c.x, c.y, c.z})
            byte(static_cast<uint8_t>(std::lround(saturate(v) * 255)));
        end();
        end();
    }
    void percent(uint16_t id, float fraction)
    {
        begin(id);
        begin(PERCENT_INT);
        // Whole percents only, so finer steps are lost: 0.254 is stored as 25.
        word(static_cast<uint16_t>(std::lround(saturate(fraction) * 100)));
        end();
        end();
    }
    void map(uint16_t id, const std::string &file)
    {
        begin(id);
        begin(PERCENT_INT);
        // The map's strength, fixed at 100 percent.
        word(100);
        end();
        begin(MAP_FILE_NAME);
        string(file);
        end();
        end();
    }

    std::vector<uint8_t> bytes;
    std::vector<size_t> open;
};

void write_material(ChunkWriter &w, const MaterialDef &m)
{
    w.begin(MATERIAL);
    w.begin(MAT_NAME);
    w.string(m.name);
    w.end();
    w.color24(MAT_AMBIENT, m.ambient);
    w.color24(MAT_DIFFUSE, m.diffuse);
    w.color24(MAT_SPECULAR, m.specular);
    w.percent(MAT_SHININESS, m.shine);
    w.percent(MAT_SHIN_STRENGTH, m.shine_strength);
    w.percent(MAT_TRANSPARENCY, m.transparency);
    w.percent(MAT_SELF_ILLUM, m.self_illum);
    // An empty file name means the material has no such map, and the chunk is left out altogether.
    if (!m.texture_map.empty())
        w.map(MAT_TEXTURE_MAP, m.texture_map);
    if (!m.reflection_map.empty())
        w.map(MAT_REFLECTION_MAP, m.reflection_map);
    w.end();
}

void check_limit(const std::string &name, size_t n, const char *what)
{
    // Counts and indices are stored in 16 bits, so 65536 would be written as 0. Exactly 65535
    // still passes.
    if (n > 65535) {
        std::fprintf(stderr, "mkcontent: 3DS object %s has %zu %s (at most 65535)\n", name.c_str(),
                     n, what);
        std::exit(1);
    }
}

void write_mesh(ChunkWriter &w, const TdsMeshDef &o)
{
    const MeshData &m = o.mesh;
    check_limit(o.name, m.v.size(), "vertices");
    check_limit(o.name, m.f.size(), "faces");
    w.begin(OBJECT);
    w.string(o.name);
    w.begin(TRIMESH);
    w.begin(VERTICES);  // in scene coordinates, as 3DS keeps them
    w.word(static_cast<uint16_t>(m.v.size()));
    // Adding the origin turns local positions into scene positions. A vertex at (1, 2, 3) in an
    // object at (10, 0, 0) is stored as 11, 3, 2 after vector() swaps y and z.
    for (const MVertex &v : m.v)
        w.vector(v.p + o.origin);
    w.end();
    w.begin(TEXCOORDS);  // 3DS counts v upwards; the engine reads (u, -v), which repeats as 1 - v
    // One pair per vertex in the same order as the positions, since faces use a single index for
    // both.
    w.word(static_cast<uint16_t>(m.v.size()));
    for (const MVertex &v : m.v) {
        w.real(v.uv.x);
        w.real(1.0f - v.uv.y);
    }
    w.end();
    w.begin(LOCAL_AXES);  // unrotated axes with the object's origin
    // vector() swaps y and z, so the second and third axes are given in exchanged order to come
    // out as the file's own y and z axes.
    w.vector(V3(1, 0, 0));
    w.vector(V3(0, 0, 1));
    w.vector(V3(0, 1, 0));
    w.vector(o.origin);
    w.end();
    w.begin(FACES);
    w.word(static_cast<uint16_t>(m.f.size()));
    for (const MFace &f : m.f) {  // stored back as (i0, i2, i1) by the reader
        // Swapping two axes in vector() mirrors the mesh, which would turn its faces inside out;
        // exchanging b and c reverses the winding to match.
        w.word(static_cast<uint16_t>(f.a));
        w.word(static_cast<uint16_t>(f.c));
        w.word(static_cast<uint16_t>(f.b));
        w.word(7);  // all three edges visible
    }
    // This chunk and the smoothing one are nested in the faces chunk, so that must stay open until
    // both are written. A single group lists all face numbers, giving the object one material,
    // found by name.
    w.begin(FACE_MATERIAL);
    w.string(o.material);
    w.word(static_cast<uint16_t>(m.f.size()));
    for (size_t i = 0; i < m.f.size(); ++i)
        w.word(static_cast<uint16_t>(i));
    w.end();
    w.begin(SMOOTHING);
    // One dword of group bits per face; all faces share the lowest bit and so form one smoothing
    // group.
    for (size_t i = 0; i < m.f.size(); ++i)
        w.dword(1);
    w.end();
    w.end();  // faces
    w.end();  // trimesh
    w.end();  // object
}

void write_light(ChunkWriter &w, const TdsLightDef &l)
{
    w.begin(OBJECT);
    w.string(l.name);
    w.begin(LIGHT);
    w.vector(l.position);
    w.begin(COLOR_FLOAT);
    // Unlike material colours, these are written as floats without clamping, so components above 1
    // are kept.
    w.real(l.color.x);
    w.real(l.color.y);
    w.real(l.color.z);
    w.end();
    if (l.attenuate) {
        // The chunk has no contents: its presence alone switches attenuation on.
        w.begin(LIGHT_ATTENUATE);
        w.end();
    }
    w.begin(LIGHT_RANGE);
    w.real(l.range);
    w.end();
    w.begin(LIGHT_MULTIPLIER);
    w.real(l.multiplier);
    w.end();
    w.end();
    w.end();
}

void write_camera(ChunkWriter &w, const TdsCameraDef &c)
{
    w.begin(OBJECT);
    w.string(c.name);
    w.begin(CAMERA);
    w.vector(c.position);
    w.vector(c.target);
    w.real(c.roll);
    w.real(c.lens);
    w.end();
    w.end();
}

void write_curve(ChunkWriter &w, const TdsCurveDef &c)
{
    check_limit(c.name, c.points.size(), "points");
    w.begin(OBJECT);
    w.string(c.name);
    // The points go into a mesh chunk holding nothing but vertices, in their given order and with
    // no origin added.
    w.begin(TRIMESH);
    w.begin(VERTICES);
    w.word(static_cast<uint16_t>(c.points.size()));
    for (V3 p : c.points)
        w.vector(p);
    w.end();
    w.end();
    w.end();
}

}  // namespace

float lens_for_vertical_fov(float degrees)
{
    // Inverts the engine's lens formula. Pi cancels out, leaving degrees * 2.66666, so 45 degrees
    // gives a lens of about 120.
    return degrees * PI_F / 180.0f * 360.0f / PI_F * 1.33333f;
}

std::vector<uint8_t> tds_bytes(const TdsScene &s)
{
    ChunkWriter w;
    w.begin(MAIN);
    w.begin(VERSION);
    w.dword(3);
    w.end();
    w.begin(EDIT);
    w.begin(MESH_VERSION);
    w.dword(3);
    w.end();
    // Materials come before the objects that refer to them by name.
    for (const MaterialDef &m : s.materials)
        write_material(w, m);
    w.begin(MASTER_SCALE);
    w.real(1.0f);
    w.end();
    w.begin(AMBIENT);
    w.begin(COLOR_FLOAT);
    w.real(s.ambient.x);
    w.real(s.ambient.y);
    w.real(s.ambient.z);
    w.end();
    w.end();
    for (const TdsMeshDef &m : s.meshes)
        write_mesh(w, m);
    for (const TdsLightDef &l : s.lights)
        write_light(w, l);
    for (const TdsCameraDef &c : s.cameras)
        write_camera(w, c);
    for (const TdsCurveDef &c : s.curves)
        write_curve(w, c);
    w.end();  // edit
    w.end();  // main
    return w.bytes;
}
