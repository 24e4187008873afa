// The lava ball's timeline as functions of part time.
#include "part_volsph_timeline.h"

#include <cmath>

#include "dsys/timeline.h"

using part_volsph::CREDITS;

namespace {

// ---- timeline, in ms of part time ----
const dsys::Window CREDIT_ROLL{1000, dsys::UNTIL_END};  // the credits slide in one by one
// The credits' heights.
const float CREDIT_Y[CREDITS] = {-0.25f, 0.3f, -0.13f, 0.24f, 0.0f};

}  // namespace

namespace part_volsph {

bool credits_shown(unsigned long T)
{
    return CREDIT_ROLL.reached(T);
}

unsigned long credits_time(unsigned long T)
{
    return T - CREDIT_ROLL.start;
}

float credit_x(int i, unsigned long ms)
{
    const float u = dsys::seconds(ms);
    return 1.3f - u / 1.2f + 2.5f * i;
}

float credit_alpha(int i, unsigned long ms)
{
    const float a = clamp(credit_x(i, ms), 0.0f, 1.0f);
    return Color(0.0f, 0.0f, 0.0f, std::cos(a * PI)).a;
}

void credit_corners(int i, unsigned long ms, Vector2 &corner1, Vector2 &corner2)
{
    const Vector2 offset(credit_x(i, ms) / 10.0f, CREDIT_Y[i]);
    corner1 = Vector2(0.3f, 0.4f) + offset;
    corner2 = Vector2(0.8f, 0.6f) + offset;
}

float shell_step_value()
{
    return (0.5f * 2.5f) / 30.0f;
}

float shell_fade_value()
{
    return 1.0f / 30.0f;
}

float shell_scale(int k)
{
    const float step = shell_step_value();
    float scale = 1.0f;
    for (int i = 0; i < k; ++i)
        scale += step;
    return scale;
}

float shell_level(int k)
{
    const float fade = shell_fade_value();
    float level = 1.0f;
    for (int i = 0; i < k; ++i)
        level -= fade;
    return level;
}

}  // namespace part_volsph
