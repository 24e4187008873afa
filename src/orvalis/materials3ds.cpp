// The 3DS loader's material pass: every 0xAFFF chunk after the editor chunk, with its colours,
// percentages and texture maps, into the material table.
#include "orvalis/chunkreader3ds.h"

#include "orvalis/textures.h"

namespace loader3ds {

// Reads the materials of a 3DS file into two parallel lists, one for drawing and one describing
// what the file said. read_materials finds the editor chunk, then steps through the chunks behind
// it and gives each material chunk to read_material, which passes texture maps on to this method.
// A failure inside a material travels back as a Fault, and read_materials reports it and carries
// on with the next chunk. A map expects its file name as the first or second sub-chunk.
bool Loader::read_map(const Header &map, int slot, Material *m, SceneMaterialInfo *info,
                      float *strength, Fault *fault) const
{
    Header first, file_name;
    if (!sub_chunk(map.data(), map.end(), &first, fault))
        return false;
    int value;
    *strength = 0.0f;
    if (first.id == Chunk_Map_FileName) {
        // Some exporters write the file name without a percentage in front of it.
        file_name = first;
    } else {
        if (first.id == Chunk_Percent_Int || first.id == Chunk_Percent_Float)
            if (!read_percent(map, &value, strength, fault))
                return false;
        if (!sub_chunk(first.end(), map.end(), &file_name, fault) ||
            file_name.id != Chunk_Map_FileName)
            return fail(fault, "map chunk 0x%04X at offset %zu without its file-name chunk", map.id,
                        map.start);
    }
    std::string file;
    std::size_t after;
    if (!read_string(file_name.data(), file_name.end(), &file, &after))
        return fail(fault, "map file name at offset %zu without its zero byte", file_name.start);
    for (char &c : file)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    Texture *texture = options.load_textures ? get_texture(texture_path + file) : nullptr;
    m->set_texture(texture, slot);
    SceneMapInfo map_info;
    map_info.chunk = map.id;
    map_info.slot = slot;
    map_info.strength = *strength;
    map_info.file = file;
    info->maps.push_back(map_info);
    return true;
}

// Starts from a default material, so chunks that are absent keep the defaults. After a failure `m`
// holds whatever was read until then, and the caller uses its name for the report.
bool Loader::read_material(const Header &h, Material *m, SceneMaterialInfo *info,
                           Fault *fault) const
{
    *m = Material();
    for (std::size_t pos = h.data(); pos < h.end();) {
        Header s;
        if (!sub_chunk(pos, h.end(), &s, fault))
            return false;
        int value;
        float fraction, strength;
        std::size_t after;
        switch (s.id) {
        case Chunk_Mat_Name:
            if (!read_string(s.data(), s.end(), &m->name, &after))
                return fail(fault, "material name without its zero byte");
            info->name = m->name;
            break;
        case Chunk_Mat_Ambient:
            if (!read_color(s, &m->ambient_color, fault))
                return false;
            break;
        case Chunk_Mat_Diffuse:
            if (!read_color(s, &m->diffuse_color, fault))
                return false;
            break;
        case Chunk_Mat_Specular:
            if (!read_color(s, &m->specular_color, fault))
                return false;
            break;
        case Chunk_Mat_Shininess:
            if (!read_percent(s, &value, &fraction, fault))
                return false;
            m->specular_power = static_cast<float>(value);
            break;
        case Chunk_Mat_ShinStrength:
            if (!read_percent(s, &value, &fraction, fault))
                return false;
            // Chunk order matters: a specular colour that comes later replaces the scaled one. Red
            // 0.8 with a fraction of 0.5 becomes 0.4, while the default black stays black.
            m->specular_color = m->specular_color * fraction;  // the colour read so far
            break;
        case Chunk_Mat_Transparency:
            if (!read_percent(s, &value, &fraction, fault))
                return false;
            // The file stores transparency and the material opacity, so a fraction of 0.3 gives an
            // alpha of 0.7.
            m->alpha = 1.0f - fraction;
            break;
        case Chunk_Mat_SelfIllum:
            if (!read_percent(s, &value, &fraction, fault))
                return false;
            m->emissive_color = Color(fraction);
            break;
        case Chunk_Mat_TextureMap:
            if (!read_map(s, 0, m, info, &strength, fault))
                return false;
            break;
        case Chunk_Mat_TextureMap2:
        case Chunk_Mat_OpacityMap:
            // The second texture, opacity and bump maps share slot 1: the last one read stays in
            // the material, while info->maps keeps an entry for each.
            if (!read_map(s, 1, m, info, &strength, fault))
                return false;
            break;
        case Chunk_Mat_BumpMap:
            if (!read_map(s, 1, m, info, &strength, fault))
                return false;
            // read_map sets the strength to 0 when the map has no percentage, so such a map lowers
            // the default of 1 to 0; without a bump map the 1 remains.
            m->bump_intensity = strength;
            break;
        case Chunk_Mat_ReflectionMap:
            if (!read_map(s, 2, m, info, &strength, fault))
                return false;
            m->env_intensity = strength;
            break;
        case Chunk_Mat_SelfIlluminationMap:
            if (!read_map(s, 3, m, info, &strength, fault))
                return false;
            break;
        default:
            break;
        }
        // Moving by the chunk's own length skips unknown chunks whole, as well as any bytes a
        // known chunk holds beyond what was read.
        pos = s.end();
    }
    return true;
}

// The material pass: after the first 0x3D3D header, every 0xAFFF chunk to the end of the file.
bool Loader::read_materials(std::vector<Material> *table, std::vector<SceneMaterialInfo> *infos)
{
    // The search starts behind the file's outermost header. `size` must be at least HEADER_SIZE,
    // because size - pos is unsigned.
    std::size_t pos = HEADER_SIZE;
    for (;;) {
        if (size - pos < HEADER_SIZE) {
            report(0, "no 0x3D3D editor chunk");
            return false;
        }
        Header h = header_at(pos);
        if (h.id == Chunk_Edit) {
            // Steps into the editor chunk, not over it, so its contents are walked next. Its
            // length is not looked at, as the walk runs to the end of the file.
            pos = h.data();
            break;
        }
        if (h.length < HEADER_SIZE || h.length > size - pos) {
            report(
                pos,
                "chunk 0x%04X at offset %zu is damaged (length %u) before any 0x3D3D editor chunk",
                h.id, pos, static_cast<unsigned>(h.length));
            return false;
        }
        pos = h.end();
    }
    // Damaged chunks end this pass quietly: the scene pass meets and reports them.
    while (size - pos >= HEADER_SIZE) {
        Header h = header_at(pos);
        // A length shorter than a header, such as 0, could keep pos in place and the loop would
        // never end.
        if (h.length < HEADER_SIZE)
            break;
        if (h.length > size - pos) {
            if (h.id == Chunk_Edit_Material)
                report(pos,
                       "file ends inside the material at offset %zu (length %u, %zu bytes left)",
                       pos, static_cast<unsigned>(h.length), size - pos);
            break;
        }
        if (h.id == Chunk_Edit_Material) {
            Material m;
            SceneMaterialInfo info;
            Fault fault;
            if (read_material(h, &m, &info, &fault)) {
                // Both lists grow together, so the same index means the same material in each. A
                // material left out goes into neither, and those after it move up by one.
                table->push_back(m);
                infos->push_back(info);
            } else {
                // The name is known only if its chunk came before the damage; otherwise the offset
                // identifies the material.
                if (m.name.empty())
                    report(pos, "material at offset %zu left out: %s", pos, fault.what.c_str());
                else
                    report(pos, "material \"%s\" left out: %s", m.name.c_str(), fault.what.c_str());
            }
        }
        // The next position comes from the material's own header, so a fault inside it does not
        // throw the walk off course.
        pos = h.end();
    }
    return true;
}

}  // namespace loader3ds
