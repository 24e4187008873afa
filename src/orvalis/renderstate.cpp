// Render-state layer: the engine's own rendering state and the thin calls into OpenGL.
#include "orvalis/renderstate.h"

#include <cmath>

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
const Texture *render_target = nullptr; // nullptr: the screen
FlipHook flip_hook = nullptr;           // written only by set_flip_hook

// Without the multitexture entry point (reported at context creation) unit 0 stays active.
void select_unit(int u) {
    if (gl_active_texture)
        gl_active_texture(GL_TEXTURE0_ARB + u);
}

void set_capability(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void send_stencil_op() { glStencilOp(stencil_fail_op, stencil_pass_zfail_op, stencil_pass_op); }

// One half of a unit's combiner: names holds the operation's enum, then the three sources'.
void set_combiner(int u, const GLenum (&names)[4], GLenum op, GLenum arg1, GLenum arg2, GLenum arg3) {
    select_unit(u);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, names[0], GLint(op));
    glTexEnvi(GL_TEXTURE_ENV, names[1], GLint(arg1));
    glTexEnvi(GL_TEXTURE_ENV, names[2], GLint(arg2));
    if (arg3 != TEXARG_NONE)
        glTexEnvi(GL_TEXTURE_ENV, names[3], GLint(arg3));
}

} // namespace

void set_default_states() {
    primitive_type = GL_TRIANGLES;
    glFrontFace(GL_CW);
    set_backface_culling(true);
    set_zbuffering(true);
    set_lighting(true);
    set_auto_normalize(false);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    world_matrix.reset_identity();
    view_matrix.reset_identity();
    projection_matrix = create_projection_matrix(PI / 4.0f, 1.333333f, 1.0f, 1000.0f);
    for (int u = 0; u < TEXCOORD_UNITS; ++u)
        texcoord_index[u] = 0;
}

// ---- frame and buffers ----

void clear(const Color &color) {
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void clear_zbuffer(float depth) {
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void clear_stencil(unsigned char s) {
    glClearStencil(s);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void clear_zbuffer_stencil(float depth, unsigned char s) {
    glClearDepth(depth);
    glClearStencil(s);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void flip() {
    clear_outside_picture();
    if (flip_hook)
        flip_hook();
    SDL_GL_SwapBuffers();
}

FlipHook set_flip_hook(FlipHook hook) {
    FlipHook old = flip_hook;
    flip_hook = hook;
    return old;
}

void set_viewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void set_render_target(const Texture *target) {
    if (target == render_target)
        return;
    // Targets live at the lower-left corner of the picture area, not of the whole screen.
    const PictureArea area = picture_area();
    if (render_target) {
        set_texture(0, render_target);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area.x, area.y, GLsizei(render_target->width),
                            GLsizei(render_target->height));
        glGetError(); // a failed copy must not be blamed on whoever reads the flag next
    }
    if (target) {
        set_viewport(area.x, area.y, int(target->width), int(target->height));
    } else {
        set_viewport(area.x, area.y, area.width, area.height);
    }
    render_target = target;
}

const Texture *get_render_target() { return render_target; }

// ---- fixed-function switches ----

void set_backface_culling(bool on) { set_capability(GL_CULL_FACE, on); }
void set_front_face(GLenum order) { glFrontFace(order); }
void set_auto_normalize(bool on) { set_capability(GL_NORMALIZE, on); }
void set_color_write(bool r, bool g, bool b, bool a) { glColorMask(r, g, b, a); }
void set_alpha_blending(bool on) { set_capability(GL_BLEND, on); }
void set_blend_func(GLenum src, GLenum dest) { glBlendFunc(src, dest); }
void set_zbuffering(bool on) { set_capability(GL_DEPTH_TEST, on); }
void set_zwrite(bool on) { glDepthMask(on); }
void set_zfunc(GLenum func) { glDepthFunc(func); }
void set_stencil_buffering(bool on) { set_capability(GL_STENCIL_TEST, on); }
void set_lighting(bool on) { set_capability(GL_LIGHTING, on); }
void set_shading_mode(GLenum mode) { glShadeModel(mode); }

void set_ambient_light(const Color &color) {
    const GLfloat c[4] = {color.r, color.g, color.b, color.a};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
}

// ---- primitive mode ----

void set_primitive_type(GLenum mode) { primitive_type = mode; }
void set_wireframe(bool on) { primitive_type = on ? GL_LINES : GL_TRIANGLES; }
GLenum get_primitive_type() { return primitive_type; }

// ---- stencil ----

void set_stencil_fail_op(GLenum op) {
    stencil_fail_op = op;
    send_stencil_op();
}

void set_stencil_pass_zfail_op(GLenum op) {
    stencil_pass_zfail_op = op;
    send_stencil_op();
}

void set_stencil_pass_op(GLenum op) {
    stencil_pass_op = op;
    send_stencil_op();
}

void set_stencil_op(GLenum fail, GLenum zfail, GLenum pass) {
    stencil_fail_op = fail;
    stencil_pass_zfail_op = zfail;
    stencil_pass_op = pass;
    send_stencil_op();
}

void set_stencil_reference(int value) { stencil_reference = value; }

void set_stencil_func(GLenum func) { glStencilFunc(func, stencil_reference, 0xFFFFFFFFu); }

// ---- textures and texture units ----

void set_texture(int u, const Texture *texture) {
    select_unit(u);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->tex_id : 0);
}

void enable_texture_unit(int u) {
    select_unit(u);
    glEnable(GL_TEXTURE_2D);
}

void disable_texture_unit(int u) {
    select_unit(u);
    glDisable(GL_TEXTURE_2D);
}

void set_texture_unit_color(int u, GLenum op, GLenum arg1, GLenum arg2, GLenum arg3) {
    static const GLenum names[4] = {GL_COMBINE_RGB_ARB, GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB,
                                    GL_SOURCE2_RGB_ARB};
    set_combiner(u, names, op, arg1, arg2, arg3);
}

void set_texture_unit_alpha(int u, GLenum op, GLenum arg1, GLenum arg2, GLenum arg3) {
    static const GLenum names[4] = {GL_COMBINE_ALPHA_ARB, GL_SOURCE0_ALPHA_ARB,
                                    GL_SOURCE1_ALPHA_ARB, GL_SOURCE2_ALPHA_ARB};
    set_combiner(u, names, op, arg1, arg2, arg3);
}

void set_texture_constant(int u, const Color &color) {
    select_unit(u);
    const GLfloat c[4] = {color.r, color.g, color.b, color.a};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
}

void set_texture_coord_index(int u, int index) {
    if (u < 0 || u >= TEXCOORD_UNITS || index < 0 || index > 1)
        return;
    texcoord_index[u] = index;
}

int get_texture_coord_index(int u) {
    return (u >= 0 && u < TEXCOORD_UNITS) ? texcoord_index[u] : 0;
}

void set_texture_filtering(int u, TextureFilteringType type) {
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

void set_texture_addressing(int u, GLenum s_mode, GLenum t_mode) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(s_mode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(t_mode));
}

void set_texture_border_color(int u, const Color &color) {
    const GLfloat c[4] = {color.r, color.g, color.b, color.a};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
}

void enable_mipmapping() { mipmapping = true; }

int get_texture_unit_count() { return get_system_capabilities().max_texture_units; }

// ---- materials ----

void set_material(const Material &material) { material.set_glmaterial(); }

// ---- matrices ----

void set_matrix(TransformType type, const Matrix4x4 &matrix, int number) {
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

Matrix4x4 get_matrix(TransformType type, int number) {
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

void load_xform_matrices() {
    glMatrixMode(GL_PROJECTION);
    load_matrix(projection_matrix);
    glMatrixMode(GL_MODELVIEW);
    load_matrix(view_matrix * world_matrix);
}

Matrix4x4 create_projection_matrix(float fov, float aspect, float near, float far) {
    Matrix4x4 m;
    m[0][0] = 1.0f / std::tan(fov * aspect / 2.0f);
    m[1][1] = 1.0f / std::tan(fov / 2.0f);
    const float q = far / (far - near);
    m[2][2] = q;
    m[2][3] = -q * near;
    m[3][2] = 1.0f;
    return m;
}

// ---- context ----

const GraphicsInitParameters &get_graphics_init_parameters() { return graphics_context_parameters; }
