// The random number: the standard library's generator, which the caller may seed.
#include "math/mathutil.h"

#include <cstdlib>

float frand()
{
    // Dividing by the generator's own maximum keeps both ends of [0, 1] reachable.
    return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
}
