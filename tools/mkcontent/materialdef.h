// A surface description shared by the ASE and 3DS writers.
#ifndef MKCONTENT_MATERIALDEF_H
#define MKCONTENT_MATERIALDEF_H

#include <string>

#include "vecmath.h"

struct MaterialDef {
    std::string name;
    V3 ambient{0.2f, 0.2f, 0.2f};
    V3 diffuse{0.8f, 0.8f, 0.8f};
    V3 specular{0, 0, 0};
    float shine = 0;  // 0..1: the specular exponent is shine x 100
    float shine_strength = 0;  // 0..1: scales the specular colour
    float transparency = 0;  // 0 opaque .. 1 invisible
    float self_illum = 0;  // 0..1 grey emission
    std::string texture_map;  // picture file name, lower case, no folder; empty: none
    std::string reflection_map;  // sphere-mapped environment picture; empty: none
};

// The fields most of the show's surfaces set; the rest keep their defaults.
inline MaterialDef lit_material(const std::string &name, V3 ambient, V3 diffuse, V3 specular,
                                float shine, float shine_strength, const std::string &texture_map)
{
    MaterialDef m;
    m.name = name;
    m.ambient = ambient;
    m.diffuse = diffuse;
    m.specular = specular;
    m.shine = shine;
    m.shine_strength = shine_strength;
    m.texture_map = texture_map;
    return m;
}

#endif
