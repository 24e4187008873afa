// Render-state layer: the default state, the frame and its buffers, the render target, the
// fixed-function switches, the primitive mode, the stencil, client arrays and buffer bindings.
// Texture units, lighting and materials, and matrices have files of their own (render*.cpp),
// all sending through the one record of what GL holds (rendershadow.h).
#include "orvalis/renderstate.h"

#include <SDL.h>

#include "orvalis/config.h"
#include "orvalis/glext.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/picturearea.h"
#include "orvalis/rendershadow.h"
#include "orvalis/textures.h"

using namespace render_shadow;

namespace {

// The render-state globals kept here. Written only by the operations of this file; read by the
// draw operations through the getters.
GLenum primitive_type = GL_TRIANGLES;
GLenum stencil_fail_op = GL_ZERO;
GLenum stencil_pass_zfail_op = GL_ZERO;
GLenum stencil_pass_op = GL_ZERO;
int stencil_reference = 0;
const Texture *render_target = nullptr;  // nullptr: the screen
FlipHook flip_hook = nullptr;  // written only by set_flip_hook

void send_stencil_op()
{
    // Both keep calls must run, so that both halves are remembered. The first result is stored
    // beforehand, and the second keep stands left of the &&; with `same` on the left, a changed
    // fail operation would skip recording the pass operation.
    const bool same = shadow.stencil_ops_fail_zfail.keep({stencil_fail_op, stencil_pass_zfail_op});
    if (shadow.stencil_ops_pass.keep(stencil_pass_op) && same)
        return;
    glStencilOp(stencil_fail_op, stencil_pass_zfail_op, stencil_pass_op);
}

// Paints everything outside the picture area opaque black (nothing on a 4:3 screen), leaving the
// scissor test off: a part's clear and anything else that ignores the viewport may have reached
// the bars.
void clear_outside_picture()
{
    const GraphicsInitParameters &gip = get_graphics_init_parameters();
    const PictureArea a = picture_area_for(gip.x, gip.y);
    if (a.width == gip.x && a.height == gip.y)
        return;
    const int bars[4][4] = {
        {0, 0, a.x, gip.y},  // left
        {a.x + a.width, 0, gip.x - a.x - a.width, gip.y},  // right
        {a.x, 0, a.width, a.y},  // bottom
        {a.x, a.y + a.height, a.width, gip.y - a.y - a.height},  // top
    };
    glEnable(GL_SCISSOR_TEST);
    for (const auto &b : bars) {
        if (b[2] <= 0 || b[3] <= 0)
            continue;
        glScissor(b[0], b[1], b[2], b[3]);
        clear(Color(0.0f, 0.0f, 0.0f, 1.0f));  // through this layer, which keeps the clear colour
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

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
    set_matrix(XFORM_WORLD, Matrix4x4());
    set_matrix(XFORM_VIEW, Matrix4x4());
    set_matrix(XFORM_PROJECTION, default_projection_matrix());
    for (int u = 0; u < TEXCOORD_UNITS; ++u) {
        set_texture_coord_index(u, 0);
        // Off in a fresh context already; said once here so that draws know which units read
        // texture coordinates.
        disable_texture_unit(u);
    }
}

// ---- frame and buffers ----

void clear(const Color &color)
{
    // glClearColor is skipped for a repeated colour, but glClear always runs. It obeys the scissor
    // test, which is how clear_outside_picture paints single bars, and the colour mask, so
    // channels switched off by set_color_write keep their contents.
    if (!shadow.clear_color.keep(vec4(color)))
        glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void clear_zbuffer(float depth)
{
    // The depth mask applies to glClear as well: after set_zwrite(false) the depth buffer keeps
    // its old contents.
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
    // One glClear for both buffers, which drivers can do faster than two separate clears when
    // depth and stencil share storage.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void flip()
{
    // The bars are painted before the hook runs, so the hook finds the frame as it will be shown;
    // the swap comes last because the back buffer's contents are undefined after it.
    clear_outside_picture();
    if (flip_hook)
        flip_hook();
    SDL_GL_SwapBuffers();
}

FlipHook set_flip_hook(FlipHook hook)
{
    // The previous hook is returned so that a caller can put it back later; nullptr means no hook.
    FlipHook old = flip_hook;
    flip_hook = hook;
    return old;
}

void set_viewport(int x, int y, int width, int height)
{
    // The four integers are compared as floats, which hold whole numbers exactly up to 16777216,
    // far above any viewport size.
    if (!shadow.viewport.keep(Vec4{{GLfloat(x), GLfloat(y), GLfloat(width), GLfloat(height)}}))
        glViewport(x, y, width, height);
}

void get_viewport_size(int &width, int &height)
{
    if (shadow.viewport.known) {
        width = int(shadow.viewport.value.v[2]);
        height = int(shadow.viewport.value.v[3]);
        return;
    }
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, box);
    width = box[2];
    height = box[3];
}

void set_render_target(const Texture *target)
{
    // Asking for the current target again does nothing: no copy is made and the viewport is not
    // sent, also when both are the screen.
    if (target == render_target)
        return;
    // Targets live at the lower-left corner of the picture area, not of the whole screen.
    const PictureArea area = picture_area();
    // Drawing for a texture target happens in the back buffer, and it reaches the texture only
    // here, when the target is left. On a 1920 x 1080 screen the picture area is 1440 x 1080 at x
    // = 240, so a 256 x 256 target is copied from (240, 0). Unit 0 is left active with the old
    // target bound.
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
    // Only the pointer is kept, so the texture must stay alive until the target is changed again.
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
    // The flags are packed into one number for a single comparison: red 1, green 2, blue 4, alpha
    // 8, so writing colour without alpha is 7.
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

void set_shading_mode(GLenum mode)
{
    if (!shadow.shade_model.keep(mode))
        glShadeModel(mode);
}

// ---- primitive mode ----

void set_primitive_type(GLenum mode)
{
    // Nothing is sent to GL; the draw operations pick the mode up through get_primitive_type.
    primitive_type = mode;
}
void set_wireframe(bool on)
{
    // Switching off always gives GL_TRIANGLES, not the mode that was set before wireframe.
    primitive_type = on ? GL_LINES : GL_TRIANGLES;
}
GLenum get_primitive_type()
{
    return primitive_type;
}

// ---- stencil ----

void set_stencil_fail_op(GLenum op)
{
    // Each single setter sends the full triple with the other two as last set; set_stencil_op
    // changes all three with one GL call at most.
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
    // Takes effect only with the next set_stencil_func, so the reference has to be set first. With
    // reference 1 and GL_EQUAL sent, changing the reference to 2 leaves GL at 1 until
    // set_stencil_func(GL_EQUAL) is called again; the pair then differs and is sent.
    stencil_reference = value;
}

void set_stencil_func(GLenum func)
{
    if (!shadow.stencil_func.keep({func, stencil_reference}))
        glStencilFunc(func, stencil_reference, 0xFFFFFFFFu);
}

// ---- client arrays and buffer bindings (for the draw operations) ----

void set_client_array(GLenum array, bool on)
{
    // Everything but the vertex and normal arrays falls into the colour slot. Texture coordinate
    // arrays are switched per unit and must go through set_client_texcoords, or they would
    // overwrite the colour array's state here.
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
    // The client unit, used by the coordinate arrays, is a separate GL setting from the active
    // unit that select_unit changes, so it is remembered separately.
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
    // Any target other than the element array is remembered as the array buffer, so only these two
    // targets may be passed.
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
    ++epoch;
}

// When in doubt the answer is true: for units never set since the last invalidation and for those
// without a shadow. False means the unit was switched off through this layer.
bool texture_unit_maybe_enabled(int u)
{
    const UnitState *us = unit_state(u);
    return !us || !us->texture_2d.known || us->texture_2d.value;
}

// ---- context ----

const GraphicsInitParameters &get_graphics_init_parameters()
{
    return graphics_context_parameters;
}
