// Materials: defaults, texture slots and the hand-over to OpenGL's fixed-function material.
#include "orvalis/material.h"

#include <GL/gl.h>

#include "orvalis/renderstate.h"

// Holds surface colours and borrowed texture pointers, and sends the colours to OpenGL on request.
// The public fields can be changed freely, since set_glmaterial reads them afresh on each call; it
// does not bind the textures.
Material::Material()
    : ambient_color(1.0f, 1.0f, 1.0f, 1.0f),
      diffuse_color(1.0f, 1.0f, 1.0f, 1.0f),
      specular_color(0.0f, 0.0f, 0.0f, 1.0f),
      emissive_color(0.0f, 0.0f, 0.0f, 1.0f),
      specular_power(0.0f),
      env_intensity(1.0f),
      bump_intensity(1.0f),
      alpha(1.0f),
      tex{nullptr, nullptr, nullptr, nullptr},
      tex_count(0)
{
}

Material::Material(const Color &color) : Material()
{
    ambient_color = color;
    diffuse_color = color;
    specular_color = Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void Material::set_texture(Texture *texture, int slot)
{
    if (slot < 0 || slot >= MATERIAL_TEXTURE_SLOTS)
        return;
    // Replacing a texture or storing null still raises the count, so tex_count is not the number
    // of filled slots; a call with a slot out of range is not counted.
    tex[slot] = texture;
    ++tex_count;
}

Texture *Material::get_texture(int slot) const
{
    if (slot < 0 || slot >= MATERIAL_TEXTURE_SLOTS)
        return nullptr;
    return tex[slot];
}

// The render-state layer's operation lives with the type it sends, so that the layer needs
// nothing of materials.
void set_material(const Material &material)
{
    material.set_glmaterial();
}

void Material::set_glmaterial() const
{
    // Scaling each colour's alpha makes lit vertices carry the material's opacity for blending.
    const float amb[4] = {ambient_color.r, ambient_color.g, ambient_color.b,
                          ambient_color.a * alpha};
    // With a colour alpha of 1 and `alpha` 0.25 the value sent is 0.25, while red, green and blue
    // stay as they are.
    const float dif[4] = {diffuse_color.r, diffuse_color.g, diffuse_color.b,
                          diffuse_color.a * alpha};
    const float spe[4] = {specular_color.r, specular_color.g, specular_color.b,
                          specular_color.a * alpha};
    const float emi[4] = {emissive_color.r, emissive_color.g, emissive_color.b,
                          emissive_color.a * alpha};
    send_material(amb, dif, spe, emi, specular_power);
}
