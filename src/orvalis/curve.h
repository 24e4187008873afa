// Curves: control-point paths evaluated by parameter, with optional arc-length parametrisation and easing.
#ifndef ORVALIS_CURVE_H
#define ORVALIS_CURVE_H

#include <string>
#include <vector>

#include "math/orvmath.h"

// A path through an ordered list of control points. interpolate(t) maps t in 0..1 to a point;
// with arc-length parametrisation on, equal steps of t cover equal distances along the path.
class Curve {
public:
    Curve();
    virtual ~Curve();

    virtual void add_control_point(const Vector3 &point);  // discards the arc-length table
    virtual int get_segment_count() const = 0;
    virtual void set_arc_parametrization(bool on);
    virtual void set_ease_curve(Curve *curve);  // not owned; its y (clamped 0..1) reshapes t
    virtual void set_ease_sample_count(int n);  // stored for callers; nothing reads it
    virtual Vector3 interpolate(float t) = 0;  // may build the arc-length table
    // Builds the arc-length table now when interpolate would build it on its next call.
    void prepare();

    int get_point_count() const { return static_cast<int>(control_points.size()); }
    const Vector3 &get_control_point(int i) const { return control_points[i]; }
    bool get_arc_parametrization() const { return arc_parametrization; }
    Curve *get_ease_curve() const { return ease_curve; }
    int get_ease_sample_count() const { return ease_sample_count; }
    int get_arc_table_size() const { return table_size; }  // 0 while no table is built

    std::string name;

protected:
    struct ArcLengthEntry {
        float t;  // curve parameter
        float length;  // distance from the start, as a fraction of the total
    };

    void build_arc_length_table();
    float param_from_arc_length(float s);  // s: fraction of the total length
    float ease(float t);

    std::vector<Vector3> control_points;
    std::vector<ArcLengthEntry> arc_table;  // empty when not built
    int table_size;
    bool arc_parametrization;
    Curve *ease_curve;
    int ease_sample_count;
    float ease_sample_inv;
};

// Uniform Catmull-Rom spline through every control point; the end points are repeated.
class CatmullRomSpline : public Curve {
public:
    CatmullRomSpline();
    ~CatmullRomSpline() override;

    int get_segment_count() const override;  // points - 1
    Vector3 interpolate(
        float t) override;  // t = k / (n - 1) gives point k; (0, 0, 0) with < 2 points
};

#endif
