// Lights: transform nodes that set up one fixed-function OpenGL light each.
#ifndef ORVALIS_LIGHT_H
#define ORVALIS_LIGHT_H

#include <cstdint>
#include <string>

#include "math/orvmath.h"
#include "orvalis/xformnode.h"

// Colour selectors, combinable where a set of colours is meant.
enum { LIGHTCOL_AMBIENT = 1, LIGHTCOL_DIFFUSE = 2, LIGHTCOL_SPECULAR = 4 };

class Light : public XFormNode {
public:
    Light();
    virtual ~Light();

    virtual void set_color(const Color &ambient, const Color &diffuse, const Color &specular);
    virtual void set_color(const Color &color, uint16_t which);  // bit set of LIGHTCOL_*
    virtual Color get_color(uint16_t which) const;  // ambient for 1, specular for 4, else diffuse
    virtual void set_intensity(float value);  // stored only; not sent to OpenGL
    virtual float get_intensity() const;
    virtual void set_attenuation(float constant, float linear, float quadratic);
    virtual float get_attenuation(int which) const;  // 0 constant, 1 linear, 2 quadratic
    virtual Vector3 get_attenuation() const;
    // Sets up GL_LIGHT0 + n from this light at `time`, through the current view matrix.
    virtual void set_gl_light(int n, uint32_t time) = 0;

    Color ambient_light;
    Color diffuse_light;
    Color specular_light;
    float intensity;
    float attenuation[3];  // constant, linear, quadratic
    std::string name;
};

// A positional light at its node's position.
class PointLight : public Light {
public:
    PointLight(const Vector3 &position = Vector3(0, 0, 0), const Color &color = Color(1.0f));
    ~PointLight() override;

    void set_gl_light(int n, uint32_t time) override;
};

#endif
