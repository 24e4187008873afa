// ASE materials: the *MATERIAL blocks of the *MATERIAL_LIST read into AseMaterial records.
#include "orvalis/ase/ase.h"
#include "orvalis/ase/asenumber.h"
#include "orvalis/printable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const std::size_t MATERIAL_KEY_LEN = 9;  // strlen("*MATERIAL")

// One line: the file, the material and what is wrong with it.
void report(const AseFile *file, int id, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void report(const AseFile *file, int id, const char *format, ...)
{
    char what[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    std::fprintf(stderr, "(keldASE) %s: material %d: %s\n", printable(file->path).c_str(), id,
                 printable(what).c_str());
}

const std::size_t SCAN_DONE_EXTRA = 1;

// The start of the i-th *MATERIAL key from the *MATERIAL_LIST on, searching the text only as far as
// needed; none when there are fewer keys.
const char *material_key(AseFile *file, std::size_t i)
{
    const char *text_end = file->data + file->size;
    const std::size_t done = file->size + SCAN_DONE_EXTRA;
    if (file->material_scan == 0) {
        const char *list = ase_find_text(file->data, "*MATERIAL_LIST", text_end);
        file->material_scan = list ? static_cast<std::size_t>(list - file->data) : done;
    }
    while (file->material_starts.size() <= i && file->material_scan != done) {
        const char *m = ase_find_key(file->data + file->material_scan, "*MATERIAL", text_end);
        if (!m) {
            file->material_scan = done;
            break;
        }
        file->material_starts.push_back(static_cast<std::size_t>(m - file->data));
        file->material_scan = static_cast<std::size_t>(m - file->data) + 1;
    }
    return i < file->material_starts.size() ? file->data + file->material_starts[i] : nullptr;
}

// The block of material i: up to the next *MATERIAL key or the first *GEOMOBJECT after it,
// whichever comes first, else the end of the text. Only the text up to that *GEOMOBJECT is
// searched for the next key: the materials precede the objects.
const char *material_end(AseFile *file, std::size_t i)
{
    const char *m = file->data + file->material_starts[i];
    const char *limit = file->data + file->size;
    for (std::size_t object : ase_object_starts(file))
        if (file->data + object > m) {
            limit = file->data + object;
            break;
        }
    if (i + 1 < file->material_starts.size()) {
        const char *next = file->data + file->material_starts[i + 1];
        return next < limit ? next : limit;
    }
    const std::size_t done = file->size + SCAN_DONE_EXTRA;
    if (file->material_scan != done) {
        const char *next = ase_find_key(file->data + file->material_scan, "*MATERIAL", limit);
        if (next) {
            file->material_starts.push_back(static_cast<std::size_t>(next - file->data));
            file->material_scan = static_cast<std::size_t>(next - file->data) + 1;
            return next;
        }
        // No key before the limit: a later search may start there.
        if (limit < file->data + file->size)
            file->material_scan = static_cast<std::size_t>(limit - file->data);
        else
            file->material_scan = done;
    }
    return limit;
}

// The map whose key is at `map` (inside [map, end)); none when it is not a bitmap or lacks a
// value, with a message.
std::unique_ptr<AseMap> read_map(const AseFile *file, int id, const char *map, const char *end)
{
    auto result = std::make_unique<AseMap>();
    std::string map_class;
    const char *name = ase_find_value(map, "*MAP_NAME", end);
    const char *cls = ase_find_value(map, "*MAP_CLASS", end);
    if (!name || !ase_read_string(name, &result->name)) {
        report(file, id, "map without a *MAP_NAME string");
        return nullptr;
    }
    if (!cls || !ase_read_string(cls, &map_class)) {
        report(file, id, "map \"%s\" without a *MAP_CLASS string", result->name.c_str());
        return nullptr;
    }
    if (map_class != "Bitmap") {
        std::fprintf(stderr, "(keldASE) warning, texture %s is of unsupported class\n",
                     printable(result->name).c_str());
        return nullptr;
    }
    std::string bitmap;
    const char *bitmap_value = ase_find_value(map, "*BITMAP", end);
    if (!bitmap_value || !ase_read_string(bitmap_value, &bitmap)) {
        report(file, id, "map \"%s\" without a *BITMAP string", result->name.c_str());
        return nullptr;
    }
    std::size_t slash = bitmap.rfind('\\');
    result->file = slash == std::string::npos ? bitmap : bitmap.substr(slash + 1);
    result->flags = 0;
    return result;
}

// The keys a material's block is searched for, found in one walk of the block.
enum {
    NAME,
    AMBIENT,
    DIFFUSE,
    SPECULAR,
    SHINE,
    SHINESTRENGTH,
    TRANSPARENCY,
    SELFILLUM,
    MAP_DIFFUSE,
    MAP_REFLECT,
    KEYS
};
const char *const material_keys[KEYS] = {"*MATERIAL_NAME",         "*MATERIAL_AMBIENT",
                                         "*MATERIAL_DIFFUSE",      "*MATERIAL_SPECULAR",
                                         "*MATERIAL_SHINE",        "*MATERIAL_SHINESTRENGTH",
                                         "*MATERIAL_TRANSPARENCY", "*MATERIAL_SELFILLUM",
                                         "*MAP_DIFFUSE",           "*MAP_REFLECT"};

// The value after the key found at hit and its whitespace; none without a hit.
const char *value_at(const char *hit, int key)
{
    if (!hit)
        return nullptr;
    return ase_number::skip_space(hit + std::strlen(material_keys[key]));
}

// A key the block lacks keeps the default it was given; a value cut short by the end of the
// text refuses the material.
bool read_color_of(const AseFile *file, int id, const char *const hits[], int k, float out[3])
{
    const char *value = value_at(hits[k], k);
    if (value && !ase_read_color(value, out)) {
        report(file, id, "text ends inside %s", material_keys[k]);
        return false;
    }
    return true;
}

bool read_float_of(const AseFile *file, int id, const char *const hits[], int k, float *out)
{
    const char *value = value_at(hits[k], k);
    if (value && !ase_read_float(value, out)) {
        report(file, id, "text ends inside %s", material_keys[k]);
        return false;
    }
    return true;
}

// The material whose *MATERIAL key is at m, its block being [m, end). Every key is looked for
// inside the block, so a key it lacks gets its default instead of the next material's value:
// white ambient and diffuse, black specular, no shine, shine strength 1, opaque, no
// self-illumination (the default material's look; strength 1 leaves the specular as it is).
std::unique_ptr<AseMaterial> read_material(const AseFile *file, const char *m, const char *end,
                                           int32_t id)
{
    auto material = std::make_unique<AseMaterial>();
    material->id = id;
    for (int c = 0; c < 3; ++c) {
        material->ambient[c] = material->diffuse[c] = 1.0f;
        material->specular[c] = 0.0f;
    }
    material->shine_strength = 1.0f;
    const char *hits[KEYS];
    ase_find_keys(m, end, material_keys, KEYS, hits);
    const char *name = value_at(hits[NAME], NAME);
    if (name && !ase_read_string(name, &material->name)) {
        report(file, id, "*MATERIAL_NAME is not a quoted string on one line");
        return nullptr;
    }
    float shine = 0.0f, transparency = 0.0f;
    if (!read_color_of(file, id, hits, AMBIENT, material->ambient) ||
        !read_color_of(file, id, hits, DIFFUSE, material->diffuse) ||
        !read_color_of(file, id, hits, SPECULAR, material->specular) ||
        !read_float_of(file, id, hits, SHINE, &shine) ||
        !read_float_of(file, id, hits, SHINESTRENGTH, &material->shine_strength) ||
        !read_float_of(file, id, hits, TRANSPARENCY, &transparency) ||
        !read_float_of(file, id, hits, SELFILLUM, &material->self_illum))
        return nullptr;
    material->shininess = shine * 100.0f;
    material->alpha = 1.0f - transparency;

    const char *diffuse_map = hits[MAP_DIFFUSE];
    if (diffuse_map)
        material->maps[0] = read_map(file, id, diffuse_map, end);
    const char *reflect_map = hits[MAP_REFLECT];
    if (reflect_map)
        material->maps[1] = read_map(file, id, reflect_map, end);
    return material;
}

// The id written after the *MATERIAL key at m; false when the text ends inside it.
bool material_id(const char *m, int32_t *id)
{
    return ase_read_int(m + MATERIAL_KEY_LEN, id);
}

}  // namespace

AseMaterial *ase_get_material(AseFile *file, const char *name, int id)
{
    if (!file || !file->data)
        return nullptr;
    for (std::size_t i = 0;; ++i) {
        const char *m = material_key(file, i);
        if (!m)
            break;
        const char *end = material_end(file, i);
        int32_t m_id;
        if (!material_id(m, &m_id))
            return nullptr;  // the text ends right there
        bool match;
        if (name) {
            std::string m_name;
            const char *value = ase_find_value(m, "*MATERIAL_NAME", end);
            match = value && ase_read_string(value, &m_name) && m_name == name;
        } else {
            match = m_id == id;
        }
        if (match)
            return read_material(file, m, end, m_id).release();
    }
    return nullptr;
}

std::vector<std::unique_ptr<AseMaterial>> ase_get_materials(AseFile *file)
{
    std::vector<std::unique_ptr<AseMaterial>> materials;
    if (!file || !file->data)
        return materials;
    if (!ase_find_text(file->data, "*MATERIAL_LIST", file->data + file->size))
        return materials;
    int count = ase_get_material_count(file);
    if (count < 0) {
        std::fprintf(stderr, "(keldASE) %s: *MATERIAL_LIST without a usable *MATERIAL_COUNT\n",
                     file->path.c_str());
        return materials;
    }
    // Every material needs its own "*MATERIAL " key in the text.
    if (static_cast<std::size_t>(count) > file->size / (MATERIAL_KEY_LEN + 1)) {
        std::fprintf(stderr, "(keldASE) %s: *MATERIAL_COUNT %d is more than the text holds\n",
                     file->path.c_str(), count);
        return materials;
    }
    materials.resize(static_cast<std::size_t>(count));
    // One walk fills every element with the first material of its id, as ase_get_material would.
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (std::size_t i = 0;; ++i) {
        const char *m = material_key(file, i);
        if (!m)
            break;
        int32_t id;
        if (!material_id(m, &id))
            break;
        if (id < 0 || id >= count || seen[static_cast<std::size_t>(id)])
            continue;
        seen[static_cast<std::size_t>(id)] = true;
        materials[static_cast<std::size_t>(id)] = read_material(file, m, material_end(file, i), id);
    }
    for (int i = 0; i < count; ++i)
        if (!seen[static_cast<std::size_t>(i)]) {
            std::fprintf(stderr,
                         "(keldASE) %s: *MATERIAL_COUNT is %d but there is no material %d\n",
                         file->path.c_str(), count, i);
            break;
        }
    return materials;
}

void ase_free_material(AseMaterial *material)
{
    delete material;
}
