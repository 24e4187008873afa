// The random number: the standard library's generator, which the caller may seed.
#include "math/mathutil.h"

#include <cstdlib>

#include "math/randsequence.h"

float frand()
{
#ifdef _WIN32
    // Windows' rand() is another generator with a maximum of 32767: the show's random pictures
    // (the finale's particle paths) would differ from the Linux build's.
    static RandSequence sequence;
    return static_cast<float>(sequence.next()) / static_cast<float>(RandSequence::MAX);
#else
    // Dividing by the generator's own maximum keeps both ends of [0, 1] reachable.
    return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
#endif
}
