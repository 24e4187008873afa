// Catmull-Rom evaluation, arc-length parametrisation and easing.
#include <gtest/gtest.h>

#include <cmath>

#include "orvalis/curve.h"

namespace {

CatmullRomSpline make_spline(std::initializer_list<Vector3> points)
{
    CatmullRomSpline s;
    for (const Vector3 &p : points)
        s.add_control_point(p);
    return s;
}

void expect_vec(const Vector3 &v, float x, float y, float z, float eps = 1e-4f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Parameter at which the x coordinate first reaches `target`, found by bisection; the curve
// must be increasing in x.
float param_reaching_x(Curve &c, float target)
{
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (c.interpolate(mid).x < target)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

TEST(CatmullRom, RepeatedEndPointsShapeTheFirstSegment)
{
    CatmullRomSpline s = make_spline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    EXPECT_EQ(s.get_segment_count(), 2);
    const struct {
        float t;
        float x;
    } cases[] = {
        {0.0f, 0.0f},  {0.25f, 4.375f}, {0.5f, 10.0f}, {0.75f, 15.625f},
        {1.0f, 20.0f}, {1.5f, 20.0f},   {1e9f, 20.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        expect_vec(s.interpolate(c.t), c.x, 0, 0);
    }
}

TEST(CatmullRom, PassesThroughEveryControlPointInAllCoordinates)
{
    const Vector3 pts[] = {{0, 0, 0}, {3, -2, 7}, {-5, 4, 1}, {8, 8, -3}, {1, 0, 2}};
    CatmullRomSpline s;
    for (const Vector3 &p : pts)
        s.add_control_point(p);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const Vector3 v = s.interpolate(static_cast<float>(k) / 4.0f);
        expect_vec(v, pts[k].x, pts[k].y, pts[k].z);
    }
}

TEST(CatmullRom, FewerThanTwoPointsGiveTheOrigin)
{
    CatmullRomSpline none;
    expect_vec(none.interpolate(0.3f), 0, 0, 0, 0);
    CatmullRomSpline one = make_spline({{5, 6, 7}});
    for (float t : {0.0f, 0.5f, 1.0f})
        expect_vec(one.interpolate(t), 0, 0, 0, 0);
    one.set_arc_parametrization(true);
    expect_vec(one.interpolate(0.5f), 0, 0, 0, 0);
}

TEST(CatmullRom, NegativeParametersStayAtTheStart)
{
    CatmullRomSpline s = make_spline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    for (float t : {-0.1f, -0.6f, -100.0f, NAN}) {
        SCOPED_TRACE(t);
        expect_vec(s.interpolate(t), 0, 0, 0);
    }
}

TEST(ArcLength, MiddlePointMovesTowardsTheLongerLegsEnd)
{
    CatmullRomSpline s = make_spline({{0, 0, 0}, {100, 0, 0}, {110, 0, 0}});
    // Raw parameter: the middle point is at 0.5.
    expect_vec(s.interpolate(0.5f), 100, 0, 0);

    s.set_arc_parametrization(true);
    const float t_mid = param_reaching_x(s, 100.0f);
    EXPECT_GT(t_mid, 0.87f);
    EXPECT_LT(t_mid, 0.90f);
    expect_vec(s.interpolate(0.0f), 0, 0, 0);
    expect_vec(s.interpolate(1.0f), 110, 0, 0);
    EXPECT_EQ(s.get_arc_table_size(), 60);
}

TEST(ArcLength, StraightPathIsTravelledAtConstantSpeed)
{
    // Raw, the repeated first point makes the start slow (4.375 at a quarter); by arc length,
    // x grows linearly with the parameter.
    CatmullRomSpline s = make_spline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    s.set_arc_parametrization(true);
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        SCOPED_TRACE(t);
        expect_vec(s.interpolate(t), 20.0f * t, 0, 0, 0.05f);
    }
}

TEST(ArcLength, ParametersBeyondTheEndStopAtTheLastPoint)
{
    CatmullRomSpline s = make_spline({{0, 0, 0}, {100, 0, 0}, {110, 0, 0}});
    s.set_arc_parametrization(true);
    for (float t : {1.0f, 1.01f, 2.0f, 1e6f}) {
        SCOPED_TRACE(t);
        expect_vec(s.interpolate(t), 110, 0, 0);
    }
}

TEST(ArcLength, AddingAPointRebuildsTheTableForTheNewSegmentCount)
{
    CatmullRomSpline s = make_spline({{0, 0, 0}, {10, 0, 0}});
    s.set_arc_parametrization(true);
    EXPECT_EQ(s.get_arc_table_size(), 0);
    expect_vec(s.interpolate(0.5f), 5, 0, 0, 0.05f);
    EXPECT_EQ(s.get_arc_table_size(), 30);

    s.add_control_point(Vector3(10, 30, 0));
    EXPECT_EQ(s.get_arc_table_size(), 0);
    EXPECT_TRUE(s.get_arc_parametrization());
    // Half of the new length (about 41.5) lies on the second leg.
    expect_vec(s.interpolate(0.5f), 10.740f, 9.271f, 0, 0.05f);
    EXPECT_EQ(s.get_arc_table_size(), 60);
    expect_vec(s.interpolate(1.0f), 10, 30, 0);
}

TEST(Ease, EaseCurveYReshapesTheParameterAndIsClamped)
{
    CatmullRomSpline path =
        make_spline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
    path.set_arc_parametrization(true);

    // A flat ease at y = 0.25 sends every parameter to a quarter of the way.
    CatmullRomSpline flat = make_spline({{0, 0.25f, 0}, {1, 0.25f, 0}});
    path.set_ease_curve(&flat);
    for (float t : {0.0f, 0.5f, 1.0f})
        expect_vec(path.interpolate(t), 10, 0, 0, 0.05f);
    EXPECT_TRUE(flat.get_arc_parametrization());

    // y from -1 to 2: clamped to the start and to the end of the path.
    CatmullRomSpline steep = make_spline({{0, -1, 0}, {1, 2, 0}});
    path.set_ease_curve(&steep);
    expect_vec(path.interpolate(0.0f), 0, 0, 0, 0.05f);
    expect_vec(path.interpolate(0.2f), 0, 0, 0, 0.05f);
    expect_vec(path.interpolate(0.9f), 40, 0, 0, 0.05f);
    expect_vec(path.interpolate(1.0f), 40, 0, 0, 0.05f);
    // In between, y = -1 + 3 t' on the ease curve's own arc length.
    expect_vec(path.interpolate(0.5f), 20, 0, 0, 0.3f);
}

TEST(Ease, IgnoredWhileArcLengthParametrisationIsOff)
{
    CatmullRomSpline path = make_spline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    CatmullRomSpline flat = make_spline({{0, 0.25f, 0}, {1, 0.25f, 0}});
    path.set_ease_curve(&flat);
    expect_vec(path.interpolate(0.5f), 10, 0, 0);
}

TEST(Curve, DefaultsAndSettings)
{
    CatmullRomSpline s;
    EXPECT_FALSE(s.get_arc_parametrization());
    EXPECT_EQ(s.get_ease_curve(), nullptr);
    EXPECT_EQ(s.get_ease_sample_count(), 100);
    EXPECT_TRUE(s.name.empty());
    s.set_ease_sample_count(25);
    EXPECT_EQ(s.get_ease_sample_count(), 25);

    // Deleting through the base must reach the spline's destructor.
    Curve *c = new CatmullRomSpline();
    c->add_control_point(Vector3(1, 2, 3));
    EXPECT_EQ(c->get_point_count(), 1);
    delete c;
}
