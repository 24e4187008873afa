// The GNU C library's rand() sequence (its default additive generator), computed by the program
// itself, so that a Windows build draws the same random numbers as the Linux build.
#ifndef ORVALIS_MATH_RANDSEQUENCE_H
#define ORVALIS_MATH_RANDSEQUENCE_H

#include <cstdint>

class RandSequence {
public:
    static constexpr std::int32_t MAX = 2147483647;  // glibc's RAND_MAX

    // The sequence rand() gives after srand(seed); 1 is the sequence of an unseeded program.
    explicit RandSequence(std::uint32_t seed = 1);

    // The next number, in [0, MAX].
    std::int32_t next();

private:
    // The last 31 terms of r[n] = r[n-31] + r[n-3] (mod 2^32); pos holds r[n-31].
    std::uint32_t ring[31];
    int pos = 0;
};

#endif
