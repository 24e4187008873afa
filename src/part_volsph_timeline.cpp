// The lava ball's timeline as functions of part time.
#include "part_volsph_timeline.h"

#include <cmath>

#include "dsys/timeline.h"
#include "showtracks.h"

using part_volsph::CREDITS;

namespace {

namespace content = showcontent::volsph;
using showtracks::PartClock;
using showtracks::show_track;

// The credits' heights.
const float CREDIT_Y[CREDITS] = {-0.25f, 0.3f, -0.13f, 0.24f, 0.0f};

}  // namespace

namespace part_volsph {

// The braces fill Tracks in the order its references are declared, and all five have the same
// type, so a swapped pair would still compile and quietly drive the wrong value.
const Tracks &tracks()
{
    static const Tracks t{show_track(content::CREDITS_ROLL), show_track(content::CREDIT_PACE),
                          show_track(content::CREDIT_GAP), show_track(content::CAMERA_DISTANCE),
                          show_track(content::SPIN)};
    return t;
}

bool credits_shown(unsigned long T, unsigned long start)
{
    return showtracks::on_at(tracks().credits, PartClock{start, T});
}

// From the key that turned the credits on.
unsigned long credits_time(unsigned long T, unsigned long start)
{
    return showtracks::stretch_at(tracks().credits, PartClock{start, T}).since(T);
}

Slide slide_at(unsigned long T, unsigned long start)
{
    const PartClock clock{start, T};
    return {showtracks::value_at(tracks().credit_pace, clock),
            showtracks::value_at(tracks().credit_gap, clock)};
}

float camera_distance(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().camera_distance, PartClock{start, T});
}

float spin(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().spin, PartClock{start, T});
}

float credit_x(int i, unsigned long ms, const Slide &slide)
{
    const float u = dsys::seconds(ms);
    // With a pace of 2 and a gap of 0.5, credit 1 at 3000 ms stands at 1.3 - 1.5 + 0.5 = 0.3; x
    // falls as time passes, and a higher i trails behind.
    return 1.3f - u / slide.pace + slide.gap * i;
}

float credit_alpha(int i, unsigned long ms, const Slide &slide)
{
    const float a = clamp(credit_x(i, ms, slide), 0.0f, 1.0f);
    // The cosine runs from 1 at x 0 to -1 at x 1, and Color brings the negative half to 0: a
    // credit is invisible down to x 0.5, about 0.71 at x 0.25, and stays opaque from x 0 on.
    return Color(0.0f, 0.0f, 0.0f, std::cos(a * PI)).a;
}

void credit_corners(int i, unsigned long ms, Vector2 &corner1, Vector2 &corner2, const Slide &slide)
{
    // Only a tenth of the slide reaches the corners, so x 1.3 moves them by 0.13. Here i indexes
    // CREDIT_Y and must stay below CREDITS.
    const Vector2 offset(credit_x(i, ms, slide) / 10.0f, CREDIT_Y[i]);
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
    // Added step by step rather than multiplied, to round as the pass's own running sum does.
    // Shell 0 keeps scale 1, shell 29 reaches about 2.21.
    for (int i = 0; i < k; ++i)
        scale += step;
    return scale;
}

float shell_level(int k)
{
    const float fade = shell_fade_value();
    float level = 1.0f;
    // Shell 29 ends at about 1/30, so the last shell of a pass still glows a little.
    for (int i = 0; i < k; ++i)
        level -= fade;
    return level;
}

}  // namespace part_volsph
