// The finale's timeline as functions of part time.
#include "part_pic_timeline.h"

#include <cmath>
#include <cstdint>

#include "showcontent.h"
#include "showtracks.h"
#include "trackwindow.h"

namespace part_pic {

namespace {

namespace content = showcontent::pic;

// The window of `track` at T when T lies in it.
bool within(const dsys::sync::Track &track, unsigned long start, unsigned long T,
            dsys::Window &window)
{
    // A window from window_at() need not contain T: title_shown() and title_alpha() use it for
    // times past the end. Hence the second test.
    return trackwindow::window_at(track, start, T, window) && window.contains(T);
}

}  // namespace

// Keeps the addresses of what show_track() returns, so those tracks must outlive each Tracks
// object.
Tracks::Tracks()
    : fade_in(&showtracks::show_track(content::FADE_IN)),
      blur_sweep(&showtracks::show_track(content::BLUR_SWEEP)),
      sweep_amount(&showtracks::show_track(content::SWEEP_AMOUNT)),
      ripple(&showtracks::show_track(content::RIPPLE)),
      flight(&showtracks::show_track(content::FLIGHT)),
      camera_hold(&showtracks::show_track(content::CAMERA_HOLD)),
      fade_out(&showtracks::show_track(content::FADE_OUT)),
      title(&showtracks::show_track(content::TITLE_RISE)),
      title_shrink(&showtracks::show_track(content::TITLE_SHRINK)),
      particles(&showtracks::show_track(content::PARTICLE_FLIGHT))
{
}

bool fading_in(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window w;
    return within(*tracks.fade_in, start, T, w);
}

float fade_alpha(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window w;
    // A quarter of the way through, the black overlay's alpha is 0.75. Outside the window it is 0,
    // which leaves the picture uncovered.
    return within(*tracks.fade_in, start, T, w) ? 1.0f - w.progress(T) : 0.0f;
}

bool blur_sweep(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window w;
    return within(*tracks.blur_sweep, start, T, w);
}

float blur_amount(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window w;
    if (!within(*tracks.blur_sweep, start, T, w))
        return 0.0f;
    const float d = w.progress(T);
    // The sine is 0 at both ends of the window and 1 in the middle, so the sweep starts and stops
    // without a jump. At d = 0.25 the amount is about 0.71 of the track's value.
    return trackwindow::value_at(*tracks.sweep_amount, start, T) * std::sin(PI * d);
}

Vector2 blur_center(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window w;
    // The centre travels from x = 0.25 to x = 0.75; outside the window it rests at 0.25.
    const float d = within(*tracks.blur_sweep, start, T, w) ? w.progress(T) : 0.0f;
    return Vector2(d / 2.0f + 0.25f, 0.5f);
}

bool rippling(const Tracks &tracks, unsigned long start, unsigned long T)
{
    // The track is a switch, not a strength: any value but 0 turns the ripple on, and its height
    // comes from ripple_height() alone.
    return trackwindow::value_at(*tracks.ripple, start, T) != 0.0f;
}

float ripple_height(const Vector3 &rest, unsigned long T)
{
    // The squared distance sets the phase, so the rings lie closer together further out. A crest
    // moves outwards, its d2 growing by 60 a second, and heights stay within 2.5 either way.
    const float d2 = rest.x * rest.x + rest.y * rest.y + rest.z * rest.z;
    return 2.5f * std::sin(d2 / 20.0f - 3.0f * dsys::seconds(T));
}

bool flight(const Tracks &tracks, unsigned long start, unsigned long T, dsys::Window &window)
{
    // No test that T is inside, unlike within(): place_camera() hands the window to a controller
    // made with TIME_CLAMP, before and after the flight too.
    return trackwindow::window_at(*tracks.flight, start, T, window);
}

bool fading_out(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window w;
    return within(*tracks.fade_out, start, T, w);
}

float plane_alpha(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window w;
    // Returns 1 after the fade as well. draw_plane() therefore asks only while fading_out() is
    // true, or the plane would jump back to full alpha.
    return within(*tracks.fade_out, start, T, w) ? 1.0f - w.progress(T) : 1.0f;
}

bool camera_held(const Tracks &tracks, unsigned long start, unsigned long T)
{
    // The track's value is itself a part time in ms. In float, whole milliseconds above 16777216
    // would be rounded; double keeps them.
    return double(T) >= double(trackwindow::value_at(*tracks.camera_hold, start, T));
}

bool title_shown(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window rise;
    // reached() rather than contains(), so the title stays up once its rise is over.
    return trackwindow::window_at(*tracks.title, start, T, rise) && rise.reached(T);
}

float title_alpha(const Tracks &tracks, unsigned long start, unsigned long T)
{
    dsys::Window rise;
    if (!trackwindow::window_at(*tracks.title, start, T, rise) || T >= rise.end)
        return 1.0f;
    // The progress over the stretch as long as the rise just before it, less one.
    if (rise.start < rise.length())
        return rise.progress(T);
    // With a rise of 8000 to 10000 this is 6000 to 8000, and at T = 9000 its progress of 1.5 gives
    // alpha 0.5. The check above keeps the start from falling below zero.
    const dsys::Window before{rise.start - rise.length(), rise.start};
    return before.progress(T) - 1.0f;
}

void title_corners(const Tracks &tracks, unsigned long start, unsigned long T, Vector2 &corner1,
                   Vector2 &corner2)
{
    // s runs from 0 to 0.5. At 0.5 both corners meet at (0.5, 0.525), so the band closes to a
    // point; outside the window s = 0 gives the full band.
    float s = 0.0f;
    dsys::Window shrink;
    if (within(*tracks.title_shrink, start, T, shrink))
        s = shrink.progress(T) / 2.0f;
    corner1 = Vector2(0.0f, 0.35f) + Vector2(s, 0.35f * s);
    corner2 = Vector2(1.0f, 0.7f) - Vector2(s, 0.35f * s);
}

float particle_param(const Tracks &tracks, unsigned long start, unsigned long T, int q, float delay)
{
    dsys::Window flight;
    // A zero length has to be caught here, as it is the divisor below.
    if (!trackwindow::window_at(*tracks.particles, start, T, flight) || flight.length() == 0)
        return 1.0f;
    // Before the flight the difference wraps to a huge value: the particles wait at their
    // path's end.
    const uint32_t V = static_cast<uint32_t>(T) - static_cast<uint32_t>(flight.start);
    const float p = V / float(flight.length());
    // p is not capped before the subtraction, so late particles can finish after the window. With
    // delay 0.05, particle 9 lags by 0.45 and arrives at p = 1.45.
    return clamp(p - q * delay, 0.0f, 1.0f);
}

}  // namespace part_pic
