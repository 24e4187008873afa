// A part's windows of time on its synced step tracks: a key with a value other than 0 opens a
// window and the next key closes it, on the piece's rows; the part reads the window in its own
// ms, so that its formulas keep their whole-millisecond bounds. A binary search, no allocation.
// No GL, no SDL.
#ifndef BRAKMOOR_TRACKWINDOW_H
#define BRAKMOOR_TRACKWINDOW_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsys/sync/track.h"
#include "dsys/timeline.h"
#include "showcontent.h"

namespace trackwindow {

// The part time (ms) of `row` for a part started at demo time `part_start`: 0 for a row before
// the start, UNTIL_END for one beyond every part time.
inline unsigned long part_ms(std::uint32_t row, unsigned long part_start)
{
    const double ms = double(row) * showcontent::MUSIC_ROW_MS - double(part_start);
    if (ms <= 0.0)
        return 0;
    if (ms >= double(dsys::UNTIL_END))
        return dsys::UNTIL_END;
    return static_cast<unsigned long>(std::llround(ms));
}

// The stretch from key i to the next one (UNTIL_END after the last), in part time.
inline dsys::Window stretch(const dsys::sync::Track &track, std::size_t i, unsigned long part_start)
{
    const std::vector<dsys::sync::Key> &keys = track.keys();
    return {part_ms(keys[i].row, part_start),
            i + 1 < keys.size() ? part_ms(keys[i + 1].row, part_start) : dsys::UNTIL_END};
}

// Whether key i opens a window.
inline bool opens(const dsys::sync::Track &track, std::size_t i)
{
    return track.keys()[i].value != 0.0f;
}

// The row of part time T of a part started at demo time `part_start`.
inline double row_of(unsigned long part_start, unsigned long T)
{
    return double(part_start + T) / showcontent::MUSIC_ROW_MS;
}

// The index of the last key at or before `row`; 0 when the row comes before every key. The
// track has keys.
inline std::size_t key_at(const dsys::sync::Track &track, double row)
{
    const std::vector<dsys::sync::Key> &keys = track.keys();
    const std::size_t i = std::size_t(
        std::upper_bound(keys.begin(), keys.end(), row,
                         [](double r, const dsys::sync::Key &k) { return r < double(k.row); }) -
        keys.begin());
    return i == 0 ? 0 : i - 1;
}

// The window at part time T of a part started at demo time `part_start`: the one T lies in,
// else the one that ended last before T, else the next to come; false when no key near T opens
// one. Callers test the window's own bounds (contains, inside, reached) as before.
inline bool window_at(const dsys::sync::Track &track, unsigned long part_start, unsigned long T,
                      dsys::Window &window)
{
    const std::vector<dsys::sync::Key> &keys = track.keys();
    if (keys.empty())
        return false;
    const double row = row_of(part_start, T);
    const std::size_t i = key_at(track, row);
    const bool before_all = row < double(keys[0].row);
    if (!before_all && opens(track, i)) {
        window = stretch(track, i, part_start);
        return true;
    }
    if (!before_all && i >= 1 && opens(track, i - 1)) {
        window = stretch(track, i - 1, part_start);
        return true;
    }
    const std::size_t next = before_all ? 0 : i + 1;
    if (next < keys.size() && opens(track, next)) {
        window = stretch(track, next, part_start);
        return true;
    }
    return false;
}

// The track's value at part time T of a part started at demo time `part_start`, as a float.
inline float value_at(const dsys::sync::Track &track, unsigned long part_start, unsigned long T)
{
    return float(track.value(row_of(part_start, T)));
}

}  // namespace trackwindow

#endif
