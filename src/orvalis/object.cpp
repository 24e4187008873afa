// Scene objects: drawing with the material, texture and environment maps, and state restore.
#include "orvalis/object.h"

#include "orvalis/draw.h"
#include "orvalis/renderstate.h"

SceneObject::SceneObject()
    : shading(GL_SMOOTH), zwrite(true), blending(false), src_blend(GL_SRC_ALPHA),
      dest_blend(GL_ONE_MINUS_SRC_ALPHA)
{
}

SceneObject::SceneObject(const Mesh &m) : SceneObject()
{
    mesh = m;
}

SceneObject::~SceneObject() = default;

void SceneObject::set_mesh(const Mesh &m)
{
    mesh = m;
}

void SceneObject::set_dynamic(bool enable)
{
    mesh.get_mod_vertex_array().set_dynamic(enable);
    // Going through the modifying accessor makes the index array pick up the flag on its rebuild.
    mesh.get_mod_triangle_array().set_dynamic(enable);
}

bool SceneObject::get_dynamic() const
{
    return mesh.get_vertex_array().get_dynamic();
}

void SceneObject::render(uint32_t time)
{
    world_mat = get_prs(time).get_matrix();
    set_matrix(XFORM_WORLD, world_mat, 0);

    material.set_glmaterial();

    int units = 0;
    if (Texture *map = material.get_texture(0)) {
        enable_texture_unit(0);
        set_texture_coord_index(0, 0);
        set_texture_unit_color(0, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB, TEXARG_NONE);
        set_texture_unit_alpha(0, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB, TEXARG_NONE);
        set_texture(0, map);
        units = 1;
    }
    if (Texture *env = material.get_texture(2)) {
        const int u = units;
        enable_texture_unit(u);
        set_texture_unit_color(u, GL_ADD, GL_TEXTURE, GL_PREVIOUS_ARB, TEXARG_NONE);
        set_texture_unit_alpha(u, GL_MODULATE, GL_PREVIOUS_ARB, GL_TEXTURE, TEXARG_NONE);
        // The unit selected by the combine set-up is u: the generation applies to it.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        set_texture(u, env);
        units = u + 1;
    }

    ::set_zwrite(zwrite);
    set_shading_mode(shading);
    set_alpha_blending(blending);
    set_blend_func(src_blend, dest_blend);

    draw(mesh.get_vertex_array(), mesh.get_index_array());

    if (blending)
        set_alpha_blending(false);
    if (!zwrite)
        ::set_zwrite(true);
    if (shading == GL_FLAT)
        set_shading_mode(GL_SMOOTH);

    for (int u = 0; u < units; ++u) {
        disable_texture_unit(u);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}
