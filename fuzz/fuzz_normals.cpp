// Fuzz target: the normals cache, read as the show reads it: LoadScene on a real scene whose
// cache file beside it holds the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzzinput.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"

namespace {

// The scene's path in the target's own folder; its cache is this path + ".normals".
std::string scene_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Meshes of several sizes, two of them sharing a name, and no texture maps: no GL needed.
    std::string scene = private_folder() + "/scene.3ds";
    if (!copy_file(FUZZ_DATA_DIR "/normals_scene.3ds", scene)) {
        std::fprintf(stderr, "fuzz_normals: cannot copy %s to %s\n",
                     FUZZ_DATA_DIR "/normals_scene.3ds", scene.c_str());
        std::abort();
    }
    scene_path = scene;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    write_file(scene_path + ".normals", data, size);
    Scene *raw = nullptr;
    if (!LoadScene(scene_path.c_str(), &raw)) {
        // The scene itself is fixed; only its cache changes, so the scene must always load.
        std::fprintf(stderr, "fuzz_normals: the scene beside the cache did not load\n");
        std::abort();
    }
    std::unique_ptr<Scene> scene(raw);
    return 0;
}
