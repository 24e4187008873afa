// The statues' timeline as functions of part time.
#include "part_statues_timeline.h"

#include <cmath>

#include "math/orvmath.h"

namespace part_statues {

Blur blur(unsigned long T)
{
    Blur b;
    for (int w = 0; w < 2; ++w) {
        if (BLUR[w].inside(T)) {
            b.on = true;
            b.interval = w;
            b.u = BLUR[w].fraction(T);
            b.amount = std::sin(b.u * PI);
        }
    }
    return b;
}

bool negative(unsigned long T, bool negative_on)
{
    Blur b = blur(T);
    if (b.on && b.u > 0.5f)
        return b.interval == 0;
    return negative_on;
}

MorphPhase morph_phase(std::uint32_t T, std::uint32_t half_period)
{
    MorphPhase p;
    p.back = T % (2 * half_period) >= half_period;
    p.f = float(T % half_period) / float(half_period);
    return p;
}

}  // namespace part_statues
