// Ray-traceable surfaces: the abstract Quadratic, Sphere and Plane, and the hit record.
#ifndef ORVALIS_MATH_SURFACES_H
#define ORVALIS_MATH_SURFACES_H

#include "math/ray.h"
#include "math/vector3.h"

// What an intersection fills: pos = ray.origin + ray.dir * dist.
struct SurfacePoint {
    Vector3 pos;
    Vector3 normal;
    float dist = 0.0f;  // the ray parameter of the hit
    float aux = 0.0f;  // the ray's aux1
};

class Quadratic {
public:
    Vector3 pos;

    explicit Quadratic(const Vector3 &pos = Vector3()) : pos(pos) {}
    virtual ~Quadratic() = default;

    // intersect(ray, nullptr): the test alone.
    virtual bool intersects(const Ray &ray) const = 0;
    // True when the ray meets the surface at a parameter >= RAY_EPSILON; then fills
    // point, when given, with the nearest such hit.
    virtual bool intersect(const Ray &ray, SurfacePoint *point) const = 0;
};

// pos is the centre.
class Sphere : public Quadratic {
public:
    float radius;

    explicit Sphere(const Vector3 &pos = Vector3(), float radius = 1.0f)
        : Quadratic(pos), radius(radius)
    {
    }

    bool intersects(const Ray &ray) const override;
    // From inside the sphere the hit is the exit point. A ray without direction misses.
    bool intersect(const Ray &ray, SurfacePoint *point) const override;
};

// pos is a point of the plane; the normal is stored as given, not normalised.
class Plane : public Quadratic {
public:
    Vector3 normal;

    explicit Plane(const Vector3 &pos = Vector3(), const Vector3 &normal = Vector3(0, 1, 0))
        : Quadratic(pos), normal(normal)
    {
    }

    bool intersects(const Ray &ray) const override;
    // The plane through pos with normal `normal` (N.X = N.pos) for any pos. A ray
    // running parallel to it (|N.dir| < RAY_EPSILON) misses.
    bool intersect(const Ray &ray, SurfacePoint *point) const override;
    virtual Vector3 get_normal() const { return normal; }
};

#endif
