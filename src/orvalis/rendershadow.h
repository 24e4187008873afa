// The render-state layer's record of what it last sent to OpenGL, shared by the layer's own files
// (renderstate.cpp, rendertexunits.cpp, renderlighting.cpp, rendermatrices.cpp) and by no one else.
#ifndef ORVALIS_RENDERSHADOW_H
#define ORVALIS_RENDERSHADOW_H

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <utility>

#include "math/orvmath.h"

namespace render_shadow {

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

inline Vec4 vec4(const Color &c)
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
// sends nothing.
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

// Written only by the render-state layer's files; invalidate_render_state() forgets it all, for
// code that drove GL directly.
extern Shadow shadow;
// Changes with every invalidate_render_state() and forget_buffer().
extern unsigned epoch;

// Makes unit u the active texture unit.
void select_unit(int u);
// The remembered state of unit u; none beyond the shadowed units, whose calls go straight to GL.
UnitState *unit_state(int u);
void set_capability(Sent<bool> &sent, GLenum cap, bool on);

}  // namespace render_shadow

#endif
