// Curves: Catmull-Rom evaluation, arc-length table and easing.
#include "orvalis/curve.h"

#include <cmath>

#include "orvalis/warmuplist.h"

namespace {

// Evaluates a point on a path from a parameter in 0..1, optionally corrected so that equal steps
// cover equal distances. With the correction on, interpolate sends its parameter through
// param_from_arc_length, then ease, and only then into the spline formula. The distance table is
// built on first need by sampling interpolate itself with the correction off, and a new control
// point discards it. An ease curve is another Curve evaluated the same way, so one call can build
// more than one table.
const int ARC_SAMPLES_PER_SEGMENT = 30;

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

Curve::Curve()
    : table_size(0),
      arc_parametrization(false),
      ease_curve(nullptr),
      ease_sample_count(100),
      ease_sample_inv(1.0f / 100.0f)
{
    warmup_enter(this);
}

Curve::~Curve()
{
    warmup_leave(this);
}

void Curve::prepare()
{
    if (!arc_parametrization)
        return;
    if (table_size == 0)
        build_arc_length_table();
    // ease() turns the ease curve's own parametrisation on at its first use.
    if (ease_curve) {
        // Must come before the nested prepare, which returns at once while the flag is off.
        ease_curve->set_arc_parametrization(true);
        ease_curve->prepare();
    }
}

void Curve::add_control_point(const Vector3 &point)
{
    control_points.push_back(point);
    arc_table.clear();
    table_size = 0;
}

void Curve::set_arc_parametrization(bool on)
{
    arc_parametrization = on;
}

void Curve::set_ease_curve(Curve *curve)
{
    ease_curve = curve;
}

void Curve::set_ease_sample_count(int n)
{
    ease_sample_count = n;
    ease_sample_inv = 1.0f / static_cast<float>(n);
}

void Curve::build_arc_length_table()
{
    const int size = get_segment_count() * ARC_SAMPLES_PER_SEGMENT;
    arc_table.clear();
    table_size = 0;
    // No points give -30 and one point gives 0, so the table stays empty and param_from_arc_length
    // hands its argument back unchanged.
    if (size < 2)
        return;

    // Sample the raw parameter: interpolate must not consult the table being built.
    arc_parametrization = false;
    arc_table.resize(size);
    // Dividing by size - 1 puts the last sample at the end of the curve: two points give 30
    // samples, 1/29 apart.
    const float step = 1.0f / static_cast<float>(size - 1);
    Vector3 prevpos(0, 0, 0);
    float length = 0.0f;
    for (int i = 0; i < size; ++i) {
        const float t = static_cast<float>(i) * step;
        const Vector3 p = interpolate(t);
        if (i > 0)
            length += (p - prevpos).length();
        arc_table[i].t = t;
        arc_table[i].length = length;
        prevpos = p;
    }
    const float total = arc_table[size - 1].length;
    for (int i = 0; i < size; ++i)
        arc_table[i].length /= total;
    table_size = size;
    // Set to true rather than to a saved value, because both callers get here only with the flag
    // on.
    arc_parametrization = true;
}

float Curve::param_from_arc_length(float s)
{
    if (table_size == 0)
        build_arc_length_table();
    if (table_size == 0)
        return s;

    // First entry whose length equals s, else the first that exceeds it; the last one when s is
    // beyond the end of the curve.
    int lo = 0, hi = table_size;
    int k;
    for (;;) {
        if (lo >= hi) {
            // lo has reached the first entry longer than s, or table_size when there is none,
            // which is pulled back to the last entry.
            k = lo < table_size ? lo : table_size - 1;
            break;
        }
        const int mid = lo + (hi - lo) / 2;
        const float len = arc_table[mid].length;
        if (len == s) {
            k = mid;
            break;
        }
        if (s < len)
            hi = mid;
        else
            lo = mid + 1;
    }

    const ArcLengthEntry &e = arc_table[k];
    // The last entry has no successor, so it must return before k + 1 is read below.
    if (e.length - s < TINY_VALUE || k == table_size - 1)
        return e.t;
    const ArcLengthEntry &n = arc_table[k + 1];
    return e.t + (n.t - e.t) * (s - e.length) / (n.length - e.length);
}

float Curve::ease(float t)
{
    if (!ease_curve)
        return t;
    // This changes the ease curve itself, which stays in arc-length mode for its other users too.
    ease_curve->set_arc_parametrization(true);
    return clamp01(ease_curve->interpolate(t).y);
}

CatmullRomSpline::CatmullRomSpline() = default;

CatmullRomSpline::~CatmullRomSpline() = default;

int CatmullRomSpline::get_segment_count() const
{
    return static_cast<int>(control_points.size()) - 1;
}

Vector3 CatmullRomSpline::interpolate(float t)
{
    const int n = static_cast<int>(control_points.size());
    if (n < 2)
        return Vector3(0, 0, 0);
    // Easing acts on the parameter that the table returns, not on the distance, and an ease curve
    // has no effect while the flag is off.
    if (arc_parametrization)
        t = ease(param_from_arc_length(t));

    const int s = n - 1;
    // The whole part of x picks the segment and the fraction the place in it: four points and t =
    // 0.5 give x = 1.5, halfway between points 1 and 2.
    float x = static_cast<float>(s) * t;
    // Parameters before the start (and NaN) stay on the first point rather than indexing
    // before the first control point.
    if (!(x >= 0.0f))
        x = 0.0f;
    int seg;
    float f;
    if (x >= static_cast<float>(s)) {
        seg = s - 1;
        f = 1.0f;
    } else {
        seg = static_cast<int>(x);
        f = x - std::floor(x);
        if (seg >= s) {
            seg = s - 1;
            f = 1.0f;
        }
    }

    const Vector3 &p1 = control_points[seg];
    const Vector3 &p2 = control_points[seg + 1];
    // The first and last segments lack an outer neighbour, so their own end point stands in for
    // it; with two points both cases apply.
    const Vector3 &p0 = seg == 0 ? p1 : control_points[seg - 1];
    const Vector3 &p3 = seg == n - 2 ? p2 : control_points[seg + 2];

    const float f2 = f * f;
    const float f3 = f2 * f;
    auto coord = [&](float a0, float a1, float a2, float a3) {
        // At f = 0 this reduces to a1 and at f = 1 to a2, so neighbouring segments meet exactly at
        // the control points.
        return 0.5f * ((-a0 + 3.0f * a1 - 3.0f * a2 + a3) * f3 +
                       (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * f2 + (-a0 + a2) * f + 2.0f * a1);
    };
    return Vector3(coord(p0.x, p1.x, p2.x, p3.x), coord(p0.y, p1.y, p2.y, p3.y),
                   coord(p0.z, p1.z, p2.z, p3.z));
}
