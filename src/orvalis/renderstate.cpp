// Render-state layer: the engine's own rendering state and the thin calls into OpenGL.
#include "orvalis/renderstate.h"

#include <cmath>
#include <cstring>
#include <utility>

#include <SDL.h>

#include "orvalis/config.h"
#include "orvalis/glext.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/material.h"
#include "orvalis/picturearea.h"
#include "orvalis/syscaps.h"
#include "orvalis/textures.h"

namespace {

// The render-state globals. Written only by the operations of this file (cameras reach the view
// matrix through set_matrix); read by the draw operations through the getters.
Matrix4x4 world_matrix;
Matrix4x4 view_matrix;
Matrix4x4 projection_matrix;
Matrix4x4 texture_matrix[TEXTURE_MATRICES];

GLenum primitive_type = GL_TRIANGLES;
int texcoord_index[TEXCOORD_UNITS] = {0, 0, 0, 0};
GLenum stencil_fail_op = GL_ZERO;
GLenum stencil_pass_zfail_op = GL_ZERO;
GLenum stencil_pass_op = GL_ZERO;
int stencil_reference = 0;
bool mipmapping = true;
const Texture *render_target = nullptr;  // nullptr: the screen
FlipHook flip_hook = nullptr;  // written only by set_flip_hook

// A value this layer last sent to GL; trusted only while `known`.
template <class T>
struct Sent {
    T value{};
    bool known = false;

    // True when v is what GL already holds; otherwise remembers v, for the caller to send.
    bool keep(const T &v)
    {
        if (known && value == v)
            return true;
        value = v;
        known = true;
        return false;
    }
};

struct Vec4 {
    GLfloat v[4];
    bool operator==(const Vec4 &o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};

Vec4 vec4(const Color &c)
{
    return Vec4{{c.r, c.g, c.b, c.a}};
}

// One texture unit's state as last sent.
struct UnitState {
    Sent<bool> texture_2d;
    Sent<GLuint> bound;
    Sent<GLint> env_mode;
    Sent<GLint> combine[2][4];  // [rgb, alpha][operation, source 0, source 1, source 2]
    Sent<Vec4> env_color;
    Sent<bool> sphere_map;
    bool sphere_modes_sent = false;  // the generation modes of s and t: set once, they stay
    Sent<bool> client_texcoords;
};

const int SHADOWED_UNITS = 8;
const int LIGHTS = 8;

struct LightState {
    Sent<bool> enabled;
    Sent<Matrix4x4> placement;
    Sent<Vec4> colors[3];  // ambient, diffuse, specular
    Sent<float> attenuation[3];
};

// Everything this layer remembers of GL's state, so that a call setting what is already set
// sends nothing. Written only here; invalidate_render_state() forgets it all, for code that
// drove GL directly.
struct Shadow {
    Sent<bool> culling, normalize, blend, depth_test, stencil_test, lighting;
    Sent<GLenum> front_face, shade_model, depth_func;
    Sent<bool> depth_mask;
    Sent<unsigned> color_mask;  // four bits
    Sent<std::pair<GLenum, GLenum>> blend_func;
    Sent<Vec4> ambient, clear_color;
    Sent<float> clear_depth;
    Sent<int> clear_stencil;
    Sent<Vec4> viewport;  // as four exact integers in floats
    Sent<std::pair<GLenum, GLenum>> stencil_ops_fail_zfail;
    Sent<GLenum> stencil_ops_pass;
    Sent<std::pair<GLenum, int>> stencil_func;
    Sent<int> active_unit, client_unit;
    UnitState unit[SHADOWED_UNITS];
    Sent<bool> client_array[3];  // vertex, normal, colour
    Sent<GLuint> array_buffer, element_buffer;
    Sent<Matrix4x4> projection, modelview;
    Sent<GLenum> matrix_mode;
    Sent<Vec4> material_colors[4];  // ambient, diffuse, specular, emission
    Sent<float> shininess;
    LightState light[LIGHTS];
};
Shadow shadow;
unsigned shadow_epoch = 1;

// Without the multitexture entry point (reported at context creation) unit 0 stays active.
void select_unit(int u)
{
    if (!gl_active_texture || shadow.active_unit.keep(u))
        return;
    gl_active_texture(GL_TEXTURE0_ARB + u);
}

UnitState *unit_state(int u)
{
    return u >= 0 && u < SHADOWED_UNITS ? &shadow.unit[u] : nullptr;
}

void set_capability(Sent<bool> &sent, GLenum cap, bool on)
{
    if (sent.keep(on))
        return;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void send_stencil_op()
{
    const bool same = shadow.stencil_ops_fail_zfail.keep({stencil_fail_op, stencil_pass_zfail_op});
    if (shadow.stencil_ops_pass.keep(stencil_pass_op) && same)
        return;
    glStencilOp(stencil_fail_op, stencil_pass_zfail_op, stencil_pass_op);
}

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
        if (arg3 != TEXARG_NONE)
            glTexEnvi(GL_TEXTURE_ENV, names[3], GLint(arg3));
        return;
    }
    Sent<GLint> *c = us->combine[half];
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
    if (arg3 != TEXARG_NONE)
        set_env(c[3], names[3], GLint(arg3));
}

}  // namespace

void invalidate_render_state()
{
    shadow = Shadow();
    ++shadow_epoch;
}

unsigned render_state_epoch()
{
    return shadow_epoch;
}

void set_default_states()
{
    invalidate_render_state();  // a fresh context, or one that tests drove by hand
    primitive_type = GL_TRIANGLES;
    set_front_face(GL_CW);
    set_backface_culling(true);
    set_zbuffering(true);
    set_lighting(true);
    set_auto_normalize(false);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    world_matrix.reset_identity();
    view_matrix.reset_identity();
    projection_matrix = default_projection_matrix();
    for (int u = 0; u < TEXCOORD_UNITS; ++u) {
        texcoord_index[u] = 0;
        // Off in a fresh context already; said once here so that draws know which units read
        // texture coordinates.
        disable_texture_unit(u);
    }
}

// ---- frame and buffers ----

void clear(const Color &color)
{
    if (!shadow.clear_color.keep(vec4(color)))
        glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void clear_zbuffer(float depth)
{
    if (!shadow.clear_depth.keep(depth))
        glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void clear_stencil(unsigned char s)
{
    if (!shadow.clear_stencil.keep(s))
        glClearStencil(s);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void clear_zbuffer_stencil(float depth, unsigned char s)
{
    if (!shadow.clear_depth.keep(depth))
        glClearDepth(depth);
    if (!shadow.clear_stencil.keep(s))
        glClearStencil(s);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void flip()
{
    clear_outside_picture();
    if (flip_hook)
        flip_hook();
    SDL_GL_SwapBuffers();
}

FlipHook set_flip_hook(FlipHook hook)
{
    FlipHook old = flip_hook;
    flip_hook = hook;
    return old;
}

void set_viewport(int x, int y, int width, int height)
{
    if (!shadow.viewport.keep(Vec4{{GLfloat(x), GLfloat(y), GLfloat(width), GLfloat(height)}}))
        glViewport(x, y, width, height);
}

void set_render_target(const Texture *target)
{
    if (target == render_target)
        return;
    // Targets live at the lower-left corner of the picture area, not of the whole screen.
    const PictureArea area = picture_area();
    if (render_target) {
        set_texture(0, render_target);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area.x, area.y, GLsizei(render_target->width),
                            GLsizei(render_target->height));
        glGetError();  // a failed copy must not be blamed on whoever reads the flag next
    }
    if (target) {
        set_viewport(area.x, area.y, int(target->width), int(target->height));
    } else {
        set_viewport(area.x, area.y, area.width, area.height);
    }
    render_target = target;
}

const Texture *get_render_target()
{
    return render_target;
}

// ---- fixed-function switches ----

void set_backface_culling(bool on)
{
    set_capability(shadow.culling, GL_CULL_FACE, on);
}

void set_front_face(GLenum order)
{
    if (!shadow.front_face.keep(order))
        glFrontFace(order);
}

void set_auto_normalize(bool on)
{
    set_capability(shadow.normalize, GL_NORMALIZE, on);
}

void set_color_write(bool r, bool g, bool b, bool a)
{
    if (!shadow.color_mask.keep(unsigned(r) | unsigned(g) << 1 | unsigned(b) << 2 |
                                unsigned(a) << 3))
        glColorMask(r, g, b, a);
}

void set_alpha_blending(bool on)
{
    set_capability(shadow.blend, GL_BLEND, on);
}

void set_blend_func(GLenum src, GLenum dest)
{
    if (!shadow.blend_func.keep({src, dest}))
        glBlendFunc(src, dest);
}

void set_zbuffering(bool on)
{
    set_capability(shadow.depth_test, GL_DEPTH_TEST, on);
}

void set_zwrite(bool on)
{
    if (!shadow.depth_mask.keep(on))
        glDepthMask(on);
}

void set_zfunc(GLenum func)
{
    if (!shadow.depth_func.keep(func))
        glDepthFunc(func);
}

void set_stencil_buffering(bool on)
{
    set_capability(shadow.stencil_test, GL_STENCIL_TEST, on);
}
void set_lighting(bool on)
{
    set_capability(shadow.lighting, GL_LIGHTING, on);
}

void set_shading_mode(GLenum mode)
{
    if (!shadow.shade_model.keep(mode))
        glShadeModel(mode);
}

void set_ambient_light(const Color &color)
{
    const Vec4 c = vec4(color);
    if (!shadow.ambient.keep(c))
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c.v);
}

void set_light_enabled(int n, bool on)
{
    if (n >= 0 && n < LIGHTS)
        set_capability(shadow.light[n].enabled, GL_LIGHT0 + n, on);
}

void set_light_source(int n, const Matrix4x4 &placement, const Color &ambient, const Color &diffuse,
                      const Color &specular, const float attenuation[3])
{
    if (n < 0 || n >= LIGHTS)
        return;
    LightState &ls = shadow.light[n];
    const GLenum light = GL_LIGHT0 + n;
    if (!ls.placement.keep(placement)) {
        set_matrix_mode(GL_MODELVIEW);
        glPushMatrix();
        // GL keeps the position in eye space, transformed by the modelview of the call.
        load_matrix(placement);
        const GLfloat origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glLightfv(light, GL_POSITION, origin);
        glPopMatrix();
    }
    const GLenum color_names[3] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};
    const Color *colors[3] = {&ambient, &diffuse, &specular};
    for (int i = 0; i < 3; ++i) {
        const Vec4 c = vec4(*colors[i]);
        if (!ls.colors[i].keep(c))
            glLightfv(light, color_names[i], c.v);
    }
    const GLenum attenuation_names[3] = {GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION,
                                         GL_QUADRATIC_ATTENUATION};
    for (int i = 0; i < 3; ++i)
        if (!ls.attenuation[i].keep(attenuation[i]))
            glLightf(light, attenuation_names[i], attenuation[i]);
}

// ---- primitive mode ----

void set_primitive_type(GLenum mode)
{
    primitive_type = mode;
}
void set_wireframe(bool on)
{
    primitive_type = on ? GL_LINES : GL_TRIANGLES;
}
GLenum get_primitive_type()
{
    return primitive_type;
}

// ---- stencil ----

void set_stencil_fail_op(GLenum op)
{
    stencil_fail_op = op;
    send_stencil_op();
}

void set_stencil_pass_zfail_op(GLenum op)
{
    stencil_pass_zfail_op = op;
    send_stencil_op();
}

void set_stencil_pass_op(GLenum op)
{
    stencil_pass_op = op;
    send_stencil_op();
}

void set_stencil_op(GLenum fail, GLenum zfail, GLenum pass)
{
    stencil_fail_op = fail;
    stencil_pass_zfail_op = zfail;
    stencil_pass_op = pass;
    send_stencil_op();
}

void set_stencil_reference(int value)
{
    stencil_reference = value;
}

void set_stencil_func(GLenum func)
{
    if (!shadow.stencil_func.keep({func, stencil_reference}))
        glStencilFunc(func, stencil_reference, 0xFFFFFFFFu);
}

// ---- textures and texture units ----

void set_texture(int u, const Texture *texture)
{
    select_unit(u);
    bind_texture_on_active_unit(texture ? texture->tex_id : 0);
}

void bind_texture_on_active_unit(unsigned tex_id)
{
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
    return (u >= 0 && u < TEXCOORD_UNITS) ? texcoord_index[u] : 0;
}

void set_texture_filtering(int u, TextureFilteringType type)
{
    GLint min_filter, mag_filter;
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
    mipmapping = true;
}

int get_texture_unit_count()
{
    return get_system_capabilities().max_texture_units;
}

// ---- materials ----

void set_material(const Material &material)
{
    material.set_glmaterial();
}

void send_material(const float ambient[4], const float diffuse[4], const float specular[4],
                   const float emission[4], float shininess)
{
    const GLenum names[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
    const float *colors[4] = {ambient, diffuse, specular, emission};
    for (int i = 0; i < 4; ++i) {
        Vec4 c;
        std::memcpy(c.v, colors[i], sizeof c.v);
        if (!shadow.material_colors[i].keep(c))
            glMaterialfv(GL_FRONT, names[i], c.v);
    }
    if (!shadow.shininess.keep(shininess))
        glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}

// ---- client arrays and buffer bindings (for the draw operations) ----

void set_client_array(GLenum array, bool on)
{
    const int slot = array == GL_VERTEX_ARRAY ? 0 : array == GL_NORMAL_ARRAY ? 1 : 2;
    if (shadow.client_array[slot].keep(on))
        return;
    if (on)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

void select_client_unit(int u)
{
    if (!gl_client_active_texture || shadow.client_unit.keep(u))
        return;
    gl_client_active_texture(GL_TEXTURE0_ARB + u);
}

void set_client_texcoords(int u, bool on)
{
    UnitState *us = unit_state(u);
    if (us && us->client_texcoords.keep(on))
        return;
    select_client_unit(u);
    if (on)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void bind_buffer(GLenum target, unsigned buffer)
{
    Sent<GLuint> &sent =
        target == GL_ELEMENT_ARRAY_BUFFER_ARB ? shadow.element_buffer : shadow.array_buffer;
    if (!sent.keep(buffer))
        gl_bind_buffer(target, buffer);
}

void forget_buffer(unsigned buffer)
{
    // GL unbinds a buffer it deletes, also from the array pointers that read it; its name may
    // come back for another buffer.
    for (Sent<GLuint> *sent : {&shadow.array_buffer, &shadow.element_buffer})
        if (sent->known && sent->value == buffer)
            sent->value = 0;
    ++shadow_epoch;
}

bool texture_unit_maybe_enabled(int u)
{
    const UnitState *us = unit_state(u);
    return !us || !us->texture_2d.known || us->texture_2d.value;
}

// ---- matrices ----

void set_matrix(TransformType type, const Matrix4x4 &matrix, int number)
{
    switch (type) {
    case XFORM_WORLD:
        world_matrix = matrix;
        break;
    case XFORM_VIEW:
        view_matrix = matrix;
        break;
    case XFORM_PROJECTION:
        projection_matrix = matrix;
        break;
    case XFORM_TEXTURE:
        if (number >= 0 && number < TEXTURE_MATRICES)
            texture_matrix[number] = matrix;
        break;
    }
}

Matrix4x4 get_matrix(TransformType type, int number)
{
    switch (type) {
    case XFORM_WORLD:
        return world_matrix;
    case XFORM_VIEW:
        return view_matrix;
    case XFORM_PROJECTION:
        return projection_matrix;
    case XFORM_TEXTURE:
        if (number >= 0 && number < TEXTURE_MATRICES)
            return texture_matrix[number];
        break;
    }
    return Matrix4x4();
}

void set_matrix_mode(GLenum mode)
{
    if (!shadow.matrix_mode.keep(mode))
        glMatrixMode(mode);
}

void load_xform_matrices()
{
    if (!shadow.projection.keep(projection_matrix)) {
        set_matrix_mode(GL_PROJECTION);
        load_matrix(projection_matrix);
    }
    set_matrix_mode(GL_MODELVIEW);
    const Matrix4x4 modelview = view_matrix * world_matrix;
    if (!shadow.modelview.keep(modelview))
        load_matrix(modelview);
}

Matrix4x4 default_projection_matrix()
{
    return create_projection_matrix(PI / 4.0f, 1.333333f, 1.0f, 1000.0f);
}

Matrix4x4 create_projection_matrix(float fov, float aspect, float near_z, float far_z)
{
    Matrix4x4 m;
    m[0][0] = 1.0f / std::tan(fov * aspect / 2.0f);
    m[1][1] = 1.0f / std::tan(fov / 2.0f);
    const float q = far_z / (far_z - near_z);
    m[2][2] = q;
    m[2][3] = -q * near_z;
    m[3][2] = 1.0f;
    return m;
}

// ---- context ----

const GraphicsInitParameters &get_graphics_init_parameters()
{
    return graphics_context_parameters;
}
