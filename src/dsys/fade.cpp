// The screen fade's darkness over time and its one black overlay.
#include "dsys/fade.h"

#include "dsys/rendertarget.h"
#include "math/orvmath.h"

namespace dsys {

namespace {

// Written only by set_fade.
ScreenFade fade;

float unit(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

float ScreenFade::darkness(unsigned long now) const
{
    // Testing the end first lets a duration of 0 jump straight to the target and never reach the
    // division. A fade from 0 to 1 starting at 1000 and lasting 2000 gives 0.25 at 1500.
    if (now >= start + duration)
        return unit(to);
    if (now <= start)
        return unit(from);
    const float f = float(now - start) / float(duration);
    return unit(from + (to - from) * f);
}

void set_fade(unsigned long now, unsigned long duration, float to)
{
    // Read before the fields change, so a fade that interrupts another goes on from the darkness
    // on screen without a jump.
    const float current = fade.darkness(now);
    fade.start = now;
    fade.duration = duration;
    fade.from = current;
    fade.to = unit(to);
}

const ScreenFade &get_fade()
{
    return fade;
}

void draw_fade(unsigned long now)
{
    const float d = fade.darkness(now);
    if (d <= 0.0f)
        return;
    overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, d), true);
}

}  // namespace dsys
