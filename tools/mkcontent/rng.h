// Deterministic random numbers and integer hashes: the same sequence on every run and machine.
#ifndef MKCONTENT_RNG_H
#define MKCONTENT_RNG_H

#include <cstdint>

// Mixes integers into repeatable pseudo-random bits. hash3 chains hash_u32 over coordinates and a
// seed, which suits values looked up by position, while Rng draws a sequence whose results depend
// on the order of calls. Both can become floats through hash_unit.
inline uint32_t hash_u32(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

inline uint32_t hash3(int x, int y, int z, uint32_t seed)
{
    uint32_t h = hash_u32(static_cast<uint32_t>(x) * 0x8da6b343U ^ seed);
    h = hash_u32(h ^ static_cast<uint32_t>(y) * 0xd8163841U);
    return hash_u32(h ^ static_cast<uint32_t>(z) * 0xcb1ab31fU);
}

inline float hash_unit(uint32_t h)
{
    // 24 bits fit a float exactly, so the largest result is 16777215/16777216 and never rounds to
    // 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}  // [0, 1)

// splitmix-style generator; seeds pick independent streams.
class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL) {}
    uint32_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    float unit() { return hash_unit(next()); }  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    // n must be above 0, as it is the divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint64_t state;
};

#endif
