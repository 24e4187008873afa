// Fuzz target: ASE files as the show reads them: the file opened by the reader, then every
// object (up to eight) imported by name from the file through the models path, with the
// import's kept file.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "fuzzinput.h"
#include "orvalis/ase/ase.h"
#include "orvalis/aseimport.h"
#include "orvalis/object.h"

namespace {

std::string folder;  // holds the file; the models path
unsigned long inputs;  // inputs so far: each gets a modification time of its own

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = private_folder();
    set_load_path((folder + "/").c_str(), PATH_MODELS);
    // Texture names lead nowhere: the import must not need a GL context.
    set_load_path("/nonexistent-fuzz-textures/", PATH_TEXTURES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string path = folder + "/fuzz.ase";
    write_file(path, data, size);
    // Inputs of even size get a settled time of their own (long past, one second apart), so the
    // import keeps the file between the calls of this input and reads it afresh for the next;
    // odd sizes carry the current time, so the import must read the file on every call.
    ++inputs;
    if (size % 2 == 0) {
        struct timespec times[2] = {{1000000000 + static_cast<time_t>(inputs), 0},
                                    {1000000000 + static_cast<time_t>(inputs), 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    std::vector<std::string> names;
    if (AseFile *file = ase_open(path.c_str())) {
        int count = ase_get_object_count(file);
        for (int i = 0; i < count && i < 8; ++i) {
            AseObject *object = ase_get_object(file, nullptr, i);
            if (object)
                names.push_back(object->name);
            ase_free_object(object);
        }
        ase_close(file);
    }
    for (const std::string &name : names)
        delete load_object_ase(name.c_str(), "fuzz.ase", ASE_FROM_FILE);
    // A name the file does not hold: the whole file is searched through the kept copy.
    delete load_object_ase("\x01no such object", "fuzz.ase", ASE_FROM_FILE);
    return 0;
}
