// Vectors, colours, constants, frand and the integrator.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "math/orvmath.h"
#include "support/mathnear.h"

// The vertex layout handed to OpenGL depends on these.
static_assert(sizeof(Vector2) == 8, "Vector2 layout");
// Three packed floats without padding, so an array of Vector3 is a tight run of floats. A new
// member or a virtual method would stop the build here.
static_assert(sizeof(Vector3) == 12, "Vector3 layout");
static_assert(sizeof(Vector4) == 16, "Vector4 layout");
static_assert(sizeof(Color) == 16, "Color layout");
// Size alone would not notice swapped members, so the offsets pin the order too.
static_assert(offsetof(Vector3, z) == 8, "Vector3 order");
static_assert(offsetof(Vector4, w) == 12, "Vector4 order");
static_assert(offsetof(Color, g) == 4 && offsetof(Color, a) == 12, "Color order");
// Trivially copyable means the bytes can be copied as a block, for example into a vertex buffer. A
// hand-written copy constructor or destructor would break that.
static_assert(std::is_standard_layout<Vector3>::value && std::is_trivially_copyable<Vector3>::value,
              "Vector3 is a plain value");
static_assert(std::is_standard_layout<Color>::value && std::is_trivially_copyable<Color>::value,
              "Color is a plain value");

namespace {

using mathnear::near3;

::testing::AssertionResult same_color(const Color &got, const Color &want, float eps = 1e-6f)
{
    // Each channel has its own tolerance, because values such as 51 / 255 need not equal 0.2f to
    // the last bit. A NaN channel fails, since a comparison with NaN is false.
    if (std::fabs(got.r - want.r) <= eps && std::fabs(got.g - want.g) <= eps &&
        std::fabs(got.b - want.b) <= eps && std::fabs(got.a - want.a) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

// Goes through operator<< with a fresh stream, so the default formatting applies and no state
// carries over between calls.
template <class T>
std::string text(const T &v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

TEST(Vector, ConversionsAddHomogeneousOnesAndDropW)
{
    EXPECT_EQ(Vector3(Vector2(2, 3)), Vector3(2, 3, 1));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3)), Vector4(1, 2, 3, 1));
    EXPECT_EQ(Vector4(Vector2(1, 2)), Vector4(1, 2, 1, 1));
    // w is dropped, not divided by.
    EXPECT_EQ(Vector3(Vector4(2, 4, 6, 2)), Vector3(2, 4, 6));
}

TEST(Vector, CrossProductIsRightHanded)
{
    // The first three pairs run through the axes in cyclic order, and the fourth swaps a pair to
    // check the sign. The last gives (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    struct Case {
        Vector3 a, b, want;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cross(c.a, c.b), c.want) << c.a << " x " << c.b;
}

TEST(Vector, ReflectionMirrorsAcrossTheNormalLine)
{
    // The part along the normal is kept and the rest is negated: 2 * dot(v, n) * n - v = (0, 2, 0)
    // - (1, 1, 0) = (-1, 1, 0). This is the opposite sign of the usual formula for a ray bouncing
    // off a surface.
    EXPECT_TRUE(near3(Vector3(1, 1, 0).reflection(Vector3(0, 1, 0)), Vector3(-1, 1, 0)));
    // A vector on the normal's line stays as it is, even when it points against the normal.
    EXPECT_TRUE(near3(Vector3(0, -2, 0).reflection(Vector3(0, 1, 0)), Vector3(0, -2, 0)));
    // A vector at right angles to the normal has no part to keep, so it is reversed.
    EXPECT_TRUE(near3(Vector3(3, 0, 0).reflection(Vector3(0, 0, 1)), Vector3(-3, 0, 0)));
    Vector2 r = Vector2(1, 1).reflection(Vector2(0, 1));
    EXPECT_FLOAT_EQ(r.x, -1);
    EXPECT_FLOAT_EQ(r.y, 1);
}

TEST(Vector, DotAndLengths)
{
    EXPECT_FLOAT_EQ(dot(Vector2(1, 2), Vector2(3, -4)), -5);
    EXPECT_FLOAT_EQ(dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32);
    EXPECT_FLOAT_EQ(dot(Vector4(1, 2, 3, 4), Vector4(4, 3, 2, 1)), 20);
    EXPECT_FLOAT_EQ(Vector2(3, 4).length(), 5);
    EXPECT_FLOAT_EQ(Vector3(2, 3, 6).length(), 7);
    EXPECT_FLOAT_EQ(Vector3(2, 3, 6).length_sq(), 49);
    EXPECT_FLOAT_EQ(Vector4(1, 1, 1, 1).length(), 2);
}

TEST(Vector, NormalizeGivesUnitLengthInPlaceAndOnCopies)
{
    Vector3 v(0, 3, 4);
    Vector3 copy = v.normalized();
    EXPECT_EQ(v, Vector3(0, 3, 4));  // normalized() leaves the source alone
    EXPECT_TRUE(near3(copy, Vector3(0, 0.6f, 0.8f)));
    // Comparing addresses shows that normalize() returns the object itself, not a copy, so calls
    // can be chained.
    EXPECT_EQ(&v.normalize(), &v);
    EXPECT_TRUE(near3(v, Vector3(0, 0.6f, 0.8f)));

    Vector2 v2 = Vector2(-5, 0).normalized();
    EXPECT_FLOAT_EQ(v2.x, -1);
    EXPECT_FLOAT_EQ(v2.y, 0);

    // All four components take part, w included.
    Vector4 v4 = Vector4(1, 1, 1, 1).normalized();
    // The length is 2 with w counted, so each component is exactly 0.5 and plain equality works.
    // Without w it would be sqrt(3).
    EXPECT_EQ(v4, Vector4(0.5f, 0.5f, 0.5f, 0.5f));
}

// Dividing zero by a zero length would give NaN, which then spreads through later arithmetic. A
// zero vector has to stay zero instead, both on a copy and in place.
TEST(Vector, NormalizingZeroLengthLeavesZero)
{
    EXPECT_EQ(Vector2().normalized(), Vector2(0, 0));
    EXPECT_EQ(Vector3().normalized(), Vector3(0, 0, 0));
    EXPECT_EQ(Vector4().normalized(), Vector4(0, 0, 0, 0));
    Vector3 v;
    v.normalize();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

TEST(Vector, Arithmetic)
{
    // The operands are chosen so that each result is exact in binary, which lets these checks use
    // equality without a tolerance.
    Vector3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a + b, Vector3(5, 7, 9));
    EXPECT_EQ(b - a, Vector3(3, 3, 3));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(a * 2, Vector3(2, 4, 6));
    EXPECT_EQ(2 * a, Vector3(2, 4, 6));
    EXPECT_EQ(b / 2, Vector3(2, 2.5f, 3));
    Vector3 c = a;
    c += b;
    EXPECT_EQ(c, Vector3(5, 7, 9));
    c /= 2;
    EXPECT_EQ(c, Vector3(2.5f, 3.5f, 4.5f));

    EXPECT_EQ(Vector2(1, 2) + Vector2(3, 4), Vector2(4, 6));
    EXPECT_EQ(Vector2(1, 2) - Vector2(3, 4), Vector2(-2, -2));
    EXPECT_EQ(3 * Vector2(1, 2), Vector2(3, 6));

    Vector4 d(2, 4, 6, 8);
    d /= 2;
    EXPECT_EQ(d, Vector4(1, 2, 3, 4));
}

TEST(Vector, PrintsBracketedComponents)
{
    EXPECT_EQ(text(Vector2(1, -2.5f)), "[1 -2.5]");
    EXPECT_EQ(text(Vector3(1, 2.5f, -3)), "[1 2.5 -3]");
    EXPECT_EQ(text(Vector4(0, 1, 2, 3)), "[0 1 2 3]");
}

TEST(Color, ConstructorsClamp)
{
    // The argument types pick the meaning. One number is a grey level on a 0 to 1 scale with alpha
    // 1, even when it is an integer. Four integers are channels from 0 to 255, so 51 becomes 51 /
    // 255 = 0.2, while a single float among them switches to the 0 to 1 scale. The expected
    // colours use in-range floats, so clamping does not alter them.
    struct Case {
        Color got, want;
        const char *what;
    } cases[] = {
        {Color(-0.5f), Color(0.0f, 0.0f, 0.0f, 1.0f), "grey below 0"},
        {Color(2.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), "grey above 1"},
        {Color(0), Color(0.0f, 0.0f, 0.0f, 1.0f), "Color(0) is opaque black"},
        {Color(1), Color(1.0f, 1.0f, 1.0f, 1.0f), "Color(1) is opaque white"},
        {Color(0.25f), Color(0.25f, 0.25f, 0.25f, 1.0f), "grey"},
        {Color(-1.0f, 0.5f, 3.0f, -2.0f), Color(0.0f, 0.5f, 1.0f, 0.0f), "float channels"},
        {Color(1.0f, 1, 1, 1), Color(1.0f, 1.0f, 1.0f, 1.0f),
         "one float argument selects the float form"},
        {Color(0.5, 0.25, 0.0, 1.0), Color(0.5f, 0.25f, 0.0f, 1.0f), "double arguments"},
        {Color(0, 0, 0, 255), Color(0.0f, 0.0f, 0.0f, 1.0f), "integer opaque black"},
        {Color(255, 51, 0, 102), Color(1.0f, 0.2f, 0.0f, 0.4f), "integer channels are 0..255"},
        {Color(-10, 300, 1000, 255), Color(0.0f, 1.0f, 1.0f, 1.0f),
         "integer channels clamp to 0..255"},
        {Color(1, 1, 1, 1), Color(1 / 255.0f, 1 / 255.0f, 1 / 255.0f, 1 / 255.0f),
         "four integer ones are nearly black"},
        {Color((unsigned char)255, (unsigned char)0, (unsigned char)51, (unsigned char)255),
         Color(1.0f, 0.0f, 0.2f, 1.0f), "byte channels"},
        {Color(), Color(1.0f, 1.0f, 1.0f, 1.0f), "default is opaque white"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(same_color(c.got, c.want)) << c.what;
}

TEST(Color, ArithmeticSaturatesAndScalingKeepsAlpha)
{
    Color grey(0.5f, 0.5f, 0.5f, 1.0f), red(0.75f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(same_color(grey + red, Color(1.0f, 0.5f, 0.5f, 1.0f)));  // alpha saturates too
    // Alpha is subtracted like the other channels: 1 - 1 = 0, so the difference of two opaque
    // colours is fully transparent.
    EXPECT_TRUE(same_color(red - grey, Color(0.25f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(same_color(grey * red, Color(0.375f, 0.0f, 0.0f, 1.0f)));
    // A plain number scales only r, g and b: 0.5 * 4 = 2 is clamped to 1 while alpha stays 0.25.
    // Multiplying by a colour, as above, does include alpha.
    EXPECT_TRUE(same_color(Color(0.5f, 0.5f, 0.5f, 0.25f) * 4, Color(1.0f, 1.0f, 1.0f, 0.25f)));
    EXPECT_TRUE(same_color(Color(0.5f, 0.2f, 0.8f, 0.5f) * -1.0f, Color(0.0f, 0.0f, 0.0f, 0.5f)));

    // The compound operators are compared with the binary ones, whose results were checked against
    // fixed values above.
    Color c = grey;
    c += red;
    EXPECT_TRUE(same_color(c, grey + red));
    c = red;
    c -= grey;
    EXPECT_TRUE(same_color(c, red - grey));
    c = grey;
    c *= red;
    EXPECT_TRUE(same_color(c, grey * red));
    c = Color(0.5f, 0.5f, 0.5f, 0.25f);
    c *= 4.0f;
    EXPECT_TRUE(same_color(c, Color(1.0f, 1.0f, 1.0f, 0.25f)));
}

TEST(Color, Prints)
{
    EXPECT_EQ(text(Color(1.0f, 0.5f, 0.0f, 0.25f)), "[1 0.5 0 0.25]");
}

TEST(Constants, FloatValues)
{
    EXPECT_EQ(PI, static_cast<float>(3.14159265358979323846));
    // Exact equality holds because doubling or halving a float changes only its exponent.
    EXPECT_EQ(TWO_PI, PI + PI);
    EXPECT_EQ(HALF_PI, PI / 2);
    EXPECT_EQ(QUARTER_PI, PI / 4);
    EXPECT_EQ(TINY_VALUE, 1e-8f);
    EXPECT_EQ(RAY_EPSILON, 1e-6f);
}

TEST(Frand, StaysInUnitIntervalAndFollowsTheSeed)
{
    // A fixed seed makes the statistical checks below give the same result on each run with the
    // same C library.
    std::srand(12345);
    float first[8];
    double sum = 0;
    // Each starts at the opposite end of the range, so the samples pull them outwards.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; i++) {
        float f = frand();
        if (i < 8)
            first[i] = f;
        // ASSERT rather than EXPECT: the first bad value ends the test instead of printing up to
        // 20000 failures. The upper bound 1.0 itself is allowed.
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        lo = std::fmin(lo, f);
        hi = std::fmax(hi, f);
        sum += f;
    }
    // The mean of 20000 uniform samples strays by about 0.289 / sqrt(20000) = 0.002, so 0.02
    // leaves roughly ten times that.
    EXPECT_NEAR(sum / 20000, 0.5, 0.02);
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);

    // The same seed must replay the same values, so frand() may depend on nothing but the rand()
    // sequence; state of its own kept between calls would break this.
    std::srand(12345);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(frand(), first[i]);
}

namespace {
// A plain function, where the other tests pass lambdas: integrate() has to accept both.
float square(float x)
{
    return x * x;
}
}  // namespace

TEST(Integrate, SimpsonsRule)
{
    // Two steps of 0.5 are enough for a parabola: (0 + 4 * 0.25 + 1) * 0.5 / 3 = 1/3. With the
    // bounds reversed the step is -0.5, which flips the sign.
    EXPECT_NEAR(integrate(square, 0.0f, 1.0f, 2), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(integrate(square, 1.0f, 0.0f, 2), -1.0f / 3.0f, 1e-6f);  // reversed bounds
    // Exact for cubics.
    EXPECT_NEAR(integrate([](float x) { return x * x * x; }, 0.0f, 2.0f, 4), 4.0f, 1e-5f);
    EXPECT_NEAR(integrate([](float x) { return std::sin(x); }, 0.0f, PI, 100), 2.0f, 1e-5f);
    // An odd count keeps the 1 4 2 ... 1 weights: for f = 1 over three unit steps, (1 + 4 + 2 + 1) / 3.
    EXPECT_NEAR(integrate([](float) { return 1.0f; }, 0.0f, 3.0f, 3), 8.0f / 3.0f, 1e-6f);
}

TEST(Integrate, VisitsEveryPointOnceInOrder)
{
    std::vector<float> xs;
    integrate(
        [&](float x) {
            xs.push_back(x);
            return 0.0f;
        },
        1.0f, 2.0f, 4);
    // Four steps have five points, both ends included. The ASSERT also guards the indexing below.
    ASSERT_EQ(xs.size(), 5u);
    for (int i = 0; i < 5; i++)
        EXPECT_FLOAT_EQ(xs[i], 1.0f + i * 0.25f);
}

TEST(Integrate, NoStepsGivesZero)
{
    // Shared by both calls below, so the final check covers the zero and the negative count: the
    // function must not be called at all. A step width computed with a count of 0 would divide by
    // zero.
    int calls = 0;
    EXPECT_EQ(integrate(
                  [&](float) {
                      calls++;
                      return 1.0f;
                  },
                  0.0f, 1.0f, 0),
              0.0f);
    EXPECT_EQ(integrate(
                  [&](float) {
                      calls++;
                      return 1.0f;
                  },
                  0.0f, 1.0f, -3),
              0.0f);
    EXPECT_EQ(calls, 0);
}
