// Render-state layer: lighting (the switch, the ambient light, the eight GL lights) and the
// front material's colours.
#include <cstring>

#include "orvalis/glext.h"
#include "orvalis/renderstate.h"
#include "orvalis/rendershadow.h"

using namespace render_shadow;

// Passes lighting and front-material state to GL by way of the copy in `shadow`. Light positions,
// colours, attenuation and shininess each go through `keep` first, and GL is called only where
// that returns false, so changing one colour of a light resends neither its position nor its other
// colours.
void set_lighting(bool on)
{
    set_capability(shadow.lighting, GL_LIGHTING, on);
}

void set_ambient_light(const Color &color)
{
    const Vec4 c = vec4(color);
    if (!shadow.ambient.keep(c))
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c.v);
}

void set_light_enabled(int n, bool on)
{
    // Light n is GL_LIGHT0 + n; an n outside 0 to LIGHTS - 1 is ignored.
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
        // The push and pop need modelview mode, and they give the caller's matrix back afterwards.
        set_matrix_mode(GL_MODELVIEW);
        glPushMatrix();
        // GL keeps the position in eye space, transformed by the modelview of the call.
        load_matrix(placement);
        // w = 1 makes this a point light at the placement's origin; with w = 0 it would be
        // directional and GL would ignore the attenuation.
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
    // Order is constant, linear, quadratic: {1, 0, 0.25} at distance 2 gives 1 / (1 + 0 + 0.25 *
    // 4) = 1/2.
    for (int i = 0; i < 3; ++i)
        if (!ls.attenuation[i].keep(attenuation[i]))
            glLightf(light, attenuation_names[i], attenuation[i]);
}

void send_material(const float ambient[4], const float diffuse[4], const float specular[4],
                   const float emission[4], float shininess)
{
    const GLenum names[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
    const float *colors[4] = {ambient, diffuse, specular, emission};
    for (int i = 0; i < 4; ++i) {
        Vec4 c;
        // The size comes from the destination, since `colors[i]` is only a pointer; each array
        // must hold four floats.
        std::memcpy(c.v, colors[i], sizeof c.v);
        if (!shadow.material_colors[i].keep(c))
            glMaterialfv(GL_FRONT, names[i], c.v);
    }
    if (!shadow.shininess.keep(shininess))
        glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}
