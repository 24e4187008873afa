// GoogleTest assertions that compare math values within a tolerance, showing both on failure.
#ifndef TESTS_SUPPORT_MATHNEAR_H
#define TESTS_SUPPORT_MATHNEAR_H

#include <cmath>

#include <gtest/gtest.h>

#include "math/orvmath.h"

namespace mathnear {

// The tolerance is absolute and applies to each component, not to the length of the difference.
// Near 1000 neighbouring floats are about 6e-5 apart, so the default 1e-5 there demands equality.
inline ::testing::AssertionResult near3(const Vector3 &got, const Vector3 &want, float eps = 1e-5f)
{
    // A NaN makes its comparison false, so it ends in the failure below.
    if (std::fabs(got.x - want.x) <= eps && std::fabs(got.y - want.y) <= eps &&
        std::fabs(got.z - want.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

// Element by element; NaN never counts as near.
template <class M, int N>
::testing::AssertionResult near_matrix(const M &got, const M &want, float eps)
{
    // Stops at the first element out of tolerance, going row by row. The negated <= matters: a
    // plain > would be false for NaN and let it pass. Equal infinities fail too, as their
    // difference is NaN.
    for (int i = 0; i < N; i++)
        for (int j = 0; j < N; j++)
            if (!(std::fabs(got[i][j] - want[i][j]) <= eps))
                return ::testing::AssertionFailure() << "element " << i << "," << j << "\ngot\n"
                                                     << got << "want\n"
                                                     << want;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near3x3(const Matrix3x3 &got, const Matrix3x3 &want,
                                          float eps = 1e-5f)
{
    // The size must be spelled out, as N can't be deduced from the arguments.
    return near_matrix<Matrix3x3, 3>(got, want, eps);
}

inline ::testing::AssertionResult near4x4(const Matrix4x4 &got, const Matrix4x4 &want,
                                          float eps = 1e-5f)
{
    return near_matrix<Matrix4x4, 4>(got, want, eps);
}

}  // namespace mathnear

#endif
