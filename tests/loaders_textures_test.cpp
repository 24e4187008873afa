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
#include "support/chunk3ds.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

using namespace chunk3ds;

using LoadersTextures = GLContextTest;

// Runs a small 3DS file through LoadScene and checks which texture slot each map chunk fills. The
// expectations below pair 0xA200 with slot 0, 0xA220 with slot 2 and 0xA33D with slot 3.
TEST_F(LoadersTextures, MapFileNamesAreLowercasedAfterTheTexturePath)
{
    // The result is ignored because the folder may be left from an earlier run; if it could not be
    // created, the picture write on the next line fails and stops the test.
    mkdir("maps", 0755);
    ASSERT_TRUE(pngfixture::write_rgb("maps/stone.png", 2, 2, std::vector<uint8_t>(12, 200)));
    Chunk mat(0xAFFF, "",
              {Chunk(0xA000, str("Stone")),
               Chunk(0xA200, "", {percent(100), Chunk(0xA300, str("Stone.PNG"))}),
               Chunk(0xA220, "", {percent(60), Chunk(0xA300, str("MISSING.PNG"))}),
               // Written by some exporters: the file name with no percentage before it.
               Chunk(0xA33D, "", {Chunk(0xA300, str("stone.png"))})});
    // The face list names Stone with a count of zero faces, and the object is still expected to
    // carry that material.
    Chunk tri = object("Tri", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                    faces({{0, 1, 2}}, {Chunk(0x4130, str("Stone") + w16(0))})}));
    pngfixture::write_bytes("textured.3ds", file3ds({mat, tri}));
    SetTexturePath("maps/");
    Scene *raw = nullptr;
    // The capture spans just the load, so err holds what the loader printed, including the name of
    // the missing picture.
    StderrCapture capture;
    bool ok = LoadScene("textured.3ds", &raw);
    std::string err = capture.finish();
    // The texture path outlives this test, so it is reset before the first assertion that can
    // return early.
    SetTexturePath("");
    ASSERT_TRUE(ok) << err;
    std::unique_ptr<Scene> scene(raw);
    const Material &m = scene->get_object("Tri")->get_material();
    // Finding the picture under "maps/stone.png" shows that "Stone.PNG" was lowercased and
    // prefixed. Two null pointers would also compare equal, which is why the next line rules out
    // null.
    EXPECT_EQ(m.get_texture(0), find_texture("maps/stone.png"));
    EXPECT_NE(m.get_texture(0), nullptr);
    EXPECT_EQ(m.get_texture(2), nullptr);  // the picture is missing: the slot stays empty
    // The strength comes from percent(60) and is kept although the picture beside it could not be
    // loaded.
    EXPECT_FLOAT_EQ(m.env_intensity, 0.6f);
    EXPECT_EQ(m.get_texture(3), m.get_texture(0));
    // Three maps were named and the count is 3, so a map whose picture is missing is still
    // counted.
    EXPECT_EQ(m.get_texture_count(), 3u);
    EXPECT_NE(err.find("maps/missing.png"), std::string::npos) << err;
    std::remove("textured.3ds");
    std::remove("textured.3ds.normals");
}

// Parses an ASE text from memory with two maps, one with a full Windows path and one with a bare
// file name.
TEST_F(LoadersTextures, AseMapsGoToSlotsZeroAndTwoAfterTheTexturePath)
{
    mkdir("asemaps", 0755);
    ASSERT_TRUE(pngfixture::write_rgb("asemaps/stone.png", 2, 2, std::vector<uint8_t>(12, 90)));
    ASSERT_TRUE(pngfixture::write_rgb("asemaps/env.png", 2, 2, std::vector<uint8_t>(12, 30)));
    // Backslashes are not escapes in a raw string, so the parser sees them doubled. It must still
    // cut the path down to stone.png for the lookup in slot 0 to succeed.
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
    // The path is reset before the null check, which would otherwise leave it set for later tests
    // when it fails.
    set_load_path(nullptr, PATH_TEXTURES);
    ASSERT_NE(o, nullptr);
    const Material &m = o->get_material();
    EXPECT_EQ(m.get_texture(0), find_texture("asemaps/stone.png"));
    EXPECT_NE(m.get_texture(0), nullptr);
    EXPECT_EQ(m.get_texture(2), find_texture("asemaps/env.png"));
    EXPECT_NE(m.get_texture(2), nullptr);
    // Slot 1 lies between the two filled slots and must stay null, so the maps are placed by kind
    // and not packed together.
    EXPECT_EQ(m.get_texture(1), nullptr);
    EXPECT_EQ(m.get_texture_count(), 0u);  // the slots are written directly
}
