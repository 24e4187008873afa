// The finale's timeline as functions of part time.
#include "part_pic_timeline.h"

#include <cmath>
#include <cstdint>

namespace part_pic {

bool fading_in(unsigned long T)
{
    return FADE_IN.contains(T);
}

float fade_alpha(unsigned long T)
{
    return 1.0f - FADE_IN.progress(T);
}

bool blur_sweep(unsigned long T)
{
    return BLUR_SWEEP.contains(T);
}

float blur_amount(unsigned long T)
{
    const float d = BLUR_SWEEP.progress(T);
    return 2.0f * std::sin(PI * d);
}

Vector2 blur_center(unsigned long T)
{
    const float d = BLUR_SWEEP.progress(T);
    return Vector2(d / 2.0f + 0.25f, 0.5f);
}

bool rippling(unsigned long T)
{
    return RIPPLE.reached(T);
}

float ripple_height(const Vector3 &rest, unsigned long T)
{
    const float d2 = rest.x * rest.x + rest.y * rest.y + rest.z * rest.z;
    return 2.5f * std::sin(d2 / 20.0f - 3.0f * dsys::seconds(T));
}

bool fading_out(unsigned long T)
{
    return FADE_OUT.contains(T);
}

float plane_alpha(unsigned long T)
{
    return 1.0f - FADE_OUT.progress(T);
}

bool camera_held(unsigned long T)
{
    return CAMERA_HELD.reached(T);
}

bool title_shown(unsigned long T)
{
    return TITLE_RISE.reached(T);
}

float title_alpha(unsigned long T)
{
    if (T >= TITLE_RISE.end)
        return 1.0f;
    return BEFORE_TITLE_RISE.progress(T) - 1.0f;
}

void title_corners(unsigned long T, Vector2 &corner1, Vector2 &corner2)
{
    float s = 0.0f;
    if (TITLE_SHRINK.contains(T))
        s = TITLE_SHRINK.progress(T) / 2.0f;
    corner1 = Vector2(0.0f, 0.35f) + Vector2(s, 0.35f * s);
    corner2 = Vector2(1.0f, 0.7f) - Vector2(s, 0.35f * s);
}

float particle_param(unsigned long T, int q, float delay)
{
    // Before the flight the difference wraps to a huge value: the particles wait at their
    // path's end.
    const uint32_t V = static_cast<uint32_t>(T) - static_cast<uint32_t>(PARTICLE_FLIGHT.start);
    const float p = V / float(PARTICLE_FLIGHT.length());
    return clamp(p - q * delay, 0.0f, 1.0f);
}

}  // namespace part_pic
