// The words a part's timeline is written in: a window of part time and the time in seconds.
// Each part opens with one table of named windows; its draw() asks them where it is.
#ifndef DSYS_TIMELINE_H
#define DSYS_TIMELINE_H

namespace dsys {

// Part time in seconds, as the effects' formulas take it.
inline float seconds(unsigned long ms)
{
    return ms / 1000.0f;
}

// The end of a window that lasts until the script ends the part: above every part time.
constexpr unsigned long UNTIL_END = 0xFFFFFFFFul;

// A stretch of part time in ms: from `start` (included) to `end` (excluded).
struct Window {
    unsigned long start;
    unsigned long end;

    constexpr bool contains(unsigned long t) const { return t >= start && t < end; }
    // Both ends excluded: for stretches whose first millisecond still shows the picture before.
    constexpr bool inside(unsigned long t) const { return t > start && t < end; }
    constexpr bool reached(unsigned long t) const { return t >= start; }
    constexpr unsigned long length() const { return end - start; }

    // 0 at `start`, 1 at `end`, in the seconds the formulas use: (t - start) / length in s.
    // Not clamped: a caller outside the window gets the line extended.
    float progress(unsigned long t) const
    {
        return (seconds(t) - seconds(start)) / (seconds(end) - seconds(start));
    }
    // The same fraction taken on whole milliseconds before it becomes a float.
    float fraction(unsigned long t) const { return float(t - start) / float(end - start); }
};

}  // namespace dsys

#endif
