// The furry ball's timeline as functions of part time.
#include "part_hairy_timeline.h"

#include <cmath>

#include "dsys/timeline.h"

namespace {

// ---- timeline, in ms of part time ----
using dsys::Window;
const Window PULSING{3000, dsys::UNTIL_END};  // a calm swell before, fast pulsing from here on
const Window GREETINGS{5000, dsys::UNTIL_END};  // the greetings text is added

}  // namespace

namespace part_hairy {

float usin(float x)
{
    return (std::sin(x) + 1.0f) / 2.0f;
}

float ucos(float x)
{
    return (std::cos(x) + 1.0f) / 2.0f;
}

float displace_amplitude(unsigned long T)
{
    const float t = dsys::seconds(T);
    if (!PULSING.reached(T))
        return usin(t / 2.0f);
    return usin(10.0f * t) * 0.5f + 0.8f;
}

float displace_speed(unsigned long T)
{
    return PULSING.reached(T) ? 14.0f : 1.0f;
}

Vector3 displaced(const Vector3 &p, float amplitude, float speed, unsigned long T)
{
    const float tau = T * speed / 1000.0f;
    const float a = std::acos(clamp(dot(p, Vector3(0, 0, 1)), -1.0f, 1.0f));
    const float b = std::acos(clamp(dot(p, Vector3(0, 1, 0)), -1.0f, 1.0f));
    float r = (usin(tau * a) + ucos(4.0f * b)) + (ucos(tau * b) + usin(3.0f * a) + 1.0f);
    r = r * amplitude;
    return p + (p * r) / 3.0f;
}

float shell_alpha(int i)
{
    return 1.0f - i / 10.0f;
}

float shell_scale(int i)
{
    // Accumulated step by step, as the shells are drawn.
    const float step = (1.2f - 1.0f) / 10.0f;
    float scale = 1.0f;
    for (int k = 0; k < i; ++k)
        scale += step;
    return scale;
}

bool greetings_shown(unsigned long T)
{
    return GREETINGS.reached(T);
}

}  // namespace part_hairy
