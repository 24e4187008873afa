// The furry ball's timeline as functions of part time.
#include "part_hairy_timeline.h"

#include <cmath>

#include "dsys/timeline.h"
#include "showtracks.h"

namespace {

namespace content = showcontent::hairy;
using showtracks::PartClock;
using showtracks::show_track;

}  // namespace

namespace part_hairy {

const Tracks &tracks()
{
    // The initialisers follow the declaration order in Tracks. All members have the same type, so
    // a swapped pair would still compile. The struct holds references, so the tracks must outlive
    // it.
    static const Tracks t{show_track(content::PULSE),          show_track(content::PULSE_DEPTH),
                          show_track(content::PULSE_BASE),     show_track(content::SPEED),
                          show_track(content::GREETINGS),      show_track(content::BLUR),
                          show_track(content::CAMERA_DISTANCE)};
    return t;
}

float usin(float x)
{
    return (std::sin(x) + 1.0f) / 2.0f;
}

float ucos(float x)
{
    return (std::cos(x) + 1.0f) / 2.0f;
}

float displace_amplitude(unsigned long T, unsigned long start)
{
    const float t = dsys::seconds(T);
    const PartClock clock{start, T};
    // The calm swell repeats about every 12.6 s (4 pi), the pulse below about every 0.63 s.
    if (!showtracks::on_at(tracks().pulse, clock))
        return usin(t / 2.0f);
    // Swings between pulse_base and pulse_base + pulse_depth.
    return usin(10.0f * t) * showtracks::value_at(tracks().pulse_depth, clock) +
           showtracks::value_at(tracks().pulse_base, clock);
}

float displace_speed(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().speed, PartClock{start, T});
}

Vector3 displaced(const Vector3 &p, float amplitude, float speed, unsigned long T)
{
    // Speed multiplies the whole time so far, not a step: going from 1 to 2 at T = 10000 moves tau
    // from 10 to 20 at once.
    const float tau = T * speed / 1000.0f;
    // a and b are the angles from the z and y axes, which holds for p on the unit sphere.
    const float a = std::acos(clamp(dot(p, Vector3(0, 0, 1)), -1.0f, 1.0f));
    const float b = std::acos(clamp(dot(p, Vector3(0, 1, 0)), -1.0f, 1.0f));
    // Four terms in [0, 1] plus 1 give r between 1 and 5. At amplitude 1 a vertex therefore moves
    // out to between 1.33 and 2.67 times its rest distance.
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
    // Shell i takes i steps of 0.02, so shell 9 ends at 1.18 and 1.2 is not reached.
    float scale = 1.0f;
    for (int k = 0; k < i; ++k)
        scale += step;
    return scale;
}

bool greetings_shown(unsigned long T, unsigned long start)
{
    return showtracks::on_at(tracks().greetings, PartClock{start, T});
}

float blur_amount(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().blur, PartClock{start, T});
}

float camera_distance(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().camera_distance, PartClock{start, T});
}

}  // namespace part_hairy
