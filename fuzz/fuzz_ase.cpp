// Fuzz target: the ASE reader (objects, materials) and the object import on ASE text in memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzzinput.h"
#include "orvalis/ase/ase.h"
#include "orvalis/aseimport.h"
#include "orvalis/object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    // The text ends at the zero byte after it (or at an earlier one inside it).
    ExactBuffer input(data, size, 1);
    char *text = reinterpret_cast<char *>(input.data());
    AseFile file;
    file.data = text;
    file.fd = -1;
    file.size = std::string(text).size();
    file.path = "fuzz.ase";

    std::string first_name;
    int count = ase_get_object_count(&file);
    for (int i = 0; i < count && i < 8; ++i) {
        AseObject *object = ase_get_object(&file, nullptr, i);
        if (object && first_name.empty())
            first_name = object->name;
        ase_free_object(object);
    }
    ase_get_material_count(&file);
    auto materials = ase_get_materials(&file);
    if (!materials.empty() && materials[0])
        ase_free_material(ase_get_material(&file, materials[0]->name.c_str(), 0));

    // Texture names lead nowhere: the import must not need a GL context.
    set_load_path("/nonexistent-fuzz-textures/", PATH_TEXTURES);
    delete load_object_ase(first_name.c_str(), text, ASE_FROM_MEMORY);
    return 0;
}
