// Lights: colour and attenuation bookkeeping, and the set-up of one OpenGL point light.
#include "orvalis/light.h"

#include <GL/gl.h>

#include "orvalis/glext.h"
#include "orvalis/renderstate.h"

// Keeps a light's colours, intensity and attenuation as plain values and, for a point light, hands
// them to OpenGL together with the node's position. The setters only store; nothing reaches OpenGL
// until set_gl_light runs, so a change shows after the next such call. The starting attenuation of
// 1, 0, 0 means no fall-off with distance.
Light::Light()
    : ambient_light(0.0f, 0.0f, 0.0f, 1.0f),
      diffuse_light(1.0f, 1.0f, 1.0f, 1.0f),
      specular_light(1.0f, 1.0f, 1.0f, 1.0f),
      intensity(1.0f),
      attenuation{1.0f, 0.0f, 0.0f}
{
}

Light::~Light() = default;

void Light::set_color(const Color &ambient, const Color &diffuse, const Color &specular)
{
    ambient_light = ambient;
    diffuse_light = diffuse;
    specular_light = specular;
}

// Colours whose bit is not set keep their value: `which` = 5 changes ambient and specular and
// leaves diffuse alone.
void Light::set_color(const Color &color, uint16_t which)
{
    if (which & LIGHTCOL_AMBIENT)
        ambient_light = color;
    if (which & LIGHTCOL_DIFFUSE)
        diffuse_light = color;
    if (which & LIGHTCOL_SPECULAR)
        specular_light = color;
}

Color Light::get_color(uint16_t which) const
{
    if (which == LIGHTCOL_AMBIENT)
        return ambient_light;
    if (which == LIGHTCOL_SPECULAR)
        return specular_light;
    return diffuse_light;
}

void Light::set_intensity(float value)
{
    intensity = value;
}

float Light::get_intensity() const
{
    return intensity;
}

void Light::set_attenuation(float constant, float linear, float quadratic)
{
    attenuation[0] = constant;
    attenuation[1] = linear;
    attenuation[2] = quadratic;
}

float Light::get_attenuation(int which) const
{
    return which >= 0 && which < 3 ? attenuation[which] : 0.0f;
}

Vector3 Light::get_attenuation() const
{
    return Vector3(attenuation[0], attenuation[1], attenuation[2]);
}

// The ambient colour stays at the base class's black, so the light adds nothing where it does not
// shine directly.
PointLight::PointLight(const Vector3 &position, const Color &color)
{
    set_position(position, XFORM_LOCAL_PRS);
    specular_light = color;
    diffuse_light = color;
}

PointLight::~PointLight() = default;

void PointLight::set_gl_light(int n, uint32_t time)
{
    // XFORM_LOCAL_PRS selects the stored local position; any other value is a time for get_prs to
    // evaluate.
    const Vector3 p = time == XFORM_LOCAL_PRS ? local_prs.position : get_prs(time).position;

    // OpenGL stores the position in eye space: the view must already be the frame's.
    Matrix4x4 at;
    at.set_translation(p);
    set_light_source(n, get_matrix(XFORM_VIEW, 0) * at, ambient_light, diffuse_light,
                     specular_light, attenuation);
    set_light_enabled(n, true);
}
