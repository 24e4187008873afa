// Meshes without GL: cached indices, smooth normals and the plane generator (dynamic arrays only).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/mesh.h"

namespace {

Mesh plane_mesh(Vector2 size, int subdivisions)
{
    Mesh mesh;
    create_plane(mesh, Plane(Vector3(0, 0, 0), Vector3(0, 0, -1)), size, subdivisions);
    return mesh;
}

// The summation as first described: a list of triangle numbers per vertex, every face normal
// computed first, then each vertex sums its list in order.
std::vector<Vector3> normals_by_lists(std::vector<Vertex> vertices, std::vector<Triangle> triangles)
{
    // Float addition depends on order, so a bitwise match needs the same order of addends. Each
    // list has its triangle numbers in ascending order, and a triangle that names a vertex twice
    // is listed twice. Every corner must be below vertices.size().
    std::vector<std::vector<unsigned>> lists(vertices.size());
    for (unsigned t = 0; t < triangles.size(); ++t)
        for (int c = 0; c < 3; ++c)
            lists[triangles[t].v[c]].push_back(t);
    for (Triangle &tri : triangles)
        tri.calculate_normal(vertices.data(), false);
    std::vector<Vector3> normals;
    for (unsigned i = 0; i < vertices.size(); ++i) {
        Vector3 n(0, 0, 0);
        for (unsigned t : lists[i])
            n += triangles[t].normal;
        normals.push_back(n.normalize());
    }
    return normals;
}

bool same_bits(const Vector3 &a, const Vector3 &b)
{
    // Stricter than comparing floats: 0 and -0 count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(RenderMesh, SmallPlaneHasTheDocumentedCorners)
{
    Mesh mesh = plane_mesh(Vector2(2, 2), 0);
    const VertexArray &va = mesh.get_vertex_array();
    const TriangleArray &ta = mesh.get_triangle_array();
    ASSERT_EQ(va.get_count(), 4u);
    ASSERT_EQ(ta.get_count(), 2u);

    struct Expected {
        Vector3 pos;
        float u, v;
    } const expected[4] = {
        {Vector3(-1, 1, 0), 0, 0},
        {Vector3(1, 1, 0), 1, 0},
        {Vector3(-1, -1, 0), 0, 1},
        {Vector3(1, -1, 0), 1, 1},
    };
    for (int i = 0; i < 4; ++i) {
        const Vertex &vert = va.get_data()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(vert.pos, expected[i].pos);
        // create_plane itself fills in the vertex normals from the plane; calculate_normals has
        // not run.
        EXPECT_EQ(vert.normal, Vector3(0, 0, -1));
        for (int set = 0; set < 2; ++set) {
            EXPECT_EQ(vert.tex[set].u, expected[i].u);
            EXPECT_EQ(vert.tex[set].v, expected[i].v);
        }
        EXPECT_EQ(vert.color.r, 1.0f);
        EXPECT_EQ(vert.color.a, 1.0f);
    }
    // Both triangles wind so that their normal agrees with the plane's. For 0, 1, 3 the edges (2,
    // 0, 0) and (2, -2, 0) give the cross product (0, 0, -4), which points to -Z.
    const Index want[2][3] = {{0, 1, 3}, {0, 3, 2}};
    for (int t = 0; t < 2; ++t) {
        const Triangle &tri = ta.get_data()[t];
        EXPECT_EQ(tri.v[0], want[t][0]);
        EXPECT_EQ(tri.v[1], want[t][1]);
        EXPECT_EQ(tri.v[2], want[t][2]);
        // Face normals stay zero until calculate_normals fills them in.
        EXPECT_EQ(tri.normal, Vector3(0, 0, 0));
        EXPECT_EQ(tri.smoothing_group, 0u);
    }
    EXPECT_TRUE(va.get_dynamic());
    EXPECT_TRUE(ta.get_dynamic());
}

TEST(RenderMesh, PlaneSizesAndTheSixteenBitLimit)
{
    // With s subdivisions there are (s + 2) x (s + 2) vertices and 2 x (s + 1) x (s + 1)
    // triangles. For s = 20 that is 22 x 22 = 484 and 2 x 21 x 21 = 882; s = 254 gives 65536
    // vertices, whose last index 65535 just fits in 16 bits.
    struct Case {
        int subdivisions;
        unsigned vertices, triangles;
    } const cases[] = {{1, 9, 8}, {20, 484, 882}, {50, 2704, 5202}, {254, 65536, 130050}};
    for (const Case &c : cases) {
        Mesh mesh = plane_mesh(Vector2(4, 3), c.subdivisions);
        SCOPED_TRACE(c.subdivisions);
        EXPECT_EQ(mesh.get_vertex_array().get_count(), c.vertices);
        EXPECT_EQ(mesh.get_triangle_array().get_count(), c.triangles);
        // The last cell's bottom-right corner is the last vertex: no index wrapped.
        const Triangle &last = mesh.get_triangle_array().get_data()[c.triangles - 2];
        // Each cell adds its triangle with the bottom-right corner at v[2] first, hence the last
        // but one triangle.
        EXPECT_EQ(unsigned(last.v[2]), c.vertices - 1);
        const Vertex &br = mesh.get_vertex_array().get_data()[c.vertices - 1];
        EXPECT_FLOAT_EQ(br.pos.x, 2.0f);
        EXPECT_FLOAT_EQ(br.pos.y, -1.5f);
    }

    // Beyond 256 x 256 vertices the indices would wrap: the mesh is left as it was.
    for (int bad : {255, 300, -1}) {
        // Starts from a valid mesh of 4 vertices and 2 triangles, so a refused call that clears or
        // partly fills the arrays is noticed. 255 would need 257 x 257 = 66049 vertices.
        Mesh mesh = plane_mesh(Vector2(2, 2), 0);
        testing::internal::CaptureStderr();
        create_plane(mesh, Plane(), Vector2(2, 2), bad);
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(mesh.get_vertex_array().get_count(), 4u) << bad;
        EXPECT_EQ(mesh.get_triangle_array().get_count(), 2u) << bad;
    }
}

TEST(RenderMesh, NormalsOfAFlatPlaneFaceMinusZ)
{
    for (int s : {0, 3}) {
        Mesh mesh = plane_mesh(Vector2(2, 2), s);
        Vertex *v = mesh.get_mod_vertex_array().get_mod_data();
        for (unsigned i = 0; i < mesh.get_vertex_array().get_count(); ++i)
            v[i].normal = Vector3(1, 2, 3);  // make sure they are recomputed
        mesh.calculate_normals();
        for (unsigned i = 0; i < mesh.get_vertex_array().get_count(); ++i) {
            const Vector3 n = mesh.get_vertex_array().get_data()[i].normal;
            EXPECT_FLOAT_EQ(n.x, 0.0f);
            EXPECT_FLOAT_EQ(n.y, 0.0f);
            EXPECT_FLOAT_EQ(n.z, -1.0f);
        }
        // Face normals stay unnormalised: twice the triangle's area, pointing out of the front.
        const float cell = 2.0f / float(s + 1);
        const Triangle &t0 = mesh.get_triangle_array().get_data()[0];
        // For s = 3 the cell side is 2 / 4 = 0.5 and z is -0.25; for s = 0 the side is 2 and z is
        // -4.
        EXPECT_FLOAT_EQ(t0.normal.z, -cell * cell);
    }
}

TEST(RenderMesh, SharedVertexLeansTowardsTheLargerFace)
{
    // Vertex 0 is shared by a large triangle in z = 0 and a small one in x = 0.
    const Vertex verts[5] = {
        Vertex(Vector3(0, 0, 0), 0, 0, Color(1.0f)),  Vertex(Vector3(0, 10, 0), 0, 0, Color(1.0f)),
        Vertex(Vector3(10, 0, 0), 0, 0, Color(1.0f)), Vertex(Vector3(0, 1, 0), 0, 0, Color(1.0f)),
        Vertex(Vector3(0, 0, 1), 0, 0, Color(1.0f)),
    };
    const Triangle tris[2] = {Triangle(0, 1, 2), Triangle(0, 3, 4)};
    Mesh mesh(verts, 5, tris, 2);
    // The face normals are (0, 0, -100) and (1, 0, 0), so vertex 0 gets the direction of (1, 0,
    // -100), almost that of the large face. Normalising the faces before summing would make both
    // dot products equal.
    mesh.calculate_normals();
    const Vertex *v = mesh.get_vertex_array().get_data();
    const Vector3 big = mesh.get_triangle_array().get_data()[0].normal.normalized();
    const Vector3 small = mesh.get_triangle_array().get_data()[1].normal.normalized();
    EXPECT_GT(dot(v[0].normal, big), dot(v[0].normal, small));
    EXPECT_NEAR(v[0].normal.length(), 1.0f, 1e-6f);
    // Vertices of only one face take that face's direction.
    EXPECT_NEAR(dot(v[1].normal, big), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(v[4].normal, small), 1.0f, 1e-6f);
}

TEST(RenderMesh, NormalsMatchThePerVertexListSummationBitForBit)
{
    // A bumpy grid plus a triangle naming one vertex twice and a vertex that no triangle uses.
    Mesh mesh = plane_mesh(Vector2(7, 5), 12);
    std::vector<Vertex> verts(
        mesh.get_vertex_array().get_data(),
        mesh.get_vertex_array().get_data() + mesh.get_vertex_array().get_count());
    std::vector<Triangle> tris(
        mesh.get_triangle_array().get_data(),
        mesh.get_triangle_array().get_data() + mesh.get_triangle_array().get_count());
    // Moving every vertex off the plane gives neighbouring faces different normals, so that the
    // order of summation can affect the last bits.
    for (unsigned i = 0; i < verts.size(); ++i)
        verts[i].pos.z = std::sin(0.37f * float(i)) * 3.0f + 0.01f * float(i % 7);
    // Two equal corners make one edge zero, so this face adds a zero normal, twice to vertex 5 and
    // once to vertex 20.
    tris.push_back(Triangle(5, 5, 20));
    verts.push_back(Vertex(Vector3(3, 3, 3), 0, 0, Color(1.0f)));

    mesh.set_data(verts.data(), unsigned(verts.size()), tris.data(), unsigned(tris.size()));
    mesh.calculate_normals();
    // Works on copies of the same input, so it shares no results with the mesh.
    const std::vector<Vector3> want = normals_by_lists(verts, tris);
    const Vertex *got = mesh.get_vertex_array().get_data();
    for (unsigned i = 0; i < want.size(); ++i)
        ASSERT_TRUE(same_bits(got[i].normal, want[i])) << "vertex " << i;
    EXPECT_EQ(got[verts.size() - 1].normal, Vector3(0, 0, 0));  // unused: zero stays zero
}

TEST(RenderMesh, TriangleCornerBeyondTheVerticesIsSkipped)
{
    const Vertex verts[3] = {Vertex(Vector3(0, 0, 0), 0, 0, Color(1.0f)),
                             Vertex(Vector3(1, 0, 0), 0, 0, Color(1.0f)),
                             Vertex(Vector3(0, 1, 0), 0, 0, Color(1.0f))};
    // Vertices 0 and 1 also belong to the triangle with the bad corner. They must still end at (0,
    // 0, 1), so that face may not turn them or spoil the sum.
    const Triangle tris[2] = {Triangle(0, 1, 2), Triangle(0, 1, 9000)};
    Mesh mesh(verts, 3, tris, 2);
    mesh.calculate_normals();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesh.get_vertex_array().get_data()[i].normal, Vector3(0, 0, 1));
}

TEST(RenderMesh, IndexCacheFollowsTheTriangleAccessors)
{
    const Vertex verts[4];
    const Triangle tris[2] = {Triangle(0, 1, 2), Triangle(2, 1, 3)};
    Mesh mesh(verts, 4, tris, 2);
    const IndexArray &ia = mesh.get_index_array();
    ASSERT_EQ(ia.get_count(), 6u);
    const Index want[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(std::memcmp(ia.get_data(), want, sizeof want), 0);
    EXPECT_TRUE(ia.get_dynamic());

    // Change a corner behind the cache's back: only a modifying triangle accessor (or set_data)
    // may make the mesh rebuild its indices.
    Triangle *sneaky = const_cast<Triangle *>(mesh.get_triangle_array().get_data());
    sneaky[0].v[0] = 3;
    // The cached indices are a separate copy of the corners, so the hidden change does not show
    // yet.
    EXPECT_EQ(mesh.get_index_array().get_data()[0], 0);
    mesh.get_mod_vertex_array();
    EXPECT_EQ(mesh.get_index_array().get_data()[0], 0);
    mesh.calculate_normals();  // corners unchanged by it: the cache stays valid
    EXPECT_EQ(mesh.get_index_array().get_data()[0], 0);
    // The call alone drops the cache, even though nothing is written through the returned
    // reference.
    mesh.get_mod_triangle_array();
    EXPECT_EQ(mesh.get_index_array().get_data()[0], 3);

    // set_data without triangles keeps them but still invalidates the cache.
    sneaky = const_cast<Triangle *>(mesh.get_triangle_array().get_data());
    sneaky[1].v[2] = 0;
    Vertex moved[4];
    moved[2].pos = Vector3(5, 6, 7);
    // The cache was rebuilt by the last check above, so only this call can be what makes the new
    // corner visible.
    mesh.set_data(moved, 4, nullptr, 0);
    EXPECT_EQ(mesh.get_vertex_array().get_data()[2].pos, Vector3(5, 6, 7));
    ASSERT_EQ(mesh.get_triangle_array().get_count(), 2u);
    // Entry 5 is corner 2 of triangle 1: 1 * 3 + 2.
    EXPECT_EQ(mesh.get_index_array().get_data()[5], 0);
}

TEST(RenderMesh, CopiesOwnTheirArrays)
{
    Mesh a = plane_mesh(Vector2(2, 2), 1);
    // Builds the index cache first, so that the copies are taken from a mesh that already has one.
    a.get_index_array();
    Mesh b(a);
    Mesh c;
    c = a;
    for (const Mesh *m : {&b, &c}) {
        ASSERT_EQ(m->get_vertex_array().get_count(), 9u);
        EXPECT_NE(m->get_vertex_array().get_data(), a.get_vertex_array().get_data());
        EXPECT_EQ(std::memcmp(m->get_vertex_array().get_data(), a.get_vertex_array().get_data(),
                              9 * sizeof(Vertex)),
                  0);
        ASSERT_EQ(m->get_triangle_array().get_count(), 8u);
        for (unsigned t = 0; t < 8; ++t)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(m->get_triangle_array().get_data()[t].v[c],
                          a.get_triangle_array().get_data()[t].v[c]);
    }
    a.get_mod_vertex_array().get_mod_data()[0].pos = Vector3(9, 9, 9);
    EXPECT_NE(b.get_vertex_array().get_data()[0].pos, Vector3(9, 9, 9));
    // The copied mesh can still supply its indices after the source has changed: 8 triangles with
    // 3 corners each.
    EXPECT_EQ(b.get_index_array().get_count(), 24u);
}
