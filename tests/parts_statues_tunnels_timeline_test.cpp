// Timelines of the statues, tunnel and second tunnel parts: blur intervals and the negative
// switch, the morph's halves, the camera rigs, the twist's gate and zones, the second tunnel's
// positions, slide, band and torus. No GL.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/geometry.h"
#include "part_statues.h"
#include "part_tunnel.h"
#include "part_tunnel2.h"
#include "support/glcontext.h"

namespace {

// Compares each component on its own, so `tol` bounds the error per axis, not the distance. `what`
// names the case, as failures are reported from inside this helper.
void expect_near(const Vector3 &got, const Vector3 &want, float tol, const std::string &what)
{
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// ---- statues ----

TEST(StatuesTimeline, BlurIntervalsAreOpenAndSwellToOneInTheirMiddles)
{
    // The amounts follow a half sine over each interval. The first runs from 7000 to 11000, so
    // 8000 is a quarter in and sin(pi / 4) = 0.70711. The second runs from 22500 to 28000, with
    // its middle at 25250. Both end points count as off.
    struct Case {
        unsigned long t;
        bool on;
        int interval;
        float amount;
    } cases[] = {
        {0, false, -1, 0.0f},      {7000, false, -1, 0.0f},   {7001, true, 0, 0.0008f},
        {8000, true, 0, 0.70711f}, {9000, true, 0, 1.0f},     {10999, true, 0, 0.0008f},
        {11000, false, -1, 0.0f},  {15000, false, -1, 0.0f},  {22500, false, -1, 0.0f},
        {25250, true, 1, 1.0f},    {27999, true, 1, 0.0006f}, {28000, false, -1, 0.0f},
        {40000, false, -1, 0.0f},
    };
    for (const Case &c : cases) {
        StatuesBlur b = statues_blur(c.t);
        EXPECT_EQ(b.on, c.on) << "T = " << c.t;
        // Outside the blurs only the flag is checked; the -1 and 0 in those rows are fillers.
        if (!c.on)
            continue;
        EXPECT_EQ(b.interval, c.interval) << "T = " << c.t;
        EXPECT_NEAR(b.amount, c.amount, 2e-4f) << "T = " << c.t;
    }
    // The position within the interval: (9000 - 7000) / 4000.
    EXPECT_FLOAT_EQ(statues_blur(9000).u, 0.5f);
}

TEST(StatuesTimeline, NegativeRunsBetweenTheMiddlesOfTheBlurs)
{
    // One run of the part frame by frame, millisecond by millisecond, carrying the switch.
    bool negative = false;
    // Zero stands for "not seen yet", which works because no switch is expected at time 0.
    unsigned long first_on = 0, first_off = 0;
    for (unsigned long t = 0; t <= 32000; ++t) {
        bool before = negative;
        // The function gets the last value passed back in, so the result depends on the frames
        // that came before.
        negative = statues_negative(t, negative);
        if (t == 8999 || t == 9000) {
            EXPECT_FALSE(negative) << "T = " << t;
        }
        if (!before && negative && !first_on)
            first_on = t;
        if (before && !negative && !first_off)
            first_off = t;
    }
    // The switches come one millisecond after the middles, 9000 and 25250, because the middle
    // itself still belongs to the first half.
    EXPECT_EQ(first_on, 9001u);
    EXPECT_EQ(first_off, 25251u);
    EXPECT_FALSE(negative);

    // Outside the second half of an interval the value carried in stays.
    struct Case {
        unsigned long t;
        bool before, after;
    } cases[] = {
        {0, true, true},      {8999, true, true},    {9001, false, true},
        {15000, true, true},  {15000, false, false}, {25250, true, true},
        {25251, true, false}, {30000, true, true},   {11000, false, false},
    };
    // The row at 30000 shows what a skipped blur does: with no frame in its second half, the
    // negative stays on.
    for (const Case &c : cases)
        EXPECT_EQ(statues_negative(c.t, c.before), c.after)
            << "T = " << c.t << " from " << c.before;
}

TEST(StatuesMorph, HalvesGoThereAndBackWithoutJumps)
{
    // Each half runs its fraction from 0 towards 1 and the next begins at 0 again. For 6100, 6100
    // / 2000 = 3.05: three halves are done, the fourth goes back, and the fraction is 0.05.
    struct Case {
        std::uint32_t t;
        bool back;
        float f;
    } cases[] = {
        {0, false, 0.0f},   {1000, false, 0.5f}, {1999, false, 0.9995f}, {2000, true, 0.0f},
        {3000, true, 0.5f}, {4000, false, 0.0f}, {6100, true, 0.05f},
    };
    for (const Case &c : cases) {
        MorphPhase p = morph_phase(c.t, 2000);
        EXPECT_EQ(p.back, c.back) << "time " << c.t;
        EXPECT_NEAR(p.f, c.f, 1e-5f) << "time " << c.t;
    }
    // Another half period shows that 2000 is not built in: 3150 / 2100 = 1.5, the middle of the
    // way back.
    MorphPhase p = morph_phase(2100 + 1050, 2100);  // the second pass's half period
    EXPECT_TRUE(p.back);
    EXPECT_NEAR(p.f, 0.5f, 1e-6f);

    // The second vertex moves in two axes and its y changes sign, so a mixed-up axis or a wrong
    // direction shows in the results.
    Vertex a[2], b[2];
    a[0].pos = Vector3(1, 0, 0);
    a[1].pos = Vector3(0, 2, 0);
    b[0].pos = Vector3(3, 0, 0);
    b[1].pos = Vector3(0, -2, 4);
    // Each call starts from fresh output vertices with a marked normal and colour, so nothing
    // carries over between times and a write to either marked field is noticed.
    auto shape_at = [&](std::uint32_t t) {
        Vertex out[2];
        out[0].normal = Vector3(0, 0, -1);
        out[1].color = Color(0.25f, 0.5f, 0.75f, 1.0f);
        morph_vertices(a, b, out, 2, t, 2000);
        // Only the positions are written.
        EXPECT_EQ(out[0].normal, Vector3(0, 0, -1));
        EXPECT_EQ(out[1].color, Color(0.25f, 0.5f, 0.75f, 1.0f));
        return std::vector<Vector3>{out[0].pos, out[1].pos};
    };
    // At the turn the result is the second shape times 0.6: 3 becomes 1.8, and (-2, 4) becomes
    // (-1.2, 2.4).
    std::vector<Vector3> s = shape_at(2000);  // exactly the second shape, at 0.6
    expect_near(s[0], Vector3(1.8f, 0, 0), 1e-6f, "2000 #0");
    expect_near(s[1], Vector3(0, -1.2f, 2.4f), 1e-6f, "2000 #1");
    s = shape_at(4000);  // exactly the first again
    expect_near(s[0], Vector3(0.6f, 0, 0), 1e-6f, "4000 #0");
    expect_near(s[1], Vector3(0, 1.2f, 0), 1e-6f, "4000 #1");
    s = shape_at(3000);  // halfway back
    // The mean of 1 and 3 is 2, times 0.6 is 1.2. For the other vertex y cancels out and z is 2 *
    // 0.6 = 1.2.
    expect_near(s[0], Vector3(1.2f, 0, 0), 1e-6f, "3000 #0");
    expect_near(s[1], Vector3(0, 0, 1.2f), 1e-6f, "3000 #1");
    // Either side of a turn the shapes meet.
    for (std::uint32_t turn : {2000u, 4000u, 6000u}) {
        // In one millisecond the faster vertex moves about 5.66 * 0.6 / 2000 = 0.0017, well under
        // the limit, while a jump to the other shape would be over 3.
        std::vector<Vector3> before = shape_at(turn - 1), after = shape_at(turn);
        for (int i = 0; i < 2; ++i)
            EXPECT_LT((before[i] - after[i]).length(), 0.01f) << "turn at " << turn;
    }
}

TEST(StatuesCamera, FollowsThePathAndStaysAtItsEnd)
{
    // The stretches are deliberately uneven, 10 and 30 long. Without arc length parametrization,
    // halfway in time would be near the middle control point at x = 10 instead of x = 20.
    CatmullRomSpline path;
    path.add_control_point(Vector3(0, 5, 0));
    path.add_control_point(Vector3(10, 5, 0));
    path.add_control_point(Vector3(40, 5, 0));
    Camera cam;
    // A position away from the origin, so that the check below proves the rig resets it.
    cam.set_position(Vector3(7, 7, 7), XFORM_LOCAL_PRS);
    rig_path_camera(cam, path);

    EXPECT_TRUE(path.get_arc_parametrization());
    EXPECT_EQ(cam.get_prs(XFORM_LOCAL_PRS).position, Vector3(0, 0, 0));
    expect_near(cam.get_prs(0).position, Vector3(0, 5, 0), 1e-3f, "start");
    // Equal times cover equal distances: halfway in time is halfway along the path.
    expect_near(cam.get_prs(16000).position, Vector3(20, 5, 0), 0.5f, "middle");
    expect_near(cam.get_prs(32000).position, Vector3(40, 5, 0), 1e-3f, "end");
    expect_near(cam.get_prs(45000).position, Vector3(40, 5, 0), 1e-3f, "after the end");
}

// ---- tunnel ----

TEST(TunnelTimeline, RollAngle)
{
    // The argument is in milliseconds and the angle is worked out in seconds. 3142 ms is 0.0004 s
    // past pi, hence the wider tolerance there.
    EXPECT_NEAR(tunnel_roll(0), 2.5f, 1e-6f);
    EXPECT_NEAR(tunnel_roll(3142), 0.5f, 2e-3f);  // t close to pi: 0 + 0 + 1/2
    EXPECT_NEAR(tunnel_roll(6283), -1.5f, 1e-3f);  // t close to 2 pi: -2 + 0 + 1/2
}

TEST(TunnelCamera, CirclesLookingAhead)
{
    // Both points start away from the origin to show that the rig clears them.
    TargetCamera cam(Vector3(3, 4, 5), Vector3(9, 9, 9));
    rig_circle_camera(cam);
    EXPECT_EQ(cam.get_prs(XFORM_LOCAL_PRS).position, Vector3(0, 0, 0));
    EXPECT_EQ(cam.get_target(XFORM_LOCAL_PRS), Vector3(0, 0, 0));

    // The eye is at (50 sin t, 0, 50 cos t) with t in seconds, which gives the far side after pi
    // seconds and the x axis after pi / 2.
    expect_near(cam.get_prs(0).position, Vector3(0, 0, 50), 1e-4f, "eye at 0");
    expect_near(cam.get_target(0), Vector3(35.868f, 0, 34.835f), 1e-2f, "target at 0");
    expect_near(cam.get_prs(3142).position, Vector3(0, 0, -50), 0.05f, "eye at pi s");
    expect_near(cam.get_prs(1571).position, Vector3(50, 0, 0), 0.05f, "eye at pi/2 s");
    // Always on the circle, always 0.8 rad ahead.
    for (std::uint32_t t : {0u, 777u, 5000u, 20000u}) {
        Vector3 eye = cam.get_prs(t).position, target = cam.get_target(t);
        EXPECT_NEAR(eye.length(), 50.0f, 1e-3f) << t;
        EXPECT_NEAR(target.length(), 50.0f, 1e-3f) << t;
        // Two points 0.8 rad apart on a circle of radius 50 are joined by a chord of 2 * 50 *
        // sin(0.4), about 38.9. The chord is the same ahead or behind; the target at time 0 above
        // settles the direction.
        EXPECT_NEAR((target - eye).length(), 2.0f * 50.0f * std::sin(0.4f), 1e-2f) << t;
    }
}

// ---- second tunnel ----

TEST(Tunnel2Twist, UpdatesAtMostEvery33MsAndAgesTheZones)
{
    TwistState s;
    for (int i = 0; i < TWIST_ZONES; ++i)
        EXPECT_FLOAT_EQ(s.zones[i].radius, 0.4f * float(i + 1));

    // An update needs more than 33 ms since the last one, counted from 0 at first: 67 is exactly
    // 33 after 34 and is refused, 68 passes. After the step back to 10 the count runs from there,
    // so 30 is too early and 44 passes.
    struct Step {
        std::uint32_t t;
        bool updates;
    } steps[] = {
        {0, false},  {20, false},  {33, false}, {34, true}, {54, false}, {67, false},
        {68, true},  {101, false}, {102, true}, {10, true},  // the part was restarted: an earlier time updates at once
        {30, false}, {44, true},
    };
    Quaternion previous_zone0;
    for (const Step &st : steps) {
        // A full copy, needed both to show that a refused call changes nothing and to compare
        // zones with their inner neighbours as they were before the update.
        TwistState before = s;
        EXPECT_EQ(twist_zones(s, st.t), st.updates) << "time " << st.t;
        if (!st.updates) {
            EXPECT_EQ(s.last_update, before.last_update) << "time " << st.t;
            EXPECT_EQ(s.spin, before.spin) << "time " << st.t;
            for (int i = 0; i < TWIST_ZONES; ++i)
                EXPECT_EQ(s.zones[i].orientation, before.zones[i].orientation)
                    << st.t << " zone " << i;
            continue;
        }
        EXPECT_EQ(s.last_update, st.t);
        // Each zone takes the orientation its inner neighbour had before this update, so a turn of
        // the centre moves outwards by one zone per update. Shifting from the inside out would
        // spread a single orientation over all zones at once.
        for (int i = 1; i < TWIST_ZONES; ++i) {
            EXPECT_EQ(s.zones[i].orientation, before.zones[i - 1].orientation)
                << st.t << " zone " << i;
            EXPECT_EQ(s.zones[i].matrix, s.zones[i].orientation.get_rotation_matrix());
        }
        EXPECT_EQ(s.zones[0].matrix, s.zones[0].orientation.get_rotation_matrix());
        EXPECT_NE(s.zones[0].orientation, before.zones[0].orientation) << "time " << st.t;
    }
}

TEST(Tunnel2Twist, FirstUpdateTurnsTheCentreAboutTheSpunAxis)
{
    TwistState s;
    ASSERT_TRUE(twist_zones(s, 34));
    // t = 0.034 s: angle = sin(t) / 10 + cos(2t) / 20; axis (1, 0, 1) turned 0.1 rad about z.
    const float angle = 0.0532838f;
    const Quaternion &q = s.zones[0].orientation;
    // A rotation quaternion's scalar part is the cosine of half the angle, and its vector part is
    // the axis scaled by the sine of that half, hence the doubling here and the normalizing below.
    EXPECT_NEAR(2.0f * std::acos(q.s), angle, 1e-5f);
    Vector3 axis = q.v.normalized();
    expect_near(axis, Vector3(std::cos(0.1f), std::sin(0.1f), 1.0f).normalized(), 1e-4f, "axis");
    // They took over what their inner neighbours held before the update, and that was still no
    // rotation.
    for (int i = 1; i < TWIST_ZONES; ++i)
        EXPECT_EQ(s.zones[i].orientation, Quaternion()) << "zone " << i;
}

TEST(Tunnel2Twist, VerticesTakeTheirZonesMatrix)
{
    TwistState s;
    // A zone's radius belongs to the zone itself: 0.4 is still in zone 0 and 8.0 in the last,
    // number 19. Anything farther out gives -1.
    struct Case {
        float r;
        int zone;
    } cases[] = {{0.0f, 0}, {0.4f, 0}, {0.41f, 1}, {0.8f, 1}, {4.0f, 9}, {8.0f, 19}, {8.01f, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(twist_zone_index(s, c.r), c.zone) << "r = " << c.r;

    // Distinct matrices per zone: a few updates apart.
    for (std::uint32_t t = 34; t < 34 * 6; t += 34)
        ASSERT_TRUE(twist_zones(s, t));
    Vertex rest[3], out[3];
    rest[0].pos = Vector3(0.0f, 0.3f, 0.0f);  // zone 0
    rest[1].pos = Vector3(0.0f, 0.0f, -1.0f);  // zone 2
    rest[2].pos = Vector3(9.0f, 0.0f, 0.0f);  // beyond every zone
    // Marks the output, so that a skipped vertex and any write to the texture coordinates can be
    // recognised afterwards.
    for (Vertex &v : out) {
        v.pos = Vector3(-5, -5, -5);
        v.tex[0] = TexCoord(0.25f, 0.75f);
    }
    StderrCapture err;
    twist_vertices(s, rest, out, 3);
    std::string text = err.finish();
    expect_near(out[0].pos, rest[0].pos.transformed(s.zones[0].matrix), 1e-6f, "zone 0");
    expect_near(out[1].pos, rest[1].pos.transformed(s.zones[2].matrix), 1e-6f, "zone 2");
    EXPECT_GT((out[1].pos - rest[1].pos.transformed(s.zones[0].matrix)).length(), 1e-5f)
        << "the outer ring should show an older wobble than the centre";
    // A vertex beyond the zones is reported and skipped: the output keeps its old content and does
    // not get the rest position.
    EXPECT_EQ(out[2].pos, Vector3(-5, -5, -5));
    EXPECT_EQ(text, "vertex out of any zone!\n");
    for (const Vertex &v : out) {
        EXPECT_EQ(v.tex[0].u, 0.25f);
        EXPECT_EQ(v.tex[0].v, 0.75f);
    }
}

TEST(Tunnel2Timeline, RiseSlideTorusAndBand)
{
    // A straight rise of 20 units in 2000 ms, or 0.01 per millisecond, which then stays at 0.
    struct Height {
        unsigned long t;
        float y;
    } heights[] = {{0, -20.0f}, {1000, -10.0f}, {1999, -0.01f}, {2000, 0.0f}, {30000, 0.0f}};
    for (const Height &h : heights)
        EXPECT_NEAR(tunnel2_thing_height(h.t), h.y, 1e-4f) << "T = " << h.t;

    EXPECT_NEAR(tunnel2_slide(0), 0.0f, 1e-6f);
    // At half time the slide is sin(pi / 4) = 0.70711, so the picture, one unit wide, begins
    // 0.29289 left of the screen.
    EXPECT_NEAR(tunnel2_slide(1000) - 1.0f, -0.29289f, 1e-4f);  // the picture's left edge
    EXPECT_NEAR(tunnel2_slide(1999), 1.0f, 1e-5f);
    EXPECT_EQ(tunnel2_slide(2000), 1.0f);
    EXPECT_EQ(tunnel2_slide(20000), 1.0f);

    EXPECT_FALSE(tunnel2_torus_shown(0));
    EXPECT_FALSE(tunnel2_torus_shown(10999));
    EXPECT_TRUE(tunnel2_torus_shown(11000));

    // The band is 0.3 wide and its left edge covers one unit in 7000 ms, starting from -0.3: at
    // 17500 it is at -0.3 + 0.5 = 0.2. It keeps going past the right side until 24000, which is no
    // longer included, while 14000 is.
    struct Band {
        unsigned long t;
        bool shown;
        float x0, x1;
    } bands[] = {
        {0, false, 0, 0},          {13999, false, 0, 0},      {14000, true, -0.3f, 0.0f},
        {17500, true, 0.2f, 0.5f}, {21000, true, 0.7f, 1.0f}, {23999, true, 1.12843f, 1.42843f},
        {24000, false, 0, 0},
    };
    for (const Band &b : bands) {
        // Values no band has, so corners left unwritten fail the checks below. They are not looked
        // at when no band is shown.
        Vector2 c1(9, 9), c2(9, 9);
        ASSERT_EQ(tunnel2_negative_band(b.t, c1, c2), b.shown) << "T = " << b.t;
        if (!b.shown)
            continue;
        EXPECT_NEAR(c1.x, b.x0, 1e-4f) << "T = " << b.t;
        EXPECT_NEAR(c2.x, b.x1, 1e-4f) << "T = " << b.t;
        EXPECT_FLOAT_EQ(c1.y, 0.3f);
        EXPECT_FLOAT_EQ(c2.y, 0.7f);
    }
}

}  // namespace
