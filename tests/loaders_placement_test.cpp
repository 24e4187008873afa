// Where loaded objects land: 3DS mesh matrices (rotation, scale, mirroring) and keyframer pivots
// and hierarchies in small hand-made files, and every 3DS object of Debian's test models against
// the vertex coordinates the file stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "support/chunk3ds.h"

namespace {

using namespace chunk3ds;

std::unique_ptr<Scene> load(const std::string &bytes, std::string *err = nullptr)
{
    SceneLoadOptions options;
    options.load_textures = false;
    options.normals_cache = false;
    Scene *scene = nullptr;
    testing::internal::CaptureStderr();
    bool ok = LoadSceneFromMemory(reinterpret_cast<const unsigned char *>(bytes.data()),
                                  bytes.size(), "test.3ds", &scene, options);
    std::string text = testing::internal::GetCapturedStderr();
    if (err)
        *err = text;
    EXPECT_TRUE(ok) << text;
    return std::unique_ptr<Scene>(scene);
}

// The object's vertices as the engine places them at time 0, in the file's Z-up axes.
std::vector<Vector3> world_vertices(const SceneObject &o)
{
    std::vector<Vector3> out;
    const Matrix4x4 m = o.get_prs(0).get_matrix();
    const VertexArray &va = o.get_mesh().get_vertex_array();
    for (unsigned i = 0; i < va.get_count(); ++i) {
        Vector3 w = va.get_data()[i].pos.transformed(m);
        out.push_back(Vector3(w.x, w.z, w.y));
    }
    return out;
}

const SceneObject *find(Scene &scene, const std::string &name)
{
    for (const SceneObject *o : scene.get_object_list())
        if (o->name == name)
            return o;
    return nullptr;
}

Chunk axes(const Vector3 &x, const Vector3 &y, const Vector3 &z, const Vector3 &origin)
{
    return Chunk(0x4160, vec(x.x, x.y, x.z) + vec(y.x, y.y, y.z) + vec(z.x, z.y, z.z) +
                             vec(origin.x, origin.y, origin.z));
}

Chunk triangle_object(const std::string &name, const std::vector<Vector3> &v, Chunk matrix)
{
    return object(name, mesh({vertices(v), std::move(matrix), faces({{0, 1, 2}})}));
}

// A track of one key at frame 0 holding `values`; each bit of `spline` (tension, continuity,
// bias, ease to, ease from) puts one spline parameter between the key's flags and its values.
Chunk track(uint16_t id, const std::vector<float> &values, unsigned spline = 0)
{
    std::string body = w16(0) + std::string(8, '\0');
    Chunk::put32(&body, 1);
    Chunk::put32(&body, 0);
    body += w16(spline);
    for (int bit = 0; bit < 16; ++bit)
        if (spline & (1u << bit))
            body += f32(0.25f + float(bit));  // a value no test places anything at
    for (float f : values)
        body += f32(f);
    return Chunk(id, body);
}

struct Node {
    std::string name;
    int id, parent;
    Vector3 pivot, position;
    float angle;  // the key's angle (the keyframer turns the other way round from the mesh matrix)
    Vector3 axis;
    Vector3 scale = Vector3(1, 1, 1);
    unsigned spline = 0;  // the spline flags of all three keys
};

Chunk keyframer(const std::vector<Node> &nodes)
{
    std::vector<Chunk> kids;
    for (const Node &n : nodes) {
        kids.push_back(Chunk(0xB002, "",
                             {Chunk(0xB030, w16(static_cast<unsigned>(n.id))),
                              Chunk(0xB010, str(n.name) + w16(0) + w16(0) +
                                                w16(static_cast<unsigned>(n.parent & 0xFFFF))),
                              Chunk(0xB013, vec(n.pivot.x, n.pivot.y, n.pivot.z)),
                              track(0xB020, {n.position.x, n.position.y, n.position.z}, n.spline),
                              track(0xB021, {n.angle, n.axis.x, n.axis.y, n.axis.z}, n.spline),
                              track(0xB022, {n.scale.x, n.scale.y, n.scale.z}, n.spline)}));
    }
    return Chunk(0xB000, "", kids);
}

void expect_near(const std::vector<Vector3> &got, const std::vector<Vector3> &want, float tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tolerance) << "vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tolerance) << "vertex " << i;
        EXPECT_NEAR(got[i].z, want[i].z, tolerance) << "vertex " << i;
    }
}

}  // namespace

// The file stores world-space vertices and the mesh matrix that placed them; the object's own
// space is the matrix's, and its node puts the vertices back.
TEST(LoadersPlacement, MeshMatricesAndKeyframerPlaceVerticesWhereTheFileHasThem)
{
    const std::vector<Vector3> tri = {Vector3(6, 1, 0), Vector3(5, 2, 1), Vector3(4, 0, 3)};
    const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1), O(0, 0, 0);
    const float half_pi = 1.5707963f;
    struct Case {
        const char *what;
        Chunk matrix;
        std::vector<Node> nodes;  // the keyframer, none without
        Vector3 moved;  // where frame 0 puts the object relative to its stored vertices
        Vector3 engine_scale;
        bool mirrored;
    } cases[] = {
        {"rotation about z",
         axes(Y, X * -1.0f, Z, Vector3(5, 0, 0)),
         {},
         O,
         Vector3(1, 1, 1),
         false},
        {"rotation about a slanted axis",
         axes(Vector3(0, 0.6f, 0.8f), Vector3(0, 0.8f, -0.6f), Vector3(-1, 0, 0), O),
         {},
         O,
         Vector3(1, 1, 1),
         false},
        {"scale",
         axes(X * 2.0f, Y * 3.0f, Z * 4.0f, Vector3(1, 1, 1)),
         {},
         O,
         Vector3(2, 4, 3),
         false},
        {"mirrored", axes(X * -1.0f, Y, Z, Vector3(0, 2, 0)), {}, O, Vector3(1, 1, -1), true},
        // Node position 3 minus pivot 1 is the matrix's origin 2: only with the pivot do they agree.
        {"pivot",
         axes(X, Y, Z, Vector3(2, 0, 0)),
         {{"Tri", 0, -1, Vector3(1, 0, 0), Vector3(3, 0, 0), 0, O}},
         O,
         Vector3(1, 1, 1),
         false},
        // Turned about its pivot: the quarter turn about z takes the pivot (1, 0, 0) to (0, 1, 0),
        // so the matrix's origin is the position 3 less that, not less the pivot itself.
        {"pivot with a rotation",
         axes(Y, X * -1.0f, Z, Vector3(3, -1, 0)),
         {{"Tri", 0, -1, Vector3(1, 0, 0), Vector3(3, 0, 0), -half_pi, Z}},
         O,
         Vector3(1, 1, 1),
         false},
        // A pivot on z alone, turned a quarter about x: it lands at (0, -2, 0).
        {"pivot along z with a rotation about x",
         axes(X, Z, Y * -1.0f, Vector3(0, 2, 0)),
         {{"Tri", 0, -1, Vector3(0, 0, 2), O, -half_pi, X}},
         O,
         Vector3(1, 1, 1),
         false},
        // Scale keys scale the node's own axes before its rotation turns them.
        {"scale key under a rotation",
         axes(Y * 2.0f, X * -3.0f, Z * 4.0f, Vector3(1, 2, 3)),
         {{"Tri", 0, -1, O, Vector3(1, 2, 3), -half_pi, Z, Vector3(2, 3, 4)}},
         O,
         Vector3(2, 4, 3),
         false},
        // The child's key is relative to its parent, turned a quarter about z: (0, 5, 0) becomes
        // (-5, 0, 0) from the parent's (10, 0, 0).
        {"parent and child",
         axes(Y, X * -1.0f, Z, Vector3(5, 0, 0)),
         {{"Parent", 0, -1, O, Vector3(10, 0, 0), -half_pi, Z},
          {"Tri", 1, 0, O, Vector3(0, 5, 0), 0, O}},
         O,
         Vector3(1, 1, 1),
         false},
        // A position key away from the matrix's origin moves the object at frame 0.
        {"keyed elsewhere",
         axes(X, Y, Z, O),
         {{"Tri", 0, -1, O, Vector3(0, 0, 7), 0, O}},
         Vector3(0, 0, 7),
         Vector3(1, 1, 1),
         false},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Chunk> edit = {triangle_object("Tri", tri, c.matrix)};
        if (!c.nodes.empty() && c.nodes[0].name == "Parent")
            edit.push_back(triangle_object("Parent", tri, axes(X, Y, Z, O)));
        std::vector<Chunk> after;
        if (!c.nodes.empty())
            after.push_back(keyframer(c.nodes));
        std::string err;
        std::unique_ptr<Scene> scene = load(file3ds(edit, after), &err);
        ASSERT_TRUE(scene);
        EXPECT_EQ(err, "");
        const SceneObject *o = find(*scene, "Tri");
        ASSERT_NE(o, nullptr);
        std::vector<Vector3> want;
        for (const Vector3 &v : tri)
            want.push_back(v + c.moved);
        expect_near(world_vertices(*o), want, 1e-4f);
        const PRS prs = o->get_prs(XFORM_LOCAL_PRS);
        EXPECT_NEAR(prs.scale.x, c.engine_scale.x, 1e-5f);
        EXPECT_NEAR(prs.scale.y, c.engine_scale.y, 1e-5f);
        EXPECT_NEAR(prs.scale.z, c.engine_scale.z, 1e-5f);
        // The stored face (0, 1, 2) is (0, 2, 1) after the axis swap; mirrored, it turns back.
        const Triangle &t = o->get_mesh().get_triangle_array().get_data()[0];
        EXPECT_EQ(t.v[1], c.mirrored ? 1 : 2);
        EXPECT_EQ(t.v[2], c.mirrored ? 2 : 1);
    }
}

// Every spline flag announces one parameter before the key's values; a key with any of them
// still places the object at its position, turned and scaled by its other keys.
TEST(LoadersPlacement, SplineParametersOfEachFlagAreSkipped)
{
    const std::vector<Vector3> tri = {Vector3(6, 1, 0), Vector3(5, 2, 1), Vector3(4, 0, 3)};
    const float half_pi = 1.5707963f;
    const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    struct Case {
        const char *what;
        unsigned flags;
    } const cases[] = {
        {"none", 0},          {"tension", 0x01},
        {"continuity", 0x02}, {"bias", 0x04},
        {"ease to", 0x08},    {"ease from", 0x10},
        {"all five", 0x1F},   {"tension and ease from", 0x11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Turned a quarter about z, scaled, keyed 7 up from the matrix's origin.
        Node n{"Tri", 0, -1, Vector3(0, 0, 0), Vector3(1, 2, 10), -half_pi, Z, Vector3(2, 3, 4)};
        n.spline = c.flags;
        std::string err;
        std::unique_ptr<Scene> scene =
            load(file3ds({triangle_object("Tri", tri,
                                          axes(Y * 2.0f, X * -3.0f, Z * 4.0f, Vector3(1, 2, 3)))},
                         {keyframer({n})}),
                 &err);
        ASSERT_TRUE(scene);
        EXPECT_EQ(err, "");
        const SceneObject *o = find(*scene, "Tri");
        ASSERT_NE(o, nullptr);
        std::vector<Vector3> want;
        for (const Vector3 &v : tri)
            want.push_back(v + Vector3(0, 0, 7));
        expect_near(world_vertices(*o), want, 1e-4f);
    }
}

// A parent the loader cannot place (a camera's node) leaves the child where its mesh matrix is.
TEST(LoadersPlacement, ChildOfACameraKeepsItsMeshMatrix)
{
    const std::vector<Vector3> tri = {Vector3(6, 1, 0), Vector3(5, 2, 1), Vector3(4, 0, 3)};
    Chunk camera_node(
        0xB003, "",
        {Chunk(0xB030, w16(0)), Chunk(0xB010, str("Cam") + w16(0) + w16(0) + w16(0xFFFF)),
         track(0xB020, {100, 0, 0})});
    Chunk kf(0xB000, "",
             {camera_node,
              keyframer({{"Tri", 1, 0, Vector3(), Vector3(50, 0, 0), 0, Vector3()}}).kids[0]});
    std::unique_ptr<Scene> scene =
        load(file3ds({triangle_object("Tri", tri,
                                      axes(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1),
                                           Vector3(5, 0, 0)))},
                     {kf}));
    ASSERT_TRUE(scene);
    const SceneObject *o = find(*scene, "Tri");
    ASSERT_NE(o, nullptr);
    expect_near(world_vertices(*o), tri, 1e-5f);
}

namespace {

struct StoredObject {
    std::string name;
    Vector3 min, max;
};

// The vertex bounds each mesh of a 3DS file stores, read straight from its chunks.
std::vector<StoredObject> stored_bounds(const std::string &d)
{
    std::vector<StoredObject> out;
    auto u16 = [&d](std::size_t p) {
        return unsigned(uint8_t(d[p])) | unsigned(uint8_t(d[p + 1])) << 8;
    };
    auto u32 = [&](std::size_t p) { return uint32_t(u16(p)) | uint32_t(u16(p + 2)) << 16; };
    auto f = [&](std::size_t p) {
        uint32_t bits = u32(p);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    std::string name;
    std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t pos, std::size_t end) {
        while (pos + 6 <= end) {
            unsigned id = u16(pos);
            std::size_t len = u32(pos + 2);
            if (len < 6 || pos + len > end)
                return;
            std::size_t body = pos + 6;
            if (id == 0x4D4D || id == 0x3D3D || id == 0x4100) {
                walk(body, pos + len);
            } else if (id == 0x4000) {
                std::size_t zero = d.find('\0', body);
                name = d.substr(body, zero - body);
                walk(zero + 1, pos + len);
            } else if (id == 0x4110) {
                unsigned n = u16(body);
                StoredObject s{name, Vector3(1e30f, 1e30f, 1e30f), Vector3(-1e30f, -1e30f, -1e30f)};
                for (unsigned i = 0; i < n; ++i) {
                    Vector3 v(f(body + 2 + 12 * i), f(body + 6 + 12 * i), f(body + 10 + 12 * i));
                    s.min = Vector3(std::min(s.min.x, v.x), std::min(s.min.y, v.y),
                                    std::min(s.min.z, v.z));
                    s.max = Vector3(std::max(s.max.x, v.x), std::max(s.max.y, v.y),
                                    std::max(s.max.z, v.z));
                }
                out.push_back(s);
            }
            pos += len;
        }
    };
    walk(0, d.size());
    return out;
}

}  // namespace

// 3DS stores world-space vertices: every object lands on them at time 0, except where the
// keyframer's first key puts it elsewhere.
TEST(LoadersPlacement, DebianModelsLandOnTheirStoredVertices)
{
    const std::string dir = "/usr/share/assimp/models/3DS/", glmark = "/usr/share/glmark2/models/";
    const std::vector<std::string> files = {dir + "test1.3ds",
                                            dir + "RotatingCube.3DS",
                                            dir + "cube_with_diffuse_texture.3DS",
                                            dir + "cube_with_specular_texture.3DS",
                                            dir + "cubes_with_alpha.3DS",
                                            dir + "CameraRollAnim.3ds",
                                            dir + "CameraRollAnimWithChildObject.3ds",
                                            dir + "TargetCameraAnim.3ds",
                                            dir + "fels.3ds",
                                            glmark + "asteroid-low.3ds",
                                            glmark + "cube.3ds",
                                            glmark + "horse.3ds",
                                            glmark + "cat.3ds"};
    // RotatingCube's rotation track starts at 0.14 rad about x; its vertices were stored at a
    // later frame of the turn, so at time 0 the cube is elsewhere (as the ASE export of the
    // same scene, written at frame 0, has it).
    const std::string moved_at_frame_0 = dir + "RotatingCube.3DS";
    int checked = 0;
    for (const std::string &path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        SCOPED_TRACE(path);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::unique_ptr<Scene> scene = load(bytes);
        ASSERT_TRUE(scene);
        for (const StoredObject &s : stored_bounds(bytes)) {
            SCOPED_TRACE(s.name);
            const SceneObject *o = find(*scene, s.name);
            if (!o)
                continue;  // a curve
            std::vector<Vector3> w = world_vertices(*o);
            Vector3 lo = w[0], hi = w[0];
            for (const Vector3 &v : w) {
                lo = Vector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
                hi = Vector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
            }
            float tolerance = 1e-4f * std::max((s.max - s.min).length(), 1e-3f);
            bool same = (lo - s.min).length() <= tolerance && (hi - s.max).length() <= tolerance;
            EXPECT_EQ(same, path != moved_at_frame_0)
                << "world " << lo << ".." << hi << ", stored " << s.min << ".." << s.max;
            ++checked;
        }
    }
    if (!checked)
        GTEST_SKIP() << "assimp-testmodels and glmark2-data are not installed";
}
