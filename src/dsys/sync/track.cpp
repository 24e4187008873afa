// Keyed tracks and their interpolation.
#include "dsys/sync/track.h"

#include <algorithm>

namespace dsys {
namespace sync {

namespace {

// Keeps each track's keys sorted by row with one key a row, and reads a value between them.
// set_key(), delete_key() and value() find their place by binary search, which works only while
// every change to keys_ keeps that order.
bool row_before(const Key &k, std::uint32_t row)
{
    return k.row < row;
}

}  // namespace

Track::Track(std::string name, std::vector<Key> keys) : name_(std::move(name))
{
    set_keys(std::move(keys));
}

void Track::set_key(const Key &key)
{
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key.row, row_before);
    if (at != keys_.end() && at->row == key.row)
        *at = key;
    else
        keys_.insert(at, key);
}

void Track::delete_key(std::uint32_t row)
{
    auto at = std::lower_bound(keys_.begin(), keys_.end(), row, row_before);
    if (at != keys_.end() && at->row == row)
        keys_.erase(at);
}

void Track::set_keys(std::vector<Key> keys)
{
    // Stable, so that of keys on one row the one given last comes last.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key &a, const Key &b) { return a.row < b.row; });
    keys_.clear();
    for (const Key &k : keys) {
        if (!keys_.empty() && keys_.back().row == k.row)
            keys_.back() = k;
        else
            keys_.push_back(k);
    }
}

double Track::value(double row) const
{
    if (keys_.empty())
        return 0.0;
    if (row <= double(keys_.front().row))
        return keys_.front().value;
    if (row >= double(keys_.back().row))
        return keys_.back().value;
    // The last key at or before `row`: keys_ has one after it.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), row,
                                 [](double r, const Key &k) { return r < double(k.row); });
    // With the rows at and beyond both ends returned above, `next` is a key with another before
    // it, and their distinct rows keep the division below from being by zero.
    const Key &k0 = *(next - 1);
    const Key &k1 = *next;
    // From row 16, value 0, to row 32, value 8, row 20 gives t = 0.25: linear reads 2, SMOOTH
    // 0.15625 * 8 = 1.25, RAMP 0.0625 * 8 = 0.5.
    double t = (row - double(k0.row)) / (double(k1.row) - double(k0.row));
    switch (k0.interpolation) {
    case STEP:
        return k0.value;
    case SMOOTH:
        t = t * t * (3.0 - 2.0 * t);
        break;
    case RAMP:
        t = t * t;
        break;
    default:
        break;
    }
    return double(k0.value) + (double(k1.value) - double(k0.value)) * t;
}

}  // namespace sync
}  // namespace dsys
