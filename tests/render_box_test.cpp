// The box generator: each face flat, facing out and textured as seen from outside, and, drawn
// through the engine's default camera with back faces culled, the face turned to the camera is
// the one that shows.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "math/orvmath.h"
#include "orvalis/draw.h"
#include "orvalis/mesh.h"
#include "orvalis/renderstate.h"
#include "support/glcontext.h"

namespace {

const Vector3 SIZE(2.0f, 1.0f, 0.5f);

Mesh box()
{
    Mesh m;
    create_box(m, SIZE);
    return m;
}

}  // namespace

TEST(RenderBox, FacesAreFlatOutwardAndTexturedAsSeenFromOutside)
{
    Mesh m = box();
    ASSERT_EQ(m.get_vertex_array().get_count(), 24u);
    ASSERT_EQ(m.get_triangle_array().get_count(), 12u);
    const Vertex *v = m.get_vertex_array().get_data();
    Vector3 normals[6];
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const Vertex *f = v + 4 * face;
        const Vector3 n = f[0].normal;
        normals[face] = n;
        EXPECT_FLOAT_EQ(n.length(), 1.0f);
        // One axis, and every corner in the face's plane at half the box's size along it.
        const float reach = std::fabs(dot(n, Vector3(SIZE.x, SIZE.y, SIZE.z))) * 0.5f;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(f[c].normal, n);
            EXPECT_FLOAT_EQ(dot(f[c].pos, n), reach);
            EXPECT_FLOAT_EQ(std::fabs(f[c].pos.x), SIZE.x * 0.5f);
            EXPECT_FLOAT_EQ(std::fabs(f[c].pos.y), SIZE.y * 0.5f);
            EXPECT_FLOAT_EQ(std::fabs(f[c].pos.z), SIZE.z * 0.5f);
            EXPECT_EQ(f[c].tex[0].u, float(c % 2));
            EXPECT_EQ(f[c].tex[0].v, float(c / 2));
        }
        // Texture right and texture up, as seen from outside (looking along -n): the engine's
        // camera is left-handed, so right x up points into the face; a mirrored face would not.
        const Vector3 right = f[1].pos - f[0].pos, up = f[0].pos - f[2].pos;
        EXPECT_LT(dot(cross(right, up), n), 0.0f) << "a mirrored texture";
        // Both triangles' face normals point out, as the plane's do.
        for (int t = 0; t < 2; ++t) {
            Triangle tri = m.get_triangle_array().get_data()[2 * face + t];
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(unsigned(tri.v[c]) / 4, unsigned(face));
            tri.calculate_normal(v, true);
            EXPECT_NEAR(dot(tri.normal, n), 1.0f, 1e-6f);
        }
    }
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(normals[a], normals[b]) << "faces " << a << " and " << b;
}

namespace {

class BoxDrawn : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        // The engine's camera and culling; no depth test, so culling alone picks what shows.
        set_default_states();
        set_lighting(false);
        set_zbuffering(false);
        set_viewport(0, 0, 640, 480);
    }
    void TearDown() override { set_default_states(); }
};

std::uint32_t centre_pixel()
{
    std::uint32_t p = 0;
    glReadBuffer(GL_BACK);
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

}  // namespace

// Turned every way, the face whose outward normal meets the camera is the one seen: one colour
// per face, the box five units ahead of the camera (which looks along +z).
TEST_F(BoxDrawn, TheFaceTurnedToTheCameraShows)
{
    const std::uint32_t colours[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u,
                                      0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFF00u};
    Mesh m;
    create_box(m, Vector3(1, 1, 1));
    Vertex *v = m.get_mod_vertex_array().get_mod_data();
    for (unsigned i = 0; i < 24; ++i) {
        const std::uint32_t c = colours[i / 4];
        v[i].color = Color(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                           float((c >> 16) & 0xFF) / 255.0f, 1.0f);
    }
    const struct {
        Vector3 axis;
        float angle;
    } turns[] = {{Vector3(0, 1, 0), 0.0f},  {Vector3(0, 1, 0), PI / 2}, {Vector3(0, 1, 0), -PI / 2},
                 {Vector3(0, 1, 0), PI},    {Vector3(1, 0, 0), PI / 2}, {Vector3(1, 0, 0), -PI / 2},
                 {Vector3(1, 1, 0), PI / 3}};
    bool seen[6] = {};
    for (const auto &turn : turns) {
        Matrix4x4 rotation, place;
        rotation.set_rotation(turn.axis.normalized(), turn.angle);
        place.set_translation(Vector3(0, 0, 5));
        // The face to see: its turned normal points most straight back at the camera.
        int want = 0;
        for (int f = 1; f < 6; ++f)
            if (v[4 * f].normal.transformed(rotation).z <
                v[4 * want].normal.transformed(rotation).z)
                want = f;
        seen[want] = true;
        clear(Color(0.0f));
        set_matrix(XFORM_WORLD, place * rotation);
        draw(m.get_vertex_array(), m.get_index_array());
        EXPECT_EQ(centre_pixel(), colours[want])
            << "turned " << turn.angle << " about " << turn.axis.x << "," << turn.axis.y;
    }
    for (int f = 0; f < 6; ++f)
        EXPECT_TRUE(seen[f]) << "face " << f << " never turned to the camera";
}
