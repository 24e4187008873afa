// Ray intersections of spheres and planes.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "math/orvmath.h"
#include "support/mathnear.h"

namespace {

using mathnear::near3;

// A hit record filled with values no intersection produces, to see what gets written.
SurfacePoint untouched()
{
    // check() compares a miss against these same -99 values, so a change here must be made there
    // too. No case in this file expects -99 as a distance or a coordinate.
    SurfacePoint p;
    p.pos = Vector3(-99, -99, -99);
    p.normal = Vector3(-99, -99, -99);
    p.dist = -99;
    p.aux = -99;
    return p;
}

// One ray and its expected outcome. dist is the ray parameter, counted in multiples of the
// direction's length. On a miss dist, pos and normal are not looked at, so those cases just fill
// in 0 and {}.
struct HitCase {
    const char *what;
    Ray ray;
    bool hit;
    float dist;
    Vector3 pos, normal;
};

// Asks one surface the same question in three ways, then checks either what was written to the
// record or that nothing was.
void check(const Quadratic &surface, const HitCase &c)
{
    SCOPED_TRACE(c.what);
    // The case is const, so the aux values go on a copy. They differ from each other so that a
    // mix-up of the two shows.
    Ray ray = c.ray;
    ray.aux0 = 0.25f;
    ray.aux1 = 0.75f;
    SurfacePoint p = untouched();
    bool hit = surface.intersect(ray, &p);
    // A failed ASSERT returns from check() only; a loop in the calling test still goes on to its
    // next case.
    ASSERT_EQ(hit, c.hit);
    // The yes/no query and the call with a null record must agree with the full call.
    EXPECT_EQ(surface.intersects(ray), c.hit);
    EXPECT_EQ(surface.intersect(ray, nullptr), c.hit);
    if (hit) {
        EXPECT_NEAR(p.dist, c.dist, 1e-5f);
        EXPECT_TRUE(near3(p.pos, c.pos));
        EXPECT_TRUE(near3(p.normal, c.normal));
        // Ties dist to pos without using the expected values. With direction (0, 0, 2) from z =
        // -5, dist 2 gives -5 + 2 * 2 = -1.
        EXPECT_TRUE(near3(p.pos, ray.origin + ray.dir * p.dist));
        EXPECT_EQ(p.aux, 0.75f);  // aux1 travels, aux0 does not
    } else {
        EXPECT_EQ(p.dist, -99);
        EXPECT_EQ(p.aux, -99);
        EXPECT_EQ(p.pos, Vector3(-99, -99, -99));
    }
}

}  // namespace

TEST(Ray, Defaults)
{
    Ray r;
    EXPECT_EQ(r.origin, Vector3(0, 0, 0));
    EXPECT_EQ(r.dir, Vector3(0, 0, 1));
    Ray s(Vector3(1, 2, 3), Vector3(0, 2, 0));
    EXPECT_EQ(s.origin, Vector3(1, 2, 3));
    EXPECT_EQ(s.dir, Vector3(0, 2, 0));  // not normalised
}

TEST(Sphere, Intersections)
{
    Sphere unit(Vector3(0, 0, 0), 1);
    // The smallest root above zero wins, and a root at zero does not count. Starting at z = -1 the
    // roots are 0 and 2, so the hit is at 2; starting at z = 1 they are -2 and 0, so there is
    // none. Off-axis at x = 0.6 the surface lies at z = -sqrt(1 - 0.36) = -0.8, which is 4.2 from
    // z = -5.
    const HitCase cases[] = {
        {"from outside", Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), true, 4, Vector3(0, 0, -1),
         Vector3(0, 0, -1)},
        {"from the centre: the exit point", Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), true, 1,
         Vector3(0, 0, 1), Vector3(0, 0, 1)},
        {"a long direction scales the parameter", Ray(Vector3(0, 0, -5), Vector3(0, 0, 2)), true, 2,
         Vector3(0, 0, -1), Vector3(0, 0, -1)},
        {"off-axis", Ray(Vector3(0.6f, 0, -5), Vector3(0, 0, 1)), true, 4.2f,
         Vector3(0.6f, 0, -0.8f), Vector3(0.6f, 0, -0.8f)},
        {"grazing", Ray(Vector3(0, 1, -5), Vector3(0, 0, 1)), true, 5, Vector3(0, 1, 0),
         Vector3(0, 1, 0)},
        {"sphere behind the ray", Ray(Vector3(0, 0, 5), Vector3(0, 0, 1)), false, 0, {}, {}},
        {"passing beside", Ray(Vector3(0, 2, -5), Vector3(0, 0, 1)), false, 0, {}, {}},
        {"leaving from the surface", Ray(Vector3(0, 0, 1), Vector3(0, 0, 1)), false, 0, {}, {}},
        {"entering from the surface", Ray(Vector3(0, 0, -1), Vector3(0, 0, 1)), true, 2,
         Vector3(0, 0, 1), Vector3(0, 0, 1)},
        {"no direction", Ray(Vector3(0, 0, -5), Vector3(0, 0, 0)), false, 0, {}, {}},
    };
    for (const HitCase &c : cases)
        check(unit, c);
}

TEST(Sphere, OffCentreNormalIsScaledByTheRadius)
{
    Sphere s(Vector3(3, 0, 10), 2);
    // The near side is at z = 10 - 2 = 8. The offset from the centre is (0, 0, -2), and dividing
    // by the radius 2 gives the unit normal expected here.
    check(s, {"big sphere", Ray(Vector3(3, 0, 0), Vector3(0, 0, 1)), true, 8, Vector3(3, 0, 8),
              Vector3(0, 0, -1)});
    check(s, {"from the side", Ray(Vector3(-10, 0, 10), Vector3(1, 0, 0)), true, 11,
              Vector3(1, 0, 10), Vector3(-1, 0, 0)});
}

TEST(Sphere, FarAwayStillPrecise)
{
    // The quadratic's terms are large here; double precision keeps the hit on the surface.
    Sphere s(Vector3(10000, 0, 0), 1);
    // With the centre 10000 away, the squared distance less the squared radius is 1e8 - 1. Floats
    // near 1e8 are 8 apart, so in single precision the radius would vanish and the hit would land
    // on the centre.
    check(s, {"far", Ray(Vector3(0, 0, 0), Vector3(1, 0, 0)), true, 9999, Vector3(9999, 0, 0),
              Vector3(-1, 0, 0)});
}

TEST(Plane, Intersections)
{
    Plane facing_viewer(Vector3(0, 0, 0), Vector3(0, 0, -1));
    // The reported normal is the plane's own and is not turned towards the ray: "from behind"
    // expects the same (0, 0, -1) as "head on". As with the sphere, a hit at parameter 0 does not
    // count.
    const HitCase cases[] = {
        {"head on", Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), true, 5, Vector3(0, 0, 0),
         Vector3(0, 0, -1)},
        {"slanted", Ray(Vector3(1, 1, -2), Vector3(1, 0, 1)), true, 2, Vector3(3, 1, 0),
         Vector3(0, 0, -1)},
        {"from behind", Ray(Vector3(0, 0, 5), Vector3(0, 0, -1)), true, 5, Vector3(0, 0, 0),
         Vector3(0, 0, -1)},
        {"parallel", Ray(Vector3(0, 0, -5), Vector3(1, 0, 0)), false, 0, {}, {}},
        {"moving away", Ray(Vector3(0, 0, -5), Vector3(0, 0, -1)), false, 0, {}, {}},
        {"starting on the plane", Ray(Vector3(2, 3, 0), Vector3(0, 0, 1)), false, 0, {}, {}},
    };
    for (const HitCase &c : cases)
        check(facing_viewer, c);
}

TEST(Plane, ThroughItsPointWhereverThePointLies)
{
    // Points away from the origin, on either side and off the normal's line.
    check(Plane(Vector3(0, 0, 3), Vector3(0, 0, 1)),
          {"in front, normal away", Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), true, 8,
           Vector3(0, 0, 3), Vector3(0, 0, 1)});
    // Flipping the normal describes the same plane, so only the reported normal changes, not the
    // distance.
    check(Plane(Vector3(0, 0, 3), Vector3(0, 0, -1)),
          {"in front, normal towards", Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), true, 8,
           Vector3(0, 0, 3), Vector3(0, 0, -1)});
    check(Plane(Vector3(7, -4, 3), Vector3(0, 0, -1)),
          {"off the normal line", Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), true, 8,
           Vector3(0, 0, 3), Vector3(0, 0, -1)});
    // The normal's length cancels out of the distance: (-5 * 2) / (-1 * 2) = 5. The normal comes
    // back with its length of 2.
    check(Plane(Vector3(0, -2, 0), Vector3(0, 2, 0)),
          {"unnormalised normal", Ray(Vector3(1, 3, 1), Vector3(0, -1, 0)), true, 5,
           Vector3(1, -2, 1), Vector3(0, 2, 0)});
}

TEST(Plane, KeepsItsValuesAndDispatchesVirtually)
{
    // Owned through the base type, so destroying it relies on Quadratic having a virtual
    // destructor.
    std::unique_ptr<Quadratic> surface =
        std::make_unique<Plane>(Vector3(1, 2, 3), Vector3(0, 3, 0));
    EXPECT_EQ(surface->pos, Vector3(1, 2, 3));
    // static_cast makes no run-time check; it is valid because the object was created as a Plane
    // just above.
    const Plane &plane = static_cast<const Plane &>(*surface);
    EXPECT_EQ(plane.get_normal(), Vector3(0, 3, 0));
    EXPECT_TRUE(surface->intersects(Ray(Vector3(0, 10, 0), Vector3(0, -1, 0))));

    std::unique_ptr<Quadratic> ball = std::make_unique<Sphere>(Vector3(0, 0, 4), 0.5f);
    // A default ray starts at the origin and looks along +z, so it meets the ball at z = 3.5. The
    // opposite direction leaves both roots negative.
    EXPECT_TRUE(ball->intersects(Ray()));
    EXPECT_FALSE(ball->intersects(Ray(Vector3(0, 0, 0), Vector3(0, 0, -1))));
}
