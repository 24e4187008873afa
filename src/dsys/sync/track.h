// A synced value: a named track of keys on the music's row grid, read at any fractional row with
// the sync tracker's four interpolations. No GL, no SDL.
#ifndef DSYS_SYNC_TRACK_H
#define DSYS_SYNC_TRACK_H

#include <cstdint>
#include <string>
#include <vector>

namespace dsys {
namespace sync {

// How a key leads to the next one; the numbers are the editor's and the track files'.
enum Interpolation : std::uint8_t { STEP = 0, LINEAR = 1, SMOOTH = 2, RAMP = 3 };
constexpr std::uint8_t INTERPOLATION_COUNT = 4;

struct Key {
    std::uint32_t row = 0;
    float value = 0.0f;
    std::uint8_t interpolation = STEP;  // below INTERPOLATION_COUNT

    bool operator==(const Key &o) const
    {
        return row == o.row && value == o.value && interpolation == o.interpolation;
    }
};

class Track {
public:
    Track() = default;
    explicit Track(std::string name, std::vector<Key> keys = {});

    const std::string &name() const { return name_; }
    // Sorted by row, one key a row.
    const std::vector<Key> &keys() const { return keys_; }

    // Puts `key` in row order, in place of a key on the same row.
    void set_key(const Key &key);
    void delete_key(std::uint32_t row);
    // Takes `keys` in any order; of keys on one row the last one given stays.
    void set_keys(std::vector<Key> keys);

    // The value at fractional row `row`: the first key's value before it, the last key's at and
    // after it, 0 with no keys; between keys k0 and k1 by k0's interpolation, with
    // t = (row - r0) / (r1 - r0): step v0, linear v0 + (v1 - v0) t, smooth with t t (3 - 2 t),
    // ramp with t t. A binary search over the keys; allocates nothing.
    double value(double row) const;

private:
    std::string name_;
    std::vector<Key> keys_;
};

}  // namespace sync
}  // namespace dsys

#endif
