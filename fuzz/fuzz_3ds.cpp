// Fuzz target: the 3DS scene loader on a file image in memory (the normals cache has a target of
// its own).
#include <cstddef>
#include <cstdint>

#include "fuzzinput.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    ExactBuffer input(data, size);
    SceneLoadOptions options;
    options.load_textures = false;  // no GL context here
    options.normals_cache = false;
    Scene *raw = nullptr;
    if (LoadSceneFromMemory(input.data(), size, "fuzz.3ds", &raw, options))
        delete raw;
    return 0;
}
