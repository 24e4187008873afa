// Texture maps of loaded content against the real context: 3DS map names (lowercased, after the
// texture path, empty slots for missing pictures) and ASE diffuse and reflection maps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "orvalis/aseimport.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

// A chunk and its children, written as the 3DS format lays them out.
struct Chunk {
    uint16_t id;
    std::string body;
    std::vector<Chunk> kids;

    Chunk(uint16_t id, std::string body = std::string(), std::vector<Chunk> kids = {})
        : id(id), body(std::move(body)), kids(std::move(kids)) {}

    std::string bytes() const
    {
        std::string inner = body;
        for(const Chunk &k : kids) inner += k.bytes();
        std::string out;
        put16(&out, id);
        put32(&out, static_cast<uint32_t>(inner.size() + 6));
        return out + inner;
    }
    static void put16(std::string *s, unsigned v)
    {
        s->push_back(static_cast<char>(v & 0xFF));
        s->push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    static void put32(std::string *s, uint32_t v)
    {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }
};

std::string w16(unsigned v)
{
    std::string s;
    Chunk::put16(&s, v);
    return s;
}
std::string f32(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    std::string s;
    Chunk::put32(&s, bits);
    return s;
}
std::string vec(float a, float b, float c) { return f32(a) + f32(b) + f32(c); }
std::string str(const std::string &s) { return s + std::string(1, '\0'); }

Chunk vertices(const std::vector<Vector3> &v)
{
    std::string body = w16(static_cast<unsigned>(v.size()));
    for(const Vector3 &p : v) body += vec(p.x, p.y, p.z);
    return Chunk(0x4110, body);
}
Chunk faces(const std::vector<std::vector<unsigned>> &f, std::vector<Chunk> kids = {})
{
    std::string body = w16(static_cast<unsigned>(f.size()));
    for(const auto &t : f) body += w16(t[0]) + w16(t[1]) + w16(t[2]) + w16(0);
    return Chunk(0x4120, body, std::move(kids));
}
Chunk object(const std::string &name, Chunk kind) { return Chunk(0x4000, str(name), {std::move(kind)}); }
Chunk mesh(std::vector<Chunk> kids) { return Chunk(0x4100, "", std::move(kids)); }
Chunk percent(unsigned v) { return Chunk(0x0030, w16(v)); }
std::string file3ds(std::vector<Chunk> edit, std::vector<Chunk> after = {})
{
    std::vector<Chunk> main = {Chunk(0x0002, f32(0)), Chunk(0x3D3D, "", std::move(edit))};
    for(Chunk &c : after) main.push_back(std::move(c));
    return Chunk(0x4D4D, "", main).bytes();
}

}  // namespace

using LoadersTextures = GLContextTest;

TEST_F(LoadersTextures, MapFileNamesAreLowercasedAfterTheTexturePath)
{
    mkdir("maps", 0755);
    ASSERT_TRUE(pngfixture::write_rgb("maps/stone.png", 2, 2, std::vector<uint8_t>(12, 200)));
    Chunk mat(0xAFFF, "",
              {Chunk(0xA000, str("Stone")),
               Chunk(0xA200, "", {percent(100), Chunk(0xA300, str("Stone.PNG"))}),
               Chunk(0xA220, "", {percent(60), Chunk(0xA300, str("MISSING.PNG"))}),
               // Written by some exporters: the file name with no percentage before it.
               Chunk(0xA33D, "", {Chunk(0xA300, str("stone.png"))})});
    Chunk tri = object("Tri", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                     faces({{0, 1, 2}}, {Chunk(0x4130, str("Stone") + w16(0))})}));
    pngfixture::write_bytes("textured.3ds", file3ds({mat, tri}));
    SetTexturePath("maps/");
    Scene *raw = nullptr;
    StderrCapture capture;
    bool ok = LoadScene("textured.3ds", &raw);
    std::string err = capture.finish();
    SetTexturePath("");
    ASSERT_TRUE(ok) << err;
    std::unique_ptr<Scene> scene(raw);
    const Material &m = scene->get_object("Tri")->get_material();
    EXPECT_EQ(m.get_texture(0), find_texture("maps/stone.png"));
    EXPECT_NE(m.get_texture(0), nullptr);
    EXPECT_EQ(m.get_texture(2), nullptr);  // the picture is missing: the slot stays empty
    EXPECT_FLOAT_EQ(m.env_intensity, 0.6f);
    EXPECT_EQ(m.get_texture(3), m.get_texture(0));
    EXPECT_EQ(m.get_texture_count(), 3u);
    EXPECT_NE(err.find("maps/missing.png"), std::string::npos) << err;
    std::remove("textured.3ds");
    std::remove("textured.3ds.normals");
}


TEST_F(LoadersTextures, AseMapsGoToSlotsZeroAndTwoAfterTheTexturePath)
{
    mkdir("asemaps", 0755);
    ASSERT_TRUE(pngfixture::write_rgb("asemaps/stone.png", 2, 2, std::vector<uint8_t>(12, 90)));
    ASSERT_TRUE(pngfixture::write_rgb("asemaps/env.png", 2, 2, std::vector<uint8_t>(12, 30)));
    std::string text = R"(*3DSMAX_ASCIIEXPORT
*MATERIAL_LIST {
*MATERIAL_COUNT 1
*MATERIAL 0 {
*MATERIAL_NAME "M"
*MATERIAL_AMBIENT 0 0 0
*MATERIAL_DIFFUSE 1 1 1
*MATERIAL_SPECULAR 1 1 1
*MATERIAL_SHINE 0.1
*MATERIAL_SHINESTRENGTH 1
*MATERIAL_TRANSPARENCY 0
*MATERIAL_SELFILLUM 0
*MAP_DIFFUSE {
*MAP_NAME "d"
*MAP_CLASS "Bitmap"
*BITMAP "C:\\art\\stone.png"
}
*MAP_REFLECT {
*MAP_NAME "r"
*MAP_CLASS "Bitmap"
*BITMAP "env.png"
}
}
}
*GEOMOBJECT {
*NODE_NAME "O"
*TM_POS 0 0 0
*TM_ROTAXIS 0 0 1
*TM_ROTANGLE 0
*TM_SCALE 1 1 1
*MESH_NUMVERTEX 0
*MESH_NUMFACES 0
*MATERIAL_REF 0
}
)";
    set_load_path("asemaps/", PATH_TEXTURES);
    std::unique_ptr<SceneObject> o(load_object_ase("O", text.c_str(), ASE_FROM_MEMORY));
    set_load_path(nullptr, PATH_TEXTURES);
    ASSERT_NE(o, nullptr);
    const Material &m = o->get_material();
    EXPECT_EQ(m.get_texture(0), find_texture("asemaps/stone.png"));
    EXPECT_NE(m.get_texture(0), nullptr);
    EXPECT_EQ(m.get_texture(2), find_texture("asemaps/env.png"));
    EXPECT_NE(m.get_texture(2), nullptr);
    EXPECT_EQ(m.get_texture(1), nullptr);
    EXPECT_EQ(m.get_texture_count(), 0u);  // the slots are written directly
}
