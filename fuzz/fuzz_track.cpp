// Fuzz target: the exported track files, from bytes and through the bounded file reader. What
// loads must be a track the editor could have made, and write back to the same keys.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dsys/sync/track.h"
#include "dsys/sync/trackfile.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    using namespace dsys::sync;
    ExactBuffer exact(data, size);
    std::vector<Key> keys;
    const bool loads = parse_track(exact.data(), size, keys).empty();
    std::vector<Key> from_file;
    if (read_track_file(input_as_file(data, size), from_file).empty() != loads)
        std::abort();
    if (!loads)
        return 0;
    if (from_file != keys)
        std::abort();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].interpolation >= INTERPOLATION_COUNT || !std::isfinite(keys[i].value) ||
            (i > 0 && keys[i - 1].row >= keys[i].row))
            std::abort();
    const std::vector<unsigned char> again = track_bytes(keys);
    std::vector<Key> back;
    if (!parse_track(again.data(), again.size(), back).empty() || back != keys)
        std::abort();
    const Track track("fuzz:track", keys);
    for (double row : {-1.0, 0.0, 0.5, 3.25, 1e9})
        if (!std::isfinite(track.value(row)))
            std::abort();
    return 0;
}
