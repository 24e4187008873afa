// Fuzz target: the PNG picture loader.
#include <cstddef>
#include <cstdint>

#include "fuzzinput.h"
#include "orvalis/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    unsigned int width = 0, height = 0;
    free_image(load_image(input_as_file(data, size), &width, &height));
    return 0;
}
