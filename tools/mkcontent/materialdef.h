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
    float shine = 0;            // 0..1: the specular exponent is shine x 100
    float shine_strength = 0;   // 0..1: scales the specular colour
    float transparency = 0;     // 0 opaque .. 1 invisible
    float self_illum = 0;       // 0..1 grey emission
    std::string texture_map;    // picture file name, lower case, no folder; empty: none
    std::string reflection_map; // sphere-mapped environment picture; empty: none
};

#endif
