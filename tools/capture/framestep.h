// Fixed-step frame times of a capture: frame k shows demo time k * 1000 / fps milliseconds.
// Header-only and free of GL, so the arithmetic is checked on its own.
#ifndef CAPTURE_FRAMESTEP_H
#define CAPTURE_FRAMESTEP_H

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace capture {

// Frames per second as num / den ("60", "29.97", "60000/1001"). `text` is what was given, so
// the same rate can be handed on (to ffmpeg) without rounding.
struct FrameRate {
    double num = 60.0;
    double den = 1.0;
    std::string text = "60";

    double fps() const { return num / den; }
};

// Highest rate taken: beyond it consecutive frames would share their millisecond.
constexpr double MAX_FPS = 1000.0;

// The demo's clock counts 32-bit milliseconds: a frame past its last tick would read an earlier
// time, and a rate whose one frame lasts longer would wrap at the second frame.
constexpr double LAST_TICK_MS = 4294967295.0;

// Times are compared with this slack so that 1000 / 3 * 3 still counts as 1000.
constexpr double TIME_SLACK_MS = 1e-6;

namespace detail {

// A finite, positive decimal number filling all of `text`.
inline bool parse_positive(const std::string &text, double &value)
{
    if (text.empty() || !(text[0] == '.' || (text[0] >= '0' && text[0] <= '9')))
        return false;
    for (char c : text) {
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return false;  // no exponents, signs, "inf" or "nan"
    }
    errno = 0;
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value) && value > 0.0;
}

// A positive decimal or a fraction of two positive decimals, whatever its size.
inline bool parse_rate_text(const std::string &text, FrameRate &rate)
{
    FrameRate r;
    r.text = text;
    std::string::size_type slash = text.find('/');
    if (slash == std::string::npos) {
        if (!parse_positive(text, r.num))
            return false;
        r.den = 1.0;
    } else {
        if (!parse_positive(text.substr(0, slash), r.num) ||
            !parse_positive(text.substr(slash + 1), r.den))
            return false;
    }
    rate = r;
    return true;
}

}  // namespace detail

// The length of one frame in ms.
inline double frame_step_ms(const FrameRate &rate)
{
    return 1000.0 * rate.den / rate.num;
}

// Whether the second frame still reads a later tick than the first: one frame lasts at most
// LAST_TICK_MS (the slowest rate taken is 1/4294967).
inline bool frame_step_fits(const FrameRate &rate)
{
    return std::isfinite(frame_step_ms(rate)) && frame_step_ms(rate) <= LAST_TICK_MS;
}

// false for anything but a positive decimal or a fraction of two positive decimals, for a
// rate above MAX_FPS and for one whose frame step does not fit the clock; `rate` is unchanged
// then.
inline bool parse_frame_rate(const std::string &text, FrameRate &rate)
{
    FrameRate r;
    if (!detail::parse_rate_text(text, r))
        return false;
    if (!std::isfinite(r.fps()) || r.fps() > MAX_FPS || !frame_step_fits(r))
        return false;
    rate = r;
    return true;
}

// Exact demo time of frame k in ms. Computed from k each time, never accumulated, so frame
// 100000 is as exact as frame 1.
inline double frame_time_ms(const FrameRate &rate, std::uint64_t k)
{
    return double(k) * 1000.0 * rate.den / rate.num;
}

// The millisecond tick the demo clock reads during frame k: the whole milliseconds elapsed,
// as a real millisecond counter would show them at that moment.
inline std::uint32_t frame_tick(const FrameRate &rate, std::uint64_t k)
{
    return std::uint32_t(std::uint64_t(std::floor(frame_time_ms(rate, k) + TIME_SLACK_MS)));
}

// Whether frame k's time is one the demo's clock can read (frames after it are never drawn).
inline bool frame_fits_clock(const FrameRate &rate, std::uint64_t k)
{
    return frame_time_ms(rate, k) <= LAST_TICK_MS + TIME_SLACK_MS;
}

// The first frame whose time is at or after `ms`.
inline std::uint64_t first_frame_at_or_after(const FrameRate &rate, double ms)
{
    if (ms <= 0.0)
        return 0;
    double k = std::ceil(ms * rate.num / (1000.0 * rate.den) - 1e-9);
    std::uint64_t frame = k > 0.0 ? std::uint64_t(k) : 0;
    // The division above can land one frame off either way; settle it on the times themselves.
    while (frame > 0 && frame_time_ms(rate, frame - 1) + TIME_SLACK_MS >= ms)
        --frame;
    while (frame_time_ms(rate, frame) + TIME_SLACK_MS < ms)
        ++frame;
    return frame;
}

// Whether frame k's time lies in [from_ms, to_ms].
inline bool frame_in_range(const FrameRate &rate, std::uint64_t k, double from_ms, double to_ms)
{
    double t = frame_time_ms(rate, k);
    return t + TIME_SLACK_MS >= from_ms && t <= to_ms + TIME_SLACK_MS;
}

}  // namespace capture

#endif
