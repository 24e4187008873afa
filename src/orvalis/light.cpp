// Lights: colour and attenuation bookkeeping, and the set-up of one OpenGL point light.
#include "orvalis/light.h"

#include <GL/gl.h>

#include "orvalis/glext.h"
#include "orvalis/renderstate.h"

Light::Light()
    : ambient_light(0.0f, 0.0f, 0.0f, 1.0f), diffuse_light(1.0f, 1.0f, 1.0f, 1.0f),
      specular_light(1.0f, 1.0f, 1.0f, 1.0f), intensity(1.0f), attenuation{1.0f, 0.0f, 0.0f}
{
}

Light::~Light() = default;

void Light::set_color(const Color &ambient, const Color &diffuse, const Color &specular)
{
    ambient_light = ambient;
    diffuse_light = diffuse;
    specular_light = specular;
}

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

PointLight::PointLight(const Vector3 &position, const Color &color)
{
    set_position(position, XFORM_LOCAL_PRS);
    specular_light = color;
    diffuse_light = color;
}

PointLight::~PointLight() = default;

void PointLight::set_gl_light(int n, uint32_t time)
{
    const Vector3 p = time == XFORM_LOCAL_PRS ? local_prs.position : get_prs(time).position;
    const GLenum light = GL_LIGHT0 + n;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
        // OpenGL stores the position in eye space: the view must already be the frame's.
        Matrix4x4 at;
        at.set_translation(p);
        load_matrix(get_matrix(XFORM_VIEW, 0) * at);
        const GLfloat origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glLightfv(light, GL_POSITION, origin);
        glLightfv(light, GL_AMBIENT, &ambient_light.r);
        glLightfv(light, GL_DIFFUSE, &diffuse_light.r);
        glLightfv(light, GL_SPECULAR, &specular_light.r);
        glLightf(light, GL_CONSTANT_ATTENUATION, attenuation[0]);
        glLightf(light, GL_LINEAR_ATTENUATION, attenuation[1]);
        glLightf(light, GL_QUADRATIC_ATTENUATION, attenuation[2]);
        glEnable(light);
    glPopMatrix();
}
