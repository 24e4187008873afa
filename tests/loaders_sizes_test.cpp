// Each reader's file-size bound cuts exactly at its bound: a real file grown to one byte under it
// still loads what it holds, the same file one byte over is refused before anything of it is used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "dsys/script.h"
#include "orvalis/ase/ase.h"
#include "orvalis/config.h"
#include "orvalis/contentfile.h"
#include "orvalis/log.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "support/chunk3ds.h"

namespace {

using namespace chunk3ds;

// `text` followed by zero bytes up to `size`: the tail is a hole, so the file takes no room.
void write_grown(const std::string &path, const std::string &text, std::uint64_t size)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0) << path;
    close(fd);
}

std::string one_triangle_scene()
{
    return file3ds(
        {object("Tri", mesh({vertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}),
                             faces({{0, 1, 2}})}))});
}

// The normals cache of one_triangle_scene with every normal (0, 0, 1).
std::string triangle_normals()
{
    std::string cache;
    Chunk::put32(&cache, 1);
    cache += str("Tri");
    Chunk::put32(&cache, 3);
    for (int i = 0; i < 3; ++i)
        cache += vec(0, 0, 1);
    return cache;
}

struct Reader {
    const char *what;
    std::uint64_t bound;
    std::string content;
    // What the reader made of the grown file: true when it holds what `content` says.
    std::function<bool(const char *path)> read_content;
};

const char ASE_TEXT[] =
    "*3DSMAX_ASCIIEXPORT\t200\n"
    "*GEOMOBJECT {\n\t*NODE_NAME \"Tri\"\n"
    "\t*NODE_TM {\n\t\t*TM_POS 0.0\t0.0\t0.0\n\t\t*TM_ROTAXIS 0.0\t0.0\t1.0\n\t\t*TM_ROTANGLE 0.0\n"
    "\t\t*TM_SCALE 1.0\t1.0\t1.0\n\t}\n"
    "\t*MESH {\n\t\t*MESH_NUMVERTEX 3\n\t\t*MESH_NUMFACES 1\n"
    "\t\t*MESH_VERTEX_LIST {\n\t\t\t*MESH_VERTEX 0\t0.0\t0.0\t0.0\n\t\t\t*MESH_VERTEX "
    "1\t1.0\t0.0\t0.0\n"
    "\t\t\t*MESH_VERTEX 2\t0.0\t1.0\t0.0\n\t\t}\n"
    "\t\t*MESH_FACE_LIST {\n\t\t\t*MESH_FACE 0:\tA:\t0 B:\t1 C:\t2\n\t\t}\n\t}\n}\n";

const Reader READERS[] = {
    {"3DS scene", MAX_3DS_FILE_BYTES, one_triangle_scene(),
     [](const char *path) {
         Scene *raw = nullptr;
         if (!LoadScene(path, &raw))
             return false;
         std::unique_ptr<Scene> scene(raw);
         return scene->get_object_list().size() == 1 &&
                scene->get_object_list().front()->name == "Tri";
     }},
    // The cache's entry is taken before the zero tail makes it a mismatch: the normals show
    // that the file was read.
    {"normals cache", MAX_NORMALS_FILE_BYTES, triangle_normals(),
     [](const char *path) {
         std::string scene_bytes = one_triangle_scene();
         Scene *raw = nullptr;
         SceneLoadOptions options;
         options.normals_cache = false;
         if (!LoadSceneFromMemory(reinterpret_cast<const unsigned char *>(scene_bytes.data()),
                                  scene_bytes.size(), "tri.3ds", &raw, options))
             return false;
         std::unique_ptr<Scene> scene(raw);
         ReadNormalsFile(path, scene.get());
         const Vertex *v =
             scene->get_object_list().front()->get_mesh().get_vertex_array().get_data();
         return v[0].normal.x == 0.0f && v[0].normal.y == 0.0f && v[0].normal.z == 1.0f;
     }},
    {"ASE", ASE_MAX_FILE_BYTES, ASE_TEXT,
     [](const char *path) {
         AseFile *file = ase_open(path);
         if (!file)
             return false;
         AseObject *object = ase_get_object(file, "Tri", 0);
         bool ok = ase_get_object_count(file) == 1 && object && object->vertices.size() == 3;
         ase_free_object(object);
         ase_close(file);
         return ok;
     }},
    {"configuration", MAX_CONFIG_FILE_BYTES, "resolution = 800x600\nbpp = 32\n",
     [](const char *path) {
         try {
             GraphicsInitParameters gip = LoadGraphicsContextConfig(path);
             return gip.x == 800 && gip.y == 600 && gip.bpp == 32;
         } catch (const EngineException &) {
             return false;
         }
     }},
    {"demo script", MAX_SCRIPT_FILE_BYTES, "0 start_part part_start\n15000 end_part part_start\n",
     [](const char *path) {
         dsys::ScriptStream *stream = dsys::open_script(path);
         if (!stream)
             return false;
         dsys::ScriptCommand first, second;
         bool ok = dsys::read_command(stream, &first, 20000) == 0 &&
                   dsys::read_command(stream, &second, 20000) == 0 &&
                   first.type == dsys::CMD_START_PART && second.type == dsys::CMD_END_PART &&
                   second.time == 15000;
         dsys::close_script(stream);
         return ok;
     }},
};

}  // namespace

TEST(ReaderSizeBounds, RealFileOneByteUnderTheBoundLoadsOneByteOverIsRefused)
{
    for (const Reader &r : READERS) {
        SCOPED_TRACE(r.what);
        const std::string path = "grown.in";
        write_grown(path, r.content, r.bound - 1);
        EXPECT_TRUE(r.read_content(path.c_str())) << "one byte under the bound";
        write_grown(path, r.content, r.bound + 1);
        EXPECT_FALSE(r.read_content(path.c_str())) << "one byte over the bound";
    }
    std::remove("grown.in");
}
