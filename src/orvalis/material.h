// Materials: fixed-function surface colours, opacity and up to four texture references.
#ifndef ORVALIS_MATERIAL_H
#define ORVALIS_MATERIAL_H

#include <string>

#include "math/orvmath.h"

class Texture;

const int MATERIAL_TEXTURE_SLOTS = 4;

// Texture slots: 0 the texture map, 2 the (sphere-mapped) environment map; 1 and 3 are carried
// for the 3DS loader and not drawn. Textures are shared references, never owned.
class Material {
public:
    Material();
    explicit Material(const Color &color);  // ambient = diffuse = color, white specular

    void set_texture(Texture *texture, int slot);  // counts every call in tex_count
    Texture *get_texture(int slot) const;  // null for an empty or out-of-range slot
    unsigned get_texture_count() const { return tex_count; }

    // Sends the colours (each alpha times `alpha`) and the shininess to GL_FRONT.
    void set_glmaterial() const;

    std::string name;
    Color ambient_color;
    Color diffuse_color;
    Color specular_color;
    Color emissive_color;
    float specular_power;  // GL shininess exponent
    float env_intensity;
    float bump_intensity;
    float alpha;  // 0 transparent .. 1 opaque
    Texture *tex[MATERIAL_TEXTURE_SLOTS];
    unsigned tex_count;
};

#endif
