// Ray intersections of the sphere and the plane.
#include "math/surfaces.h"

#include <cmath>

#include "math/mathutil.h"

// Tests rays against a sphere and a plane and, on request, fills in the hit record. For both
// shapes intersects() forwards to intersect() with a null point, so the plain test and the full
// hit share one computation. Both solve for the ray parameter t, reject values below RAY_EPSILON
// and write the point after that, so a miss leaves it untouched.
bool Sphere::intersects(const Ray &ray) const
{
    return intersect(ray, nullptr);
}

bool Sphere::intersect(const Ray &ray, SurfacePoint *point) const
{
    // Double precision: the discriminant loses too much in float for distant spheres.
    double mx = pos.x, my = pos.y, mz = pos.z;
    double ox = ray.origin.x, oy = ray.origin.y, oz = ray.origin.z;
    double dx = ray.dir.x, dy = ray.dir.y, dz = ray.dir.z;
    double r = radius;

    double a = dx * dx + dy * dy + dz * dz;
    if (a == 0.0)
        return false;
    double b = 2.0 * (dx * (ox - mx) + dy * (oy - my) + dz * (oz - mz));
    // The squared distance from origin to centre, minus r squared: negative when the ray starts
    // inside.
    double q = (mx * mx + my * my + mz * mz) + (ox * ox + oy * oy + oz * oz) -
               2.0 * (mx * ox + my * oy + mz * oz) - r * r;

    // Radius 1 at (0, 0, 5), ray from 0 along +z: a = 1, b = -10, q = 24, disc = 4, roots 6 and 4.
    // A tangent ray has disc 0 and counts as a hit.
    double disc = b * b - 4.0 * a * q;
    if (disc < 0.0)
        return false;

    double root = std::sqrt(disc);
    double t1 = (-b + root) / (2.0 * a);
    double t2 = (-b - root) / (2.0 * a);
    if (t1 < RAY_EPSILON && t2 < RAY_EPSILON)
        return false;
    if (!point)
        return true;

    // One root is known to be valid here; it replaces the other if that lies behind, so the
    // minimum cannot pick a rejected one. Roots 1 and -1 give 1.
    if (t1 < RAY_EPSILON)
        t1 = t2;
    if (t2 < RAY_EPSILON)
        t2 = t1;
    double t = t1 < t2 ? t1 : t2;

    point->dist = static_cast<float>(t);
    point->pos = Vector3(static_cast<float>(ox + dx * t), static_cast<float>(oy + dy * t),
                         static_cast<float>(oz + dz * t));
    // Points outwards for a positive radius, even when the ray hits from inside.
    point->normal = Vector3(static_cast<float>((ox + dx * t - mx) / r),
                            static_cast<float>((oy + dy * t - my) / r),
                            static_cast<float>((oz + dz * t - mz) / r));
    point->aux = ray.aux1;
    return true;
}

bool Plane::intersects(const Ray &ray) const
{
    return intersect(ray, nullptr);
}

bool Plane::intersect(const Ray &ray, SurfacePoint *point) const
{
    float k = dot(normal, ray.dir);
    if (std::fabs(k) < RAY_EPSILON)
        return false;

    // The plane N.X + P = 0 through pos, wherever pos lies.
    float plane_const = -dot(normal, pos);
    // Plane y = 0, ray from (0, 2, 0) along (0, -1, 0): k = -1 and t = -2 / -1 = 2.
    float t = -(dot(normal, ray.origin) + plane_const) / k;
    if (t < RAY_EPSILON)
        return false;

    if (point) {
        point->pos = ray.origin + ray.dir * t;
        point->normal = normal;
        point->dist = t;
        point->aux = ray.aux1;
    }
    return true;
}
