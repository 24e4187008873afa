// Render-state layer: thin free functions over OpenGL's fixed-function pipeline, plus the few
// pieces of rendering state the engine keeps itself (matrices, primitive mode, texture-coordinate
// sets, stencil operations, mipmapping flag, current render target).
#ifndef ORVALIS_RENDERSTATE_H
#define ORVALIS_RENDERSTATE_H

#include <GL/gl.h>
#include <GL/glext.h>

#include "math/orvmath.h"

class Texture;
class Material;
struct GraphicsInitParameters;

// Kind of a stored matrix; XFORM_TEXTURE takes a texture-matrix number 0..7.
enum TransformType { XFORM_WORLD = 0, XFORM_VIEW = 1, XFORM_PROJECTION = 2, XFORM_TEXTURE = 3 };

enum TextureFilteringType {
    POINT_SAMPLING = 0,
    BILINEAR_FILTERING = 1,
    TRILINEAR_FILTERING = 2  // any value other than 0 and 1 filters like this
};

// Third combine argument meaning "there is no third argument" (one past GL_PREVIOUS_ARB).
const GLenum TEXARG_NONE = 0x8579;

// Number of texture units whose texture-coordinate set the draw operations configure.
const int TEXCOORD_UNITS = 4;
// Number of stored texture matrices.
const int TEXTURE_MATRICES = 8;

// The layer remembers what it last sent to OpenGL and sends only changes: setting what is
// already set issues no GL call. Code that drives the same GL state directly (enables, blend and
// depth settings, texture units and bindings, client arrays, buffer bindings, the material, the
// lights, the matrix mode and the loaded matrices) must call invalidate_render_state()
// afterwards. Outside these operations the GL matrix mode is GL_MODELVIEW.
// All run on the thread that owns the GL context.

// Applies the engine's default state; called once by CreateGraphicsContext, after the extension
// entry points were fetched. Forgets the remembered state first.
void set_default_states();

// glMatrixMode through the remembered state; code that pushes and pops matrices selects with it.
void set_matrix_mode(GLenum mode);

// Forgets every remembered GL value, so that the next call of each operation reaches GL.
void invalidate_render_state();
// Changes with every invalidate_render_state(), for state remembered outside this layer.
unsigned render_state_epoch();

// ---- frame and buffers ----
void clear(const Color &color);
void clear_zbuffer(float depth);
void clear_stencil(unsigned char s);
void clear_zbuffer_stencil(float depth, unsigned char s);
void flip();
// Called by flip() just before the swap, while the back buffer still holds the finished frame
// (the capture tool reads frames back there). None by default; returns the hook that was set.
typedef void (*FlipHook)();
FlipHook set_flip_hook(FlipHook hook);
void set_viewport(int x, int y, int width, int height);
// The viewport's width and height, as set last (asked of GL when the layer does not know).
void get_viewport_size(int &width, int &height);

// Switches drawing to a texture (viewport of its size at the frame buffer's lower-left corner) or,
// with nullptr, back to the screen. Leaving a texture target copies the frame buffer's region of
// its size into level 0 of it. Switching to the target already current does nothing at all.
void set_render_target(const Texture *target);
const Texture *get_render_target();  // nullptr: the screen

// ---- fixed-function switches ----
void set_backface_culling(bool on);
void set_front_face(GLenum order);
void set_auto_normalize(bool on);
void set_color_write(bool r, bool g, bool b, bool a);
void set_alpha_blending(bool on);
void set_blend_func(GLenum src, GLenum dest);
void set_zbuffering(bool on);
void set_zwrite(bool on);
void set_zfunc(GLenum func);
void set_stencil_buffering(bool on);
void set_lighting(bool on);
void set_shading_mode(GLenum mode);
void set_ambient_light(const Color &color);
// GL light n (0..7) on or off.
void set_light_enabled(int n, bool on);
// Light n's colours and attenuation (constant, linear, quadratic), and its position: the origin
// seen through `placement` (view x the light's translation), stored by GL in eye space.
void set_light_source(int n, const Matrix4x4 &placement, const Color &ambient, const Color &diffuse,
                      const Color &specular, const float attenuation[3]);

// ---- primitive mode used by both draw operations (no GL call) ----
void set_primitive_type(GLenum mode);
void set_wireframe(bool on);  // GL_LINES when on, GL_TRIANGLES when off
GLenum get_primitive_type();

// ---- stencil ----
// The three operation setters store their operation, then send all three stored ones.
void set_stencil_fail_op(GLenum op);
void set_stencil_pass_zfail_op(GLenum op);
void set_stencil_pass_op(GLenum op);
void set_stencil_op(GLenum fail, GLenum zfail, GLenum pass);
void set_stencil_reference(int value);  // stored only; reaches GL with the next set_stencil_func
void set_stencil_func(GLenum func);  // glStencilFunc(func, reference, all bits)

// ---- textures and texture units (unit u selects GL_TEXTURE0_ARB + u) ----
void set_texture(int u, const Texture *texture);  // nullptr binds texture name 0
void enable_texture_unit(int u);
void disable_texture_unit(int u);
void set_texture_unit_enabled(int u, bool on);
// Binds a texture name on whichever unit is active (the texture manager's uploads).
void bind_texture_on_active_unit(unsigned tex_id);
// Sphere-map generation of s and t on unit u, on or off.
void set_texture_sphere_map(int u, bool on);
void set_texture_unit_color(int u, GLenum op, GLenum arg1, GLenum arg2, GLenum arg3);
void set_texture_unit_alpha(int u, GLenum op, GLenum arg1, GLenum arg2, GLenum arg3);
void set_texture_constant(int u, const Color &color);
// Which vertex texture-coordinate set (0 or 1) unit u (0..3) reads in the draw operations; no GL
// call. Other units or sets would make the draws read outside the vertex and are ignored.
void set_texture_coord_index(int u, int index);
int get_texture_coord_index(int u);
// Binds `texture` on unit u and gives it `filter` for minification; recorded in its min_filter.
void set_texture_min_filter(int u, Texture &texture, GLint filter);
// Binds `texture` on unit u and makes every draw sample its mipmap level `level` alone, through
// its level-of-detail clamps: the driver then works out no level per pixel. -1 lifts that.
void set_texture_level(int u, const Texture &texture, int level);
// The next three act on the texture bound to the active unit; u is not used.
void set_texture_filtering(int u, TextureFilteringType type);
void set_texture_addressing(int u, GLenum s_mode, GLenum t_mode);
void set_texture_border_color(int u, const Color &color);
void enable_mipmapping();
int get_texture_unit_count();

// ---- materials ----
void set_material(const Material &material);  // Material::set_glmaterial (in material.cpp)
// The front material colours (RGBA) and shininess, as glMaterial takes them.
void send_material(const float ambient[4], const float diffuse[4], const float specular[4],
                   const float emission[4], float shininess);

// ---- client arrays and buffer bindings, for the draw operations ----
void set_client_array(GLenum array, bool on);  // GL_VERTEX_ARRAY, GL_NORMAL_ARRAY or GL_COLOR_ARRAY
void select_client_unit(int u);
void set_client_texcoords(int u, bool on);  // unit u's texture-coordinate array
// target GL_ARRAY_BUFFER_ARB or GL_ELEMENT_ARRAY_BUFFER_ARB; needs the buffer entry points.
void bind_buffer(GLenum target, unsigned buffer);
// For a buffer about to be deleted: GL drops its bindings (a new epoch begins).
void forget_buffer(unsigned buffer);
// False only when unit u's GL_TEXTURE_2D is known to be off.
bool texture_unit_maybe_enabled(int u);

// ---- matrices (stored here; sent to GL only by load_xform_matrices) ----
// number selects the texture matrix for XFORM_TEXTURE (0..7; others are ignored) and is unused
// otherwise.
void set_matrix(TransformType type, const Matrix4x4 &matrix, int number = 0);
Matrix4x4 get_matrix(TransformType type, int number = 0);
// Loads the projection, then view x world as the modelview; leaves GL_MODELVIEW selected.
void load_xform_matrices();
// fov in radians is the vertical angle; the horizontal one is taken as fov * aspect.
// The fourth row is (0, 0, 1, 1): clip w = eye z + 1.
Matrix4x4 create_projection_matrix(float fov, float aspect, float near_z, float far_z);
// The projection the default state starts with, until a scene sets its camera's.
Matrix4x4 default_projection_matrix();

// ---- context ----
// The graphics context's process-wide copy of its init parameters (x, y: the screen size).
const GraphicsInitParameters &get_graphics_init_parameters();

#endif
