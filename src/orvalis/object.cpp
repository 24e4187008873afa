// Scene objects: drawing with the material, texture and environment maps, and state restore.
#include "orvalis/object.h"

#include "orvalis/draw.h"
#include "orvalis/renderstate.h"
#include "orvalis/warmup.h"

SceneObject::SceneObject()
    : shading(GL_SMOOTH),
      zwrite(true),
      blending(false),
      src_blend(GL_SRC_ALPHA),
      dest_blend(GL_ONE_MINUS_SRC_ALPHA)
{
    warmup_enter(this);
}

SceneObject::SceneObject(const SceneObject &other)
    : XFormNode(other),
      mesh(other.mesh),
      material(other.material),
      world_mat(other.world_mat),
      shading(other.shading),
      zwrite(other.zwrite),
      blending(other.blending),
      src_blend(other.src_blend),
      dest_blend(other.dest_blend),
      name(other.name)
{
    // The copy enters under its own address, since its destructor will call warmup_leave for that
    // address.
    warmup_enter(this);
}

// Delegating to the default constructor sets the render defaults and makes the one warmup_enter
// call that the destructor's warmup_leave answers.
SceneObject::SceneObject(const Mesh &m) : SceneObject()
{
    mesh = m;
}

SceneObject::~SceneObject()
{
    warmup_leave(this);
}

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
    // The run's destructor calls finish(), so the state is restored when this function returns.
    ObjectRun run;
    run.render(*this, time);
}

void ObjectRun::render(SceneObject &object, uint32_t time)
{
    object.world_mat = object.get_prs(time).get_matrix();
    set_matrix(XFORM_WORLD, object.world_mat, 0);

    object.material.set_glmaterial();

    // Collects what this object switches on, while left still describes the previous object until
    // the end of the call.
    Left now;
    if (Texture *map = object.material.get_texture(0)) {
        enable_texture_unit(0);
        set_texture_sphere_map(0, false);
        set_texture_coord_index(0, 0);
        set_texture_unit_color(0, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB, TEXARG_NONE);
        set_texture_unit_alpha(0, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS_ARB, TEXARG_NONE);
        set_texture(0, map);
        now.units = 1;
    }
    if (Texture *env = object.material.get_texture(2)) {
        // The environment map takes the next free unit: 1 after a texture map, 0 without one.
        // Units in use therefore run from 0 without gaps, which is why a plain count is enough to
        // describe them.
        const int u = now.units;
        enable_texture_unit(u);
        set_texture_unit_color(u, GL_ADD, GL_TEXTURE, GL_PREVIOUS_ARB, TEXARG_NONE);
        set_texture_unit_alpha(u, GL_MODULATE, GL_PREVIOUS_ARB, GL_TEXTURE, TEXARG_NONE);
        set_texture_sphere_map(u, true);
        set_texture(u, env);
        now.units = u + 1;
    }
    // Units the previous object of the run used and this one does not, as render() leaves them.
    for (int u = now.units; u < left.units; ++u) {
        // If the previous object used two units and this one uses one, only unit 1 is switched
        // off. If this one uses as many or more, the loop does nothing.
        disable_texture_unit(u);
        set_texture_sphere_map(u, false);
    }

    ::set_zwrite(object.zwrite);
    set_shading_mode(object.shading);
    set_alpha_blending(object.blending);
    set_blend_func(object.src_blend, object.dest_blend);

    // Fetching the index array may rebuild it after a triangle change, one reason the object is
    // taken by non-const reference.
    draw(object.mesh.get_vertex_array(), object.mesh.get_index_array());

    // Each render sets blending, depth writes and shading outright, so finish() needs to know only
    // what the last object left different from the restored state.
    now.blending = object.blending;
    now.zwrite_off = !object.zwrite;
    now.flat = object.shading == GL_FLAT;
    left = now;
}

void ObjectRun::finish()
{
    if (left.blending)
        set_alpha_blending(false);
    if (left.zwrite_off)
        ::set_zwrite(true);
    if (left.flat)
        set_shading_mode(GL_SMOOTH);

    for (int u = 0; u < left.units; ++u) {
        disable_texture_unit(u);
        set_texture_sphere_map(u, false);
    }
    // With the record cleared, a second finish(), such as the destructor's after an explicit call,
    // changes nothing, and a later render starts with no units to switch off.
    left = Left();
}
