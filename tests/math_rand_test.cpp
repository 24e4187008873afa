// The program's own copy of the C library's rand() sequence, which the Windows build draws from.
#include <gtest/gtest.h>

#include <cstdlib>

#include "math/randsequence.h"

TEST(RandSequence, IsTheCLibrarySequenceForEverySeed)
{
    ASSERT_EQ(RAND_MAX, RandSequence::MAX);
    // 1: an unseeded program's sequence; 0 is taken as 1, as srand(0) is.
    for (unsigned seed : {1u, 0u, 2u, 12345u, 2147483647u, 4294967295u}) {
        std::srand(seed);
        RandSequence sequence(seed);
        for (int i = 0; i < 20000; ++i) {
            int expected = std::rand();
            int got = sequence.next();
            if (got != expected) {
                ADD_FAILURE() << "seed " << seed << ", number " << i << ": " << got
                              << " instead of " << expected;
                break;
            }
        }
    }
}
