// Fuzz target: the demo script reader, every line read as if it were due.
#include <cstddef>
#include <cstdint>

#include "dsys/script.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    dsys::ScriptStream *stream = dsys::open_script(input_as_file(data, size));
    if(!stream) return 0;
    dsys::ScriptCommand command;
    // Bounded: a reader that never reaches the end would show up as a timeout, not a hang here.
    for(int i = 0; i < 100000 && dsys::read_command(stream, &command, 0xFFFFFFFFul) != -1; ++i) {
    }
    dsys::close_script(stream);
    return 0;
}
