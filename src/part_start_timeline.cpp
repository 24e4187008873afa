// The opening's timeline as functions of part time.
#include "part_start_timeline.h"

#include <cmath>

namespace {

// The floor wave: phase speed in ms per radian, phase per unit of x and y, height.
const float WAVE_MS = 500.0f;
const float WAVE_LENGTH = 10.0f;
const float WAVE_HEIGHT = 4.0f;

}  // namespace

namespace part_start {

bool centre_fading(unsigned long T)
{
    return CENTRE_FADE.contains(T);
}

float centre_alpha(unsigned long T)
{
    return CENTRE_ALPHA_RAMP.progress(T);
}

bool renders_to_texture(unsigned long T)
{
    return first_blur(T) || second_blur(T);
}

bool first_blur(unsigned long T)
{
    return FIRST_BLUR.contains(T);
}

float first_blur_amount(unsigned long T)
{
    const float u = FIRST_BLUR.progress(T);
    return 2.0f * std::sin(PI * u);
}

bool second_blur(unsigned long T)
{
    return SECOND_BLUR.contains(T);
}

float second_blur_amount(unsigned long T)
{
    const float u = SECOND_BLUR.progress(T);
    return 2.0f * u;
}

bool orbiter_shown(int i, unsigned long T)
{
    return i >= 0 && i < 3 && ORBITERS[i].reached(T);
}

Vector3 floor_wave(const Vector3 &rest, unsigned long T)
{
    const float w = T / WAVE_MS;
    const float h = std::cos(rest.x / WAVE_LENGTH + w) + std::sin(rest.y / WAVE_LENGTH + w);
    return Vector3(rest.x, rest.y, rest.z + WAVE_HEIGHT * h);
}

}  // namespace part_start
