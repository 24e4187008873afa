// The opening's timeline as functions of part time.
#include "part_start_timeline.h"

#include <cmath>

#include "showtracks.h"

namespace {

namespace content = showcontent::start;
using showtracks::PartClock;
using showtracks::show_track;

// The floor wave: phase speed in ms per radian, phase per unit of x and y, height.
const float WAVE_MS = 500.0f;
// Rest coordinates are divided by this, so a wave repeats every 2 pi * 10, about 63 units.
const float WAVE_LENGTH = 10.0f;
// Scales the sum of a cosine and a sine, which stays within -2..2, so a vertex moves at most 8
// units from rest.
const float WAVE_HEIGHT = 4.0f;

}  // namespace

namespace part_start {

const Tracks &tracks()
{
    // The order must match the fields of Tracks: they all have the same type, so a swapped pair
    // would still compile.
    static const Tracks t{show_track(content::CENTRE_FADE), show_track(content::CENTRE_ALPHA),
                          show_track(content::FIRST_BLUR),  show_track(content::BLUR_PEAK),
                          show_track(content::SECOND_BLUR), show_track(content::SECOND_BLUR_AMOUNT),
                          show_track(content::ORBITERS)};
    return t;
}

bool centre_fading(unsigned long T, unsigned long start)
{
    return showtracks::on_at(tracks().centre_fade, PartClock{start, T});
}

float centre_alpha(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().centre_alpha, PartClock{start, T});
}

bool renders_to_texture(unsigned long T, unsigned long start)
{
    return first_blur(T, start) || second_blur(T, start);
}

bool first_blur(unsigned long T, unsigned long start)
{
    return showtracks::on_at(tracks().first_blur, PartClock{start, T});
}

float first_blur_amount(unsigned long T, unsigned long start)
{
    const PartClock clock{start, T};
    const float u = showtracks::stretch_at(tracks().first_blur, clock).progress(T);
    // At u = 0.25 the sine gives about 0.71 of the peak, at u = 0.5 all of it; it is near zero at
    // both ends, so the blur comes and goes without a jump.
    return showtracks::value_at(tracks().blur_peak, clock) * std::sin(PI * u);
}

bool second_blur(unsigned long T, unsigned long start)
{
    return showtracks::on_at(tracks().second_blur, PartClock{start, T});
}

float second_blur_amount(unsigned long T, unsigned long start)
{
    return showtracks::value_at(tracks().second_blur_amount, PartClock{start, T});
}

bool orbiter_shown(int i, unsigned long T, unsigned long start)
{
    // The comparison is strict: a track value of 2 shows orbiters 0 and 1 but not 2.
    return i >= 0 && i < 3 &&
           showtracks::value_at(tracks().orbiters, PartClock{start, T}) > float(i);
}

Vector3 floor_wave(const Vector3 &rest, unsigned long T)
{
    const float w = T / WAVE_MS;
    const float h = std::cos(rest.x / WAVE_LENGTH + w) + std::sin(rest.y / WAVE_LENGTH + w);
    // Only z moves, and it is offset from the rest position, so successive frames do not add up.
    return Vector3(rest.x, rest.y, rest.z + WAVE_HEIGHT * h);
}

}  // namespace part_start
