// The statues' timeline as functions of part time.
#include "part_statues_timeline.h"

#include <cmath>

#include "math/orvmath.h"
#include "showcontent.h"
#include "showtracks.h"
#include "trackwindow.h"

namespace part_statues {

namespace content = showcontent::statues;

Tracks::Tracks()
    : blur(&showtracks::show_track(content::BLUR)),
      blur_amount(&showtracks::show_track(content::BLUR_AMOUNT)),
      negative(&showtracks::show_track(content::NEGATIVE)),
      ambient(&showtracks::show_track(content::AMBIENT)),
      morph_scale(&showtracks::show_track(content::MORPH_SCALE)),
      flight(&showtracks::show_track(content::FLIGHT))
{
}

Blur blur(const Tracks &tracks, unsigned long start, unsigned long T)
{
    Blur b;
    dsys::Window swell;
    // On a swell's edges or outside it b keeps its defaults, so the caller gets on = false and an
    // amount of 0.
    if (trackwindow::window_at(*tracks.blur, start, T, swell) && swell.inside(T)) {
        b.on = true;
        b.negative_after = trackwindow::value_at(*tracks.negative, start, T) != 0.0f;
        b.u = swell.fraction(T);
        b.amount = trackwindow::value_at(*tracks.blur_amount, start, T) * std::sin(b.u * PI);
    }
    return b;
}

bool negative(const Tracks &tracks, unsigned long start, unsigned long T, bool negative_on)
{
    Blur b = blur(tracks, start, T);
    // Strict, so at exactly u = 0.5 the old value still holds; PartStatues::catch_up() tests the
    // same condition and must stay in step with it.
    if (b.on && b.u > 0.5f)
        return b.negative_after;
    return negative_on;
}

MorphPhase morph_phase(std::uint32_t T, std::uint32_t half_period)
{
    MorphPhase p;
    // With a half_period of 2000, T = 2500 gives back = true and f = 0.25. At T = 2000 f drops to
    // 0 just as the shapes swap roles, so the blend carries on from the second knot without a
    // jump.
    p.back = T % (2 * half_period) >= half_period;
    p.f = float(T % half_period) / float(half_period);
    return p;
}

}  // namespace part_statues
