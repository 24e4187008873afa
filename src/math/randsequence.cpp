// The GNU C library's rand() sequence: an additive lagged Fibonacci generator over 31 words.
#include "math/randsequence.h"

RandSequence::RandSequence(std::uint32_t seed)
{
    // 34 seed terms by the minimal standard generator (16807 x mod 2^31 - 1), the first 310
    // terms of the recurrence thrown away: the first number is term 344, halved.
    std::uint32_t r[344];
    r[0] = seed == 0 ? 1 : seed;
    for (int i = 1; i < 31; ++i) {
        std::int64_t word = static_cast<std::int32_t>(r[i - 1]);
        std::int64_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        r[i] = static_cast<std::uint32_t>(word);
    }
    for (int i = 31; i < 34; ++i)
        r[i] = r[i - 31];
    for (int i = 34; i < 344; ++i)
        r[i] = r[i - 31] + r[i - 3];
    for (int n = 344 - 31; n < 344; ++n)
        ring[n % 31] = r[n];
    pos = 344 % 31;
}

std::int32_t RandSequence::next()
{
    std::uint32_t value = ring[pos] + ring[(pos + 28) % 31];
    ring[pos] = value;
    pos = (pos + 1) % 31;
    return static_cast<std::int32_t>(value >> 1);
}
