// 3DS scene loader entry points: a file (or its image in memory) through the material pass and the
// scene pass into a Scene, and the state shared by all loads.
#include "orvalis/sceneloader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "orvalis/chunkreader3ds.h"
#include "orvalis/contentfile.h"
#include "orvalis/scene.h"
#include "orvalis/printable.h"

namespace loader3ds {

// Shared by all loads: each load that gets through its material pass swaps its own table in here,
// so the contents belong to the latest such file. A load that stops earlier does not reach the
// swap.
std::vector<Material> material_table;
std::string texture_path;
bool save_normals = false;

// Speaks once for each byte offset: a second fault at an offset already in `reported` is neither
// counted, printed nor kept, so the count and the lines stay in step.
void Loader::report(std::size_t offset, const char *format, ...)
{
    if (!reported.insert(offset).second)
        return;
    if (options.problems)
        ++*options.problems;
    // A message is cut at 511 characters plus the terminator. The line on stderr goes through
    // printable(), while problem_lines gets the text as formatted.
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    std::fprintf(stderr, "(3DS) %s: %s\n", printable(name).c_str(), printable(what).c_str());
    if (options.problem_lines)
        options.problem_lines->push_back(what);
}

// The whole file, when it is a regular file of at most max_bytes; else false with `why` said.
bool read_file(const char *path, std::uint64_t max_bytes, std::vector<unsigned char> *bytes,
               std::string *why)
{
    FILE *f = open_content_file(path, "rb", max_bytes, why);
    if (!f)
        return false;
    unsigned char block[65536];
    std::size_t got;
    // Bounded again while reading: the file may grow after its size was checked.
    while (bytes->size() <= max_bytes && (got = std::fread(block, 1, sizeof block, f)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    // The loop may pass the bound by up to one block: with max_bytes 100000, two full blocks give
    // 131072 bytes, the loop stops and the size test makes this a failure. The bytes already
    // appended stay in the vector, so the result must be checked before they are used.
    bool ok = !std::ferror(f) && bytes->size() <= max_bytes;
    if (!ok)
        *why = bytes->size() > max_bytes ? "it grew beyond the bound while being read"
                                         : std::strerror(errno);
    std::fclose(f);
    return ok;
}

}  // namespace loader3ds

using namespace loader3ds;

std::unique_ptr<Scene> LoadSceneFromMemory(const unsigned char *data, std::size_t size,
                                           const char *name, const SceneLoadOptions &options)
{
    Loader loader(data, size, name, options);
    if (!loader.is_3ds()) {
        loader.report(0, "not a 3DS file: it does not begin with a 0x4D4D chunk");
        return nullptr;
    }
    // Filled aside, so a failed material pass returns before either swap and options.materials
    // keeps what it held.
    std::vector<Material> table;
    std::vector<SceneMaterialInfo> infos;
    if (!loader.read_materials(&table, &infos))
        return nullptr;
    // Done before the scene pass, so the shared table already holds this file's materials when
    // read_scene runs. The former entries move into `table` and are destroyed on return.
    material_table.swap(table);
    if (options.materials)
        options.materials->swap(infos);

    Built built;
    loader.read_scene(&built);
    place_by_keyframer(&built);
    // These plain pointers still fit after the objects go to the scene: moving a unique_ptr hands
    // over ownership without moving the object.
    if (options.without_texcoords)
        *options.without_texcoords = built.without_texcoords;
    auto scene = std::make_unique<Scene>();
    if (built.has_ambient)
        scene->set_ambient_light(built.ambient);
    for (auto &object : built.objects) {
        object->set_dynamic(false);
        scene->add_object(std::move(object));
    }
    // The scene keeps eight lights; one it hands back goes with `built`.
    for (auto &light : built.lights)
        light = scene->add_light(std::move(light));
    for (auto &camera : built.cameras)
        scene->add_camera(std::move(camera));
    for (auto &curve : built.curves)
        scene->add_curve(std::move(curve));

    // A null name gives ".normals" here, but both uses below test name first, so that path is not
    // opened.
    std::string cache = std::string(name ? name : "") + ".normals";
    if (!(options.normals_cache && name && ReadNormalsFile(cache.c_str(), scene.get()))) {
        // Also reached when a cache read failed halfway with some normals replaced, so every
        // object is computed again.
        for (SceneObject *object : scene->get_object_list())
            object->get_mod_mesh().calculate_normals();
        // Only freshly computed normals are written; a cache that matched is left as it is.
        if (options.normals_cache && name && save_normals)
            WriteNormalsFile(cache.c_str(), scene.get());
    }
    return scene;
}

bool LoadSceneFromMemory(const unsigned char *data, std::size_t size, const char *name,
                         Scene **scene_out, const SceneLoadOptions &options)
{
    std::unique_ptr<Scene> scene = LoadSceneFromMemory(data, size, name, options);
    if (!scene)
        return false;
    *scene_out = scene.release();
    return true;
}

std::unique_ptr<Scene> LoadScene(const char *path)
{
    std::vector<unsigned char> bytes;
    // Stands when path is null, since the test below then skips read_file.
    std::string why = "no path";
    if (!path || !read_file(path, MAX_3DS_FILE_BYTES, &bytes, &why)) {
        std::fprintf(stderr, "(3DS) %s: cannot be read: %s\n",
                     path ? printable(path).c_str() : "(null)", why.c_str());
        return nullptr;
    }
    return LoadSceneFromMemory(bytes.data(), bytes.size(), path, SceneLoadOptions());
}

bool LoadScene(const char *path, Scene **scene_out)
{
    std::unique_ptr<Scene> scene = LoadScene(path);
    if (!scene)
        return false;
    *scene_out = scene.release();
    return true;
}

SceneObject *LoadObject(const char *path, const char *name)
{
    std::vector<unsigned char> bytes;
    std::string why = "no path";
    if (!path || !name || !read_file(path, MAX_3DS_FILE_BYTES, &bytes, &why)) {
        std::fprintf(stderr, "(3DS) %s: cannot be read: %s\n",
                     path ? printable(path).c_str() : "(null)", why.c_str());
        return nullptr;
    }
    SceneLoadOptions options;
    Loader loader(bytes.data(), bytes.size(), path, options);
    if (!loader.is_3ds()) {
        loader.report(0, "not a 3DS file: it does not begin with a 0x4D4D chunk");
        return nullptr;
    }
    std::vector<Material> table;
    std::vector<SceneMaterialInfo> infos;
    if (!loader.read_materials(&table, &infos))
        return nullptr;
    // The shared table is replaced even if no object turns out to have the wanted name.
    material_table.swap(table);
    Built built;
    loader.read_scene(&built);
    place_by_keyframer(&built);
    for (auto &object : built.objects)
        if (object->name == name) {
            object->get_mod_mesh().calculate_normals();
            // Of several objects with this name the first wins. Releasing it keeps it alive when
            // `built` is destroyed on return.
            return object.release();
        }
    return nullptr;
}

void SetTexturePath(const char *path)
{
    // Null clears the prefix. No separator is added here, so a directory must be given with its
    // trailing slash.
    texture_path = path ? path : "";
}

void SetNormalFileSaving(bool on)
{
    save_normals = on;
}
