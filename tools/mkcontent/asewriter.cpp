// Writes ASE text in the layout of the exporter: tab-indented blocks, tab-separated numbers.
#include "asewriter.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Collects the whole file in memory, one line at a time; ase_text hands the finished string back.
class Text {
public:
    // The attribute has the compiler check arguments against the format. It counts from 3 because
    // the hidden `this` is argument 1 and `indent` is 2.
    void line(int indent, const char *fmt, ...) __attribute__((format(printf, 3, 4)))
    {
        // The formatted text has room for 511 characters and its closing zero; vsnprintf cuts off
        // anything longer. The tabs are added outside the buffer and do not count.
        char buf[512];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        out.append(indent, '\t');
        out += buf;
        out += '\n';
    }
    std::string out;
};

// Fixed-point numbers: "-0.0000" would read the same, but clean zeros keep the files tidy.
float tidy(float v)
{
    // The limit is half a unit in the fourth decimal, below which "%.4f" shows only zeros.
    // Coordinates are printed with six decimals, so there 0.00003 becomes 0 as well.
    return (v > -0.00005f && v < 0.00005f) ? 0.0f : v;
}

// Emits one map block at the depth of a material's own fields, so it must be called between a
// material's opening and closing lines. `subno` also chooses the projection: the reflection map
// passes 9 and gets "Spherical", the diffuse map passes 1 and gets "Screen".
void write_map(Text &t, const char *block, const char *name, const std::string &file, int subno)
{
    t.line(2, "%s {", block);
    t.line(3, "*MAP_NAME \"%s\"", name);
    t.line(3, "*MAP_CLASS \"Bitmap\"");
    t.line(3, "*MAP_SUBNO %d", subno);
    t.line(3, "*MAP_AMOUNT 1.0000");
    t.line(3, "*BITMAP \"%s\"", file.c_str());
    t.line(3, "*MAP_TYPE %s", subno == 9 ? "Spherical" : "Screen");
    t.line(3, "*UVW_U_OFFSET 0.0000");
    t.line(3, "*UVW_V_OFFSET 0.0000");
    t.line(3, "*UVW_U_TILING 1.0000");
    t.line(3, "*UVW_V_TILING 1.0000");
    t.line(3, "*UVW_ANGLE 0.0000");
    t.line(3, "*UVW_BLUR 1.0000");
    t.line(3, "*BITMAP_FILTER Pyramidal");
    t.line(2, "}");
}

}  // namespace

// Builds the text in file order: scene header, material list, then one block per object. Objects
// refer to materials by their index in `materials`, so reordering that list changes what every
// reference means.
std::string ase_text(const std::string &scene_name, const std::vector<MaterialDef> &materials,
                     const std::vector<AseObjectDef> &objects)
{
    Text t;
    t.line(0, "*3DSMAX_ASCIIEXPORT\t200");
    t.line(0, "*COMMENT \"mkcontent: %s\"", scene_name.c_str());
    t.line(0, "*SCENE {");
    t.line(1, "*SCENE_FILENAME \"%s\"", scene_name.c_str());
    t.line(1, "*SCENE_FIRSTFRAME 0");
    t.line(1, "*SCENE_LASTFRAME 100");
    t.line(1, "*SCENE_FRAMESPEED 30");
    t.line(1, "*SCENE_TICKSPERFRAME 160");
    t.line(1, "*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000");
    t.line(1, "*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000");
    t.line(0, "}");

    t.line(0, "*MATERIAL_LIST {");
    // The count is written before the entries and must equal the number of blocks that follow;
    // both come from the same vector.
    t.line(1, "*MATERIAL_COUNT %d", static_cast<int>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i) {
        const MaterialDef &m = materials[i];
        t.line(1, "*MATERIAL %d {", static_cast<int>(i));
        t.line(2, "*MATERIAL_NAME \"%s\"", m.name.c_str());
        t.line(2, "*MATERIAL_CLASS \"Standard\"");
        t.line(2, "*MATERIAL_AMBIENT %.4f\t%.4f\t%.4f", m.ambient.x, m.ambient.y, m.ambient.z);
        t.line(2, "*MATERIAL_DIFFUSE %.4f\t%.4f\t%.4f", m.diffuse.x, m.diffuse.y, m.diffuse.z);
        t.line(2, "*MATERIAL_SPECULAR %.4f\t%.4f\t%.4f", m.specular.x, m.specular.y, m.specular.z);
        t.line(2, "*MATERIAL_SHINE %.4f", m.shine);
        t.line(2, "*MATERIAL_SHINESTRENGTH %.4f", m.shine_strength);
        t.line(2, "*MATERIAL_TRANSPARENCY %.4f", m.transparency);
        t.line(2, "*MATERIAL_WIRESIZE 1.0000");
        t.line(2, "*MATERIAL_SHADING Blinn");
        t.line(2, "*MATERIAL_XP_FALLOFF 0.0000");
        t.line(2, "*MATERIAL_SELFILLUM %.4f", m.self_illum);
        t.line(2, "*MATERIAL_FALLOFF In");
        t.line(2, "*MATERIAL_XP_TYPE Filter");
        // An empty file name means the material has no such map, and its block is left out
        // altogether.
        if (!m.texture_map.empty())
            write_map(t, "*MAP_DIFFUSE", "Texture", m.texture_map, 1);
        if (!m.reflection_map.empty())
            write_map(t, "*MAP_REFLECT", "Reflection", m.reflection_map, 9);
        t.line(1, "}");
    }
    t.line(0, "}");

    for (const AseObjectDef &o : objects) {
        const MeshData &m = o.mesh;
        t.line(0, "*GEOMOBJECT {");
        t.line(1, "*NODE_NAME \"%s\"", o.name.c_str());
        // The transform is the identity for every object: no rotation, no offset, scale 1.
        // Vertices are therefore written where they belong in the scene, and moving an object
        // means moving its mesh.
        t.line(1, "*NODE_TM {");
        t.line(2, "*NODE_NAME \"%s\"", o.name.c_str());
        t.line(2, "*INHERIT_POS 0 0 0");
        t.line(2, "*INHERIT_ROT 0 0 0");
        t.line(2, "*INHERIT_SCL 0 0 0");
        t.line(2, "*TM_ROW0 1.0000\t0.0000\t0.0000");
        t.line(2, "*TM_ROW1 0.0000\t1.0000\t0.0000");
        t.line(2, "*TM_ROW2 0.0000\t0.0000\t1.0000");
        t.line(2, "*TM_ROW3 0.0000\t0.0000\t0.0000");
        t.line(2, "*TM_POS 0.0000\t0.0000\t0.0000");
        t.line(2, "*TM_ROTAXIS 0.0000\t0.0000\t0.0000");
        t.line(2, "*TM_ROTANGLE 0.0000");
        t.line(2, "*TM_SCALE 1.0000\t1.0000\t1.0000");
        t.line(2, "*TM_SCALEAXIS 0.0000\t0.0000\t0.0000");
        t.line(2, "*TM_SCALEAXISANG 0.0000");
        t.line(1, "}");
        t.line(1, "*MESH {");
        t.line(2, "*TIMEVALUE 0");
        t.line(2, "*MESH_NUMVERTEX %d", static_cast<int>(m.v.size()));
        t.line(2, "*MESH_NUMFACES %d", static_cast<int>(m.f.size()));
        t.line(2, "*MESH_VERTEX_LIST {");
        for (size_t i = 0; i < m.v.size(); ++i) {
            V3 p = m.v[i].p;  // engine (x, y, z) is the file's (x, z, y)
            // Engine point (1, 2, 3) is written as 1, 3, 2. Swapping two axes mirrors the mesh,
            // which reverses the turning direction of its faces, so this swap and the exchanged
            // corners in the face list belong together.
            t.line(3, "*MESH_VERTEX %4d\t%.6f\t%.6f\t%.6f", static_cast<int>(i), tidy(p.x),
                   tidy(p.z), tidy(p.y));
        }
        t.line(2, "}");
        t.line(2, "*MESH_FACE_LIST {");
        for (size_t i = 0; i < m.f.size(); ++i) {
            const MFace &f = m.f[i];  // stored back as (A, C, B) by the reader
            // Face (0, 1, 2) is written as A: 0, B: 2, C: 1. The edge flags, smoothing group and
            // material id are the same for every face; the material is chosen per object further
            // down.
            t.line(3,
                   "*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    1\t "
                   "*MESH_SMOOTHING 1 \t*MESH_MTLID 0",
                   static_cast<int>(i), f.a, f.c, f.b);
        }
        t.line(2, "}");
        // There is one texture vertex per mesh vertex, in the same order, which is why the texture
        // faces can reuse the mesh's own indices.
        t.line(2, "*MESH_NUMTVERTEX %d", static_cast<int>(m.v.size()));
        t.line(2, "*MESH_TVERTLIST {");
        for (size_t i = 0; i < m.v.size(); ++i)
            t.line(3, "*MESH_TVERT %4d\t%.6f\t%.6f\t0.0000", static_cast<int>(i), tidy(m.v[i].uv.x),
                   tidy(m.v[i].uv.y));
        t.line(2, "}");
        t.line(2, "*MESH_NUMTVFACES %d", static_cast<int>(m.f.size()));
        t.line(2, "*MESH_TFACELIST {");
        // The corners must be exchanged exactly as in the face list. If only one of the two were
        // changed, the second and third corner would get each other's texture coordinates.
        for (size_t i = 0; i < m.f.size(); ++i)
            t.line(3, "*MESH_TFACE %4d\t%d\t%d\t%d", static_cast<int>(i), m.f[i].a, m.f[i].c,
                   m.f[i].b);
        t.line(2, "}");
        t.line(1, "}");
        t.line(1, "*PROP_MOTIONBLUR 0");
        t.line(1, "*PROP_CASTSHADOW 1");
        t.line(1, "*PROP_RECVSHADOW 1");
        // 0 is a valid reference to the first material; a negative index leaves the line out, so
        // the object names no material.
        if (o.material >= 0)
            t.line(1, "*MATERIAL_REF %d", o.material);
        t.line(0, "}");
    }
    return t.out;
}
