// Fuzz target: the configuration reader, through its key/value entries and the graphics settings.
#include <cstddef>
#include <cstdint>

#include "fuzzinput.h"
#include "orvalis/config.h"
#include "orvalis/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const char *path = input_as_file(data, size);
    if (cfg_load(path) == 0) {
        while (cfg_next_entry()) {
        }
    }
    cfg_free();
    try {
        LoadGraphicsContextConfig(path);
    } catch (const EngineException &) {
        // A malformed file is refused this way; nothing else may escape.
    }
    return 0;
}
