// Timelines of the start, hairy, picture and volumetric spheres effects: windows, alphas, blur
// amounts, positions and displacements at chosen part times, from the effects' own functions.
#include <gtest/gtest.h>

#include <cmath>

#include "part_hairy.h"
#include "part_pic.h"
#include "part_start.h"
#include "part_volsph.h"

namespace {

// An absolute tolerance for values around 1. Results scaled up by 2 or more, such as the blur
// amounts and wave heights, mostly get 1e-4 instead.
const float EPS = 1e-5f;

// ---- start ----

TEST(StartTimeline, CentreFadeWindowAndAlpha)
{
    // The window includes 2000 and excludes 6000. The alpha is (T - 2000) / 6000 although the
    // window lasts 4000, so it ends near 0.667 and never reaches 1.
    struct Case {
        unsigned long T;
        bool fading;
        float alpha;
    } cases[] = {
        {1999, false, 0.0f},         {2000, true, 0.0f},  {5000, true, 0.5f},
        {5999, true, 3.999f / 6.0f}, {6000, false, 0.0f}, {7000, false, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        EXPECT_EQ(part_start::centre_fading(c.T), c.fading);
        // The alpha is defined by its window, so the 0 in the other rows is only filler and is not
        // compared.
        if (c.fading) {
            EXPECT_NEAR(part_start::centre_alpha(c.T), c.alpha, EPS);
        }
    }
}

TEST(StartTimeline, BlurWindowsAndAmounts)
{
    // The two windows do not overlap, so one amount column serves both. The first blur swells and
    // dies away as 2 sin(pi (T - 7000) / 4000), peaking at 2 at 9000; the second climbs steadily
    // as 2 (T - 18000) / 3000, giving 1 at 19500.
    struct Case {
        unsigned long T;
        bool first, second;
        float amount;
    } cases[] = {
        {6999, false, false, 0.0f},
        {7000, true, false, 0.0f},
        {9000, true, false, 2.0f},
        {10000, true, false, 2.0f * std::sin(PI * 0.75f)},
        {10999, true, false, 2.0f * std::sin(PI * 3.999f / 4.0f)},
        {11000, false, false, 0.0f},
        {17999, false, false, 0.0f},
        {18000, false, true, 0.0f},
        {19500, false, true, 1.0f},
        {20999, false, true, 2.0f * 2.999f / 3.0f},
        {21000, false, false, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        EXPECT_EQ(part_start::first_blur(c.T), c.first);
        EXPECT_EQ(part_start::second_blur(c.T), c.second);
        // Rendering to a texture must coincide with the blurs: it has to be on in either window
        // and off outside both.
        EXPECT_EQ(part_start::renders_to_texture(c.T), c.first || c.second);
        if (c.first) {
            EXPECT_NEAR(part_start::first_blur_amount(c.T), c.amount, 1e-4f);
        }
        if (c.second) {
            EXPECT_NEAR(part_start::second_blur_amount(c.T), c.amount, 1e-4f);
        }
    }
}

TEST(StartTimeline, OrbitersComeInOneAfterAnother)
{
    // Orbiter i appears at 12000 + 2000 i and then stays. Here i counts from 0, so it stands for
    // scene object i + 1.
    struct Case {
        unsigned long T;
        bool shown[3];
    } cases[] = {
        {0, {false, false, false}},    {11999, {false, false, false}},
        {12000, {true, false, false}}, {13999, {true, false, false}},
        {14000, {true, true, false}},  {16000, {true, true, true}},
        {30000, {true, true, true}},
    };
    for (const Case &c : cases)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "T " << c.T << " object " << i);
            EXPECT_EQ(part_start::orbiter_shown(i, c.T), c.shown[i]);
        }
}

TEST(StartTimeline, FloorWaveMovesOnlyTheHeight)
{
    // cos(0) + sin(0) = 1: the centre rises by 4 at T = 0.
    Vector3 v = part_start::floor_wave(Vector3(0, 0, 0), 0);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, 4.0f, EPS);

    // The wave is added to the rest height, and x, y pick the phase: at x = 10 pi / 2,
    // T = 0, cos(pi / 2) + sin(0) = 0.
    v = part_start::floor_wave(Vector3(5.0f * PI, 0, 2.0f), 0);
    EXPECT_FLOAT_EQ(v.x, 5.0f * PI);
    // The wave contributes nothing at this phase, so what remains is the rest height of 2. A wave
    // that replaced the height instead of adding to it would give 0.
    EXPECT_NEAR(v.z, 2.0f, 1e-4f);

    // Time moves the wave at w = T / 500: at T = 785, w = 1.57, just under pi / 2.
    v = part_start::floor_wave(Vector3(0, 0, 0), 785);
    // The expected height is about 4.003, slightly above the 4 at T = 0, because the small cosine
    // is added to a sine of almost 1.
    EXPECT_NEAR(v.z, 4.0f * (std::cos(1.57f) + std::sin(1.57f)), 1e-4f);
}

// ---- hairy ----

TEST(HairyTimeline, UnitSineAndCosine)
{
    // Both functions map the usual range of -1 to 1 onto 0 to 1, so sin 0 = 0 becomes 0.5.
    EXPECT_FLOAT_EQ(part_hairy::usin(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(part_hairy::usin(HALF_PI), 1.0f);
    // Results that should be 0 need an absolute tolerance: EXPECT_FLOAT_EQ allows a few float
    // steps, which near 0 is practically nothing.
    EXPECT_NEAR(part_hairy::usin(-HALF_PI), 0.0f, EPS);
    EXPECT_FLOAT_EQ(part_hairy::ucos(0.0f), 1.0f);
    EXPECT_NEAR(part_hairy::ucos(PI), 0.0f, EPS);
}

TEST(HairyTimeline, DisplacementSwitchesAtThreeSeconds)
{
    // Up to 2999 the amplitude is usin(T / 2000), which gives the 1.4995 below. From 3000 it takes
    // the form usin(...) * 0.5 + 0.8, which stays between 0.8 and 1.3. At the switch it drops from
    // about 0.999 to about 0.803 while the speed jumps from 1 to 14.
    EXPECT_FLOAT_EQ(part_hairy::displace_speed(2999), 1.0f);
    EXPECT_FLOAT_EQ(part_hairy::displace_amplitude(2999), part_hairy::usin(1.4995f));
    EXPECT_FLOAT_EQ(part_hairy::displace_speed(3000), 14.0f);
    EXPECT_FLOAT_EQ(part_hairy::displace_amplitude(3000), part_hairy::usin(30.0f) * 0.5f + 0.8f);
    EXPECT_FLOAT_EQ(part_hairy::displace_amplitude(0), 0.5f);
}

TEST(HairyTimeline, DisplacedVertex)
{
    // a = 0, b = pi / 2: r = (0.5 + 1) + (1 + 0.5 + 1) = 4, times 0.5 is 2.
    Vector3 p = part_hairy::displaced(Vector3(0, 0, 1), 0.5f, 1.0f, 0);
    EXPECT_NEAR(p.x, 0.0f, EPS);
    EXPECT_NEAR(p.y, 0.0f, EPS);
    // A third of the 2 is added along the vertex's own direction, so z becomes 1.667. Because that
    // direction is (0, 0, 1), x and y stay at 0.
    EXPECT_NEAR(p.z, 1.0f + 2.0f / 3.0f, EPS);

    // Amplitude 0 leaves the vertex where it is.
    p = part_hairy::displaced(Vector3(0.6f, 0.0f, 0.8f), 0.0f, 14.0f, 4321);
    EXPECT_NEAR(p.x, 0.6f, EPS);
    EXPECT_NEAR(p.z, 0.8f, EPS);
}

TEST(HairyTimeline, CoordinatesOutsideTheUnitRangeGiveNoNaN)
{
    // The angles come from the coordinates, and an inverse sine or cosine gives NaN for arguments
    // beyond 1 or -1. Rounding can push a unit vertex just past 1, as in the first row; the other
    // rows lie far outside.
    const Vector3 outside[] = {
        Vector3(0.0f, 0.0f, 1.0000002f),
        Vector3(0.0f, -1.5f, 0.0f),
        Vector3(2.0f, 2.0f, -2.0f),
    };
    for (const Vector3 &rest : outside) {
        SCOPED_TRACE(testing::Message() << rest);
        // 1.3 is the largest amplitude the later phase can reach.
        Vector3 p = part_hairy::displaced(rest, 1.3f, 14.0f, 3456);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    // Just past the pole it behaves as the pole itself.
    Vector3 pole = part_hairy::displaced(Vector3(0, 0, 1), 0.7f, 1.0f, 1500);
    Vector3 past = part_hairy::displaced(Vector3(0, 0, 1.0000002f), 0.7f, 1.0f, 1500);
    EXPECT_NEAR(past.z, pole.z, 1e-5f);
}

TEST(HairyTimeline, FurShellsAndGreetings)
{
    // Ten shells go from alpha 1 and scale 1 down to alpha 0.1 and up to scale 1.18, so the outer
    // ones are fainter.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(part_hairy::shell_alpha(i), 1.0f - 0.1f * i, EPS);
        EXPECT_NEAR(part_hairy::shell_scale(i), 1.0f + 0.02f * i, 1e-5f);
    }
    EXPECT_FALSE(part_hairy::greetings_shown(4999));
    EXPECT_TRUE(part_hairy::greetings_shown(5000));
}

// ---- picture ----

TEST(PicTimeline, FadeInAndBlurSweep)
{
    // The alpha falls during the fade-in, as 1 - T / 1000, so it is full at the start and not 0.
    // The window ends just before 1000.
    EXPECT_TRUE(part_pic::fading_in(0));
    EXPECT_FLOAT_EQ(part_pic::fade_alpha(0), 1.0f);
    EXPECT_FLOAT_EQ(part_pic::fade_alpha(500), 0.5f);
    EXPECT_TRUE(part_pic::fading_in(999));
    EXPECT_FALSE(part_pic::fading_in(1000));

    struct Case {
        // The amount follows 2 sin(pi (T - 7000) / 4000), while the centre moves right as 0.25 +
        // (T - 7000) / 8000. At 9000 the blur is thus strongest just as it passes the middle, x =
        // 0.5.
        unsigned long T;
        bool on;
        float amount, cx;
    } cases[] = {
        {6999, false, 0, 0},
        {7000, true, 0.0f, 0.25f},
        {9000, true, 2.0f, 0.5f},
        {10999, true, 2.0f * std::sin(PI * 3.999f / 4.0f), 0.25f + 3.999f / 8.0f},
        {11000, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        EXPECT_EQ(part_pic::blur_sweep(c.T), c.on);
        // Outside the window the amount and centre have no expected value, so those rows stop
        // here.
        if (!c.on)
            continue;
        EXPECT_NEAR(part_pic::blur_amount(c.T), c.amount, 1e-4f);
        Vector2 centre = part_pic::blur_center(c.T);
        EXPECT_NEAR(centre.x, c.cx, 1e-5f);
        EXPECT_FLOAT_EQ(centre.y, 0.5f);
    }
}

TEST(PicTimeline, RipplePlaneFadeAndCamera)
{
    EXPECT_FALSE(part_pic::rippling(9999));
    EXPECT_TRUE(part_pic::rippling(10000));
    EXPECT_NEAR(part_pic::ripple_height(Vector3(0, 0, 0), 10000), 2.5f * std::sin(-30.0f), 1e-4f);
    // A second check against a plain number, worked out separately: sin(-30) is about 0.988, and
    // 2.5 times that is 2.47.
    EXPECT_NEAR(part_pic::ripple_height(Vector3(0, 0, 0), 10000), 2.47f, 0.01f);
    // The phase grows with the squared distance: at d^2 = 20 it is one radian ahead.
    EXPECT_NEAR(part_pic::ripple_height(Vector3(4, 2, 0), 10000), 2.5f * std::sin(1.0f - 30.0f),
                1e-4f);

    EXPECT_FALSE(part_pic::fading_out(19999));
    EXPECT_FLOAT_EQ(part_pic::plane_alpha(20000), 1.0f);
    // The alpha is 1 - (T - 20000) / 3000, so halfway through the three seconds it is 0.5. The
    // window excludes 23000.
    EXPECT_NEAR(part_pic::plane_alpha(21500), 0.5f, EPS);
    EXPECT_TRUE(part_pic::fading_out(22999));
    EXPECT_FALSE(part_pic::fading_out(23000));

    // The hold begins a tenth of a second before the camera path ends at 23000.
    EXPECT_FALSE(part_pic::camera_held(22899));
    EXPECT_TRUE(part_pic::camera_held(22900));
}

TEST(PicTimeline, TitleAlphaAndBand)
{
    EXPECT_FALSE(part_pic::title_shown(21999));
    EXPECT_TRUE(part_pic::title_shown(22000));
    EXPECT_NEAR(part_pic::title_alpha(22000), 0.0f, EPS);
    EXPECT_NEAR(part_pic::title_alpha(23000), 0.5f, EPS);
    // The fade lasts two seconds; the later time checks that the alpha then stays at 1 instead of
    // growing past it.
    EXPECT_FLOAT_EQ(part_pic::title_alpha(24000), 1.0f);
    EXPECT_FLOAT_EQ(part_pic::title_alpha(40000), 1.0f);

    // From 27000 the band shrinks towards its centre (0.5, 0.525) with k = (T - 27000) / 3000. At
    // 28500 k is 0.5, so x1 = 0.25 and y1 = 0.35 + 0.175 * 0.5 = 0.4375. At 30000 it returns at
    // once to full size.
    struct Case {
        unsigned long T;
        float x1, y1, x2, y2;
    } cases[] = {
        {26999, 0.0f, 0.35f, 1.0f, 0.7f},
        {27000, 0.0f, 0.35f, 1.0f, 0.7f},
        {28500, 0.25f, 0.4375f, 0.75f, 0.6125f},
        {29999, 0.4998333f, 0.52494167f, 0.5001667f, 0.52505833f},
        {30000, 0.0f, 0.35f, 1.0f, 0.7f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        Vector2 a, b;
        part_pic::title_corners(c.T, a, b);
        EXPECT_NEAR(a.x, c.x1, 1e-5f);
        EXPECT_NEAR(a.y, c.y1, 1e-5f);
        EXPECT_NEAR(b.x, c.x2, 1e-5f);
        EXPECT_NEAR(b.y, c.y2, 1e-5f);
    }
}

TEST(PicTimeline, ParticleParameter)
{
    // Before 22 s the unsigned difference wraps: every particle waits at its path's end.
    EXPECT_FLOAT_EQ(part_pic::particle_param(0, 0, 0.05f), 1.0f);
    // Even the longest delay, 9 * 0.1, leaves this at 1, so the limit to 1 is applied after the
    // delay is subtracted. Limiting first would give 0.1.
    EXPECT_FLOAT_EQ(part_pic::particle_param(21999, 9, 0.1f), 1.0f);
    // The first particle of a path has no delay.
    EXPECT_FLOAT_EQ(part_pic::particle_param(22000, 0, 0.07f), 0.0f);
    // The path takes 5000 ms from 22000, so 2500 / 5000 = 0.5.
    EXPECT_NEAR(part_pic::particle_param(24500, 0, 0.07f), 0.5f, EPS);
    // Later ones are held back by q times their delay, not below the start.
    EXPECT_FLOAT_EQ(part_pic::particle_param(22500, 3, 0.05f), 0.0f);
    // The shared progress of 0.5 less 3 * 0.05 gives 0.35. At 22500 the same particle would be at
    // 0.1 - 0.15, which is raised to 0.
    EXPECT_NEAR(part_pic::particle_param(24500, 3, 0.05f), 0.35f, EPS);
    EXPECT_FLOAT_EQ(part_pic::particle_param(27000, 0, 0.0f), 1.0f);
    // When an undelayed particle has arrived, the most delayed one has covered only 1 - 0.9 = 0.1
    // of its path.
    EXPECT_NEAR(part_pic::particle_param(27000, 9, 0.1f), 0.1f, EPS);
}

// ---- volumetric spheres ----

TEST(VolSphTimeline, CreditsStartAfterOneSecond)
{
    EXPECT_FALSE(part_volsph::credits_shown(999));
    EXPECT_TRUE(part_volsph::credits_shown(1000));
}

TEST(VolSphTimeline, CreditAlphaAndSlide)
{
    // With x = 1.3 + 2.5 i - ms / 1200, the alpha is 0 down to x = 0.5, then cos(pi x), then 1
    // from x = 0 on. Credit 1 at 4260 has x = 3.8 - 3.55 = 0.25, hence cos(pi / 4) = 0.7071.
    struct Case {
        int i;
        unsigned long ms;
        float alpha;
    } cases[] = {
        {0, 0, 0.0f},           {0, 900, 0.0f},   {0, 960, 0.0f},  // x = 0.5
        {0, 1260, 0.70710678f},  // x = 0.25
        {0, 1560, 1.0f},  // x = 0
        {0, 9000, 1.0f},        {1, 1560, 0.0f},  {1, 3960, 0.0f},
        {1, 4260, 0.70710678f},  // three seconds after credit 0
        {1, 4560, 1.0f},        {4, 13560, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "credit " << c.i << " at " << c.ms);
        EXPECT_NEAR(part_volsph::credit_alpha(c.i, c.ms), c.alpha, 1e-4f);
    }
    // A twelfth of the screen width per second, leftwards; later credits start 2.5 further right.
    EXPECT_NEAR(part_volsph::credit_x(0, 0), 1.3f, EPS);
    EXPECT_NEAR(part_volsph::credit_x(0, 1200), 0.3f, EPS);
    EXPECT_NEAR(part_volsph::credit_x(2, 1200), 5.3f, EPS);
}

// Each credit keeps its own height while it slides: a band 0.5 wide and 0.2 high.
TEST(VolSphTimeline, CreditCornersAtEachCreditsHeight)
{
    // These are offsets from the band's normal height of 0.4 to 0.6, one for each credit in order.
    const float ys[5] = {-0.25f, 0.3f, -0.13f, 0.24f, 0.0f};
    for (int i = 0; i < 5; ++i)
        for (unsigned long ms : {0ul, 1200ul, 9000ul}) {
            SCOPED_TRACE(testing::Message() << "credit " << i << " at " << ms);
            Vector2 a, b;
            part_volsph::credit_corners(i, ms, a, b);
            // The slide is divided by 10 and is not limited: credit 0 at 9000 has x = -6.2, which
            // moves its left edge to 0.3 - 0.62 = -0.32.
            const float x = part_volsph::credit_x(i, ms) / 10.0f;
            EXPECT_NEAR(a.x, 0.3f + x, EPS);
            EXPECT_NEAR(a.y, 0.4f + ys[i], EPS);
            EXPECT_NEAR(b.x, 0.8f + x, EPS);
            EXPECT_NEAR(b.y, 0.6f + ys[i], EPS);
        }
}

TEST(VolSphTimeline, ShellSteps)
{
    EXPECT_FLOAT_EQ(part_volsph::shell_scale(0), 1.0f);
    EXPECT_FLOAT_EQ(part_volsph::shell_level(0), 1.0f);
    // The steps divide by 30 but the last index is 29, so the final shell stops short of scale
    // 2.25 and keeps a brightness of 1/30 instead of fading to nothing.
    EXPECT_NEAR(part_volsph::shell_scale(29), 1.0f + 29.0f * 1.25f / 30.0f, 1e-5f);
    EXPECT_NEAR(part_volsph::shell_scale(29), 2.208f, 1e-3f);
    EXPECT_NEAR(part_volsph::shell_level(29), 1.0f / 30.0f, 1e-5f);
}

}  // namespace
