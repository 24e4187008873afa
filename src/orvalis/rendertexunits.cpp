// Render-state layer: texture units (bindings, enables, sphere maps, combiners), the texture
// parameters of the bound texture and which coordinate set each unit reads.
#include "orvalis/glext.h"
#include "orvalis/renderstate.h"
#include "orvalis/rendershadow.h"
#include "orvalis/syscaps.h"
#include "orvalis/textures.h"

using namespace render_shadow;

namespace {

// Written only by the operations of this file; read by the draw operations through the getter.
int texcoord_index[TEXCOORD_UNITS] = {0, 0, 0, 0};
// Decides whether set_texture_filtering picks a minification filter that reads mipmaps.
bool mipmapping = true;

// glTexEnvi acts on the active unit, so the caller must already have selected the unit that `sent`
// belongs to; otherwise the record and GL would disagree.
void set_env(Sent<GLint> &sent, GLenum name, GLint value)
{
    if (!sent.keep(value))
        glTexEnvi(GL_TEXTURE_ENV, name, value);
}

// One half of a unit's combiner: names holds the operation's enum, then the three sources'.
void set_combiner(int u, int half, const GLenum (&names)[4], GLenum op, GLenum arg1, GLenum arg2,
                  GLenum arg3)
{
    UnitState *us = unit_state(u);
    if (!us) {  // beyond the shadowed units: straight through
        select_unit(u);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, names[0], GLint(op));
        glTexEnvi(GL_TEXTURE_ENV, names[1], GLint(arg1));
        glTexEnvi(GL_TEXTURE_ENV, names[2], GLint(arg2));
        // TEXARG_NONE is this layer's own marker, not a source GL knows, so it must not be sent.
        if (arg3 != TEXARG_NONE)
            glTexEnvi(GL_TEXTURE_ENV, names[3], GLint(arg3));
        return;
    }
    Sent<GLint> *c = us->combine[half];
    // Compares without keep(), which would record the new values before anything was sent. All
    // must be known and equal; then even the unit switch is saved. The environment mode is shared
    // by the colour and alpha halves, so it is checked for both.
    const bool same = us->env_mode.known && us->env_mode.value == GL_COMBINE_ARB && c[0].known &&
                      c[0].value == GLint(op) && c[1].known && c[1].value == GLint(arg1) &&
                      c[2].known && c[2].value == GLint(arg2) &&
                      (arg3 == TEXARG_NONE || (c[3].known && c[3].value == GLint(arg3)));
    if (same)
        return;
    select_unit(u);
    set_env(us->env_mode, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    set_env(c[0], names[0], GLint(op));
    set_env(c[1], names[1], GLint(arg1));
    set_env(c[2], names[2], GLint(arg2));
    // When there is no third argument, neither GL nor the record changes, so a later operation
    // with three arguments still compares against what GL really holds.
    if (arg3 != TEXARG_NONE)
        set_env(c[3], names[3], GLint(arg3));
}

}  // namespace

void set_texture(int u, const Texture *texture)
{
    // The unit must be selected first: the bind below looks up the record by the remembered active
    // unit.
    select_unit(u);
    bind_texture_on_active_unit(texture ? texture->tex_id : 0);
}

void bind_texture_on_active_unit(unsigned tex_id)
{
    // After invalidate_render_state(), or without the multitexture entry point, the active unit is
    // unknown. The bind then goes straight to GL and is not recorded, since it could not be
    // credited to a unit.
    UnitState *us = shadow.active_unit.known ? unit_state(shadow.active_unit.value) : nullptr;
    if (us && us->bound.keep(tex_id))
        return;
    glBindTexture(GL_TEXTURE_2D, tex_id);
}

void enable_texture_unit(int u)
{
    set_texture_unit_enabled(u, true);
}
void disable_texture_unit(int u)
{
    set_texture_unit_enabled(u, false);
}

void set_texture_unit_enabled(int u, bool on)
{
    // Checked before select_unit, so a repeated setting does not even change the active unit.
    // Units beyond the shadowed ones have no record and send every time.
    UnitState *us = unit_state(u);
    if (us && us->texture_2d.keep(on))
        return;
    select_unit(u);
    if (on)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
}

void set_texture_sphere_map(int u, bool on)
{
    UnitState *us = unit_state(u);
    if (us && us->sphere_map.keep(on))
        return;
    select_unit(u);
    if (on) {
        // The generation modes outlast disabling, so turning the sphere map off and on again
        // resends only the enables. Invalidation clears the flag along with the rest of the
        // shadow, and the modes are then sent anew.
        if (!us || !us->sphere_modes_sent) {
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            if (us)
                us->sphere_modes_sent = true;
        }
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

void set_texture_unit_color(int u, GLenum op, GLenum arg1, GLenum arg2, GLenum arg3)
{
    static const GLenum names[4] = {GL_COMBINE_RGB_ARB, GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB,
                                    GL_SOURCE2_RGB_ARB};
    set_combiner(u, 0, names, op, arg1, arg2, arg3);
}

void set_texture_unit_alpha(int u, GLenum op, GLenum arg1, GLenum arg2, GLenum arg3)
{
    static const GLenum names[4] = {GL_COMBINE_ALPHA_ARB, GL_SOURCE0_ALPHA_ARB,
                                    GL_SOURCE1_ALPHA_ARB, GL_SOURCE2_ALPHA_ARB};
    // Half 1 is the alpha row of the remembered combiner and must go with the alpha names; with 0,
    // alpha values would be compared against the colour ones.
    set_combiner(u, 1, names, op, arg1, arg2, arg3);
}

void set_texture_constant(int u, const Color &color)
{
    const Vec4 c = vec4(color);
    UnitState *us = unit_state(u);
    if (us && us->env_color.keep(c))
        return;
    select_unit(u);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c.v);
}

void set_texture_coord_index(int u, int index)
{
    if (u < 0 || u >= TEXCOORD_UNITS || index < 0 || index > 1)
        return;
    texcoord_index[u] = index;
}

int get_texture_coord_index(int u)
{
    // Units outside 0..3 report set 0, so callers need no range check of their own.
    return (u >= 0 && u < TEXCOORD_UNITS) ? texcoord_index[u] : 0;
}

void set_texture_min_filter(int u, Texture &texture, GLint filter)
{
    // Binding comes before the comparison, so the texture is bound on u even when its filter
    // already matches. The parameter calls below also need it, as they act on the bound texture.
    set_texture(u, &texture);
    if (texture.min_filter == filter)
        return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    texture.min_filter = filter;
}

void set_texture_level(int u, const Texture &texture, int level)
{
    set_texture(u, &texture);
    // The level is remembered in the texture, not in the shadow, because GL keeps these clamps per
    // texture object: they follow it from unit to unit.
    if (texture.fixed_level == level)
        return;
    // GL's own defaults when lifted.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, level < 0 ? -1000.0f : float(level));
    // Equal minimum and maximum pin the level of detail: level 3 sets both to 3.0, so whatever GL
    // computes is clamped to 3.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, level < 0 ? 1000.0f : float(level));
    texture.fixed_level = level;
}

void set_texture_filtering(int u, TextureFilteringType type)
{
    GLint min_filter, mag_filter;
    // Only minification has mipmapped variants; magnification takes plain nearest or linear
    // whatever the flag says.
    switch (type) {
    case POINT_SAMPLING:
        min_filter = mipmapping ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        mag_filter = GL_NEAREST;
        break;
    case BILINEAR_FILTERING:
        min_filter = mipmapping ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        mag_filter = GL_LINEAR;
        break;
    default:
        min_filter = mipmapping ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        mag_filter = GL_LINEAR;
        break;
    }
    // Sent on every call: the shadow keeps no filter values, and these land on whatever texture is
    // bound to the active unit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
}

void set_texture_addressing(int u, GLenum s_mode, GLenum t_mode)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(s_mode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(t_mode));
}

void set_texture_border_color(int u, const Color &color)
{
    const GLfloat c[4] = {color.r, color.g, color.b, color.a};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
}

void enable_mipmapping()
{
    // Affects later set_texture_filtering calls only; textures already given a filter keep it.
    mipmapping = true;
}

int get_texture_unit_count()
{
    return get_system_capabilities().max_texture_units;
}
