// The 3DS scene loader on small hand-built files (conversions, local axes, materials, lights,
// cameras, curves, the normals cache), damaged files, and every 3DS file of the Debian packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/light.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "orvalis/textures.h"
#include "support/chunk3ds.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

using namespace chunk3ds;

// The sound object that the tests put beside a damaged or unusual part, to see whether the reader
// still gets to it.
const Chunk TRIANGLE =
    object("Tri", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({{0, 1, 2}})}));

// What one load gave. A damaged file can set ok and still leave a line in err, so tests check the
// two separately.
struct Loaded {
    std::unique_ptr<Scene> scene;
    bool ok = false;
    std::string err;
};

// Loads a file image from memory. Textures are off because the map names in these files stand for
// no pictures, and the normals cache is off by default so that normals come from the mesh itself.
// The name only has to identify the file in messages.
Loaded load(const std::string &bytes, const char *name = "test.3ds", bool cache = false)
{
    Loaded r;
    SceneLoadOptions o;
    o.load_textures = false;
    o.normals_cache = cache;
    // Starts as null, so the result holds no scene when the loader stores none.
    Scene *s = nullptr;
    // Holds back what the loader prints from here until finish(), which returns it for the test to
    // compare.
    StderrCapture capture;
    r.ok = LoadSceneFromMemory(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                               name, &s, o);
    r.err = capture.finish();
    r.scene.reset(s);
    return r;
}

// For values that went through arithmetic such as a change of frame. Where the loader merely swaps
// components, the tests compare exactly. A failure is reported at these lines, so the caller's
// place has to be found from the test's name.
void expect_near(const Vector3 &a, const Vector3 &b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

// The loader swaps Y and Z, so the file's (1, 2, 3) becomes (1, 3, 2). Swapping two axes mirrors
// the mesh, and reversing each face from 0, 1, 2 to 0, 2, 1 keeps its front side in front.
TEST(Loaders3ds, MeshWithoutLocalAxesKeepsSwappedVerticesAndReversedFaces)
{
    Loaded r = load(file3ds(
        {object("Tri", mesh({vertices({{1, 2, 3}, {4, 5, 6}, {7, 9, 8}}), faces({{0, 1, 2}})}))}));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.err, "");
    SceneObject *o = r.scene->get_object("Tri");
    ASSERT_NE(o, nullptr);
    // Points into the mesh that the scene owns, so it is good only while r lives.
    const Vertex *v = o->get_mesh().get_vertex_array().get_data();
    EXPECT_EQ(v[0].pos, Vector3(1, 3, 2));
    EXPECT_EQ(v[2].pos, Vector3(7, 8, 9));
    const Triangle &t = o->get_mesh().get_triangle_array().get_data()[0];
    EXPECT_EQ(t.v[0], 0);
    EXPECT_EQ(t.v[1], 2);
    EXPECT_EQ(t.v[2], 1);
    // Without an axes chunk the vertices stay where the file puts them, and the object sits at the
    // origin.
    PRS prs = o->get_prs(XFORM_LOCAL_PRS);
    EXPECT_EQ(prs.position, Vector3(0, 0, 0));
    EXPECT_NEAR(prs.rotation.s, 1.0f, 1e-6);
    // Normals computed (no cache): unit length.
    EXPECT_NEAR(v[0].normal.length(), 1.0f, 1e-5);
}

TEST(Loaders3ds, LocalAxesMoveTheMeshIntoItsOwnFrame)
{
    // Identity axes (rows X, Y, Z as the file writes them) and origin (10, 0, 0).
    Chunk axes(0x4160, vec(1, 0, 0) + vec(0, 1, 0) + vec(0, 0, 1) + vec(10, 0, 0));
    // The vertex (1, 2, 3) is swapped to (1, 3, 2), and the origin (10, 0, 0) is then taken off,
    // which gives (-9, 3, 2). The origin becomes the object's position, so position and vertex
    // together still give the place the file meant.
    Loaded r = load(file3ds({object(
        "Box", mesh({vertices({{1, 2, 3}, {0, 0, 0}, {0, 1, 0}}), axes, faces({{0, 1, 2}})}))}));
    ASSERT_TRUE(r.ok) << r.err;
    SceneObject *o = r.scene->get_object("Box");
    ASSERT_NE(o, nullptr);
    expect_near(o->get_mesh().get_vertex_array().get_data()[0].pos, Vector3(-9, 3, 2));
    expect_near(o->get_prs(XFORM_LOCAL_PRS).position, Vector3(10, 0, 0));
}

// A mesh chunk with vertices but no face list is a path. It must appear among the curves only,
// with its points in file order and the same swap of Y and Z that meshes get.
TEST(Loaders3ds, PointsWithoutFacesBecomeACurve)
{
    Loaded r = load(file3ds({object("Path", mesh({vertices({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})}))}));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.scene->get_object("Path"), nullptr);
    Curve *c = r.scene->get_curve("Path");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->get_point_count(), 3);
    EXPECT_EQ(c->get_control_point(0), Vector3(1, 3, 2));
    EXPECT_EQ(c->get_control_point(2), Vector3(7, 9, 8));
}

TEST(Loaders3ds, TextureCoordinatesFlipV)
{
    // The body of a texture-coordinate chunk: a 16-bit count, then one u, v pair for each vertex.
    std::string uv = w16(3) + f32(0.25f) + f32(0.75f) + f32(0) + f32(0) + f32(1) + f32(1);
    Loaded r = load(file3ds({object("Tri", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                 Chunk(0x4140, uv), faces({{0, 1, 2}})}))}));
    ASSERT_TRUE(r.ok) << r.err;
    const Vertex &v = r.scene->get_object("Tri")->get_mesh().get_vertex_array().get_data()[0];
    // The one set in the file fills both sets of the vertex. V is negated and not taken from 1:
    // 0.75 becomes -0.75, which under repeat wrapping is the same place as 0.25.
    for (int set = 0; set < 2; ++set) {
        EXPECT_FLOAT_EQ(v.tex[set].u, 0.25f);
        EXPECT_FLOAT_EQ(v.tex[set].v, -0.75f);
    }
}

TEST(Loaders3ds, MaterialsColoursPercentagesAndTheirOrder)
{
    // The order of the sub-chunks is part of the test. The ambient chunk holds two colours to show
    // that the second is passed over, and the strength (0xA041) stands before the specular colour
    // (0xA030) that it would scale. The diffuse colour is given as floats, with a blue of 2.0 that
    // is out of range.
    Chunk mat(
        0xAFFF, "",
        {Chunk(0xA000, str("Gold")), Chunk(0xA010, "", {color24(255, 0, 0), color24(1, 1, 1)}),
         Chunk(0xA020, "", {Chunk(0x0010, vec(0.5f, 0.25f, 2.0f))}),
         Chunk(0xA041, "", {percent(50)}), Chunk(0xA030, "", {color24(255, 255, 255)}),
         Chunk(0xA040, "", {Chunk(0x0031, f32(0.3f))}), Chunk(0xA050, "", {percent(25)}),
         Chunk(0xA084, "", {percent(40)})});
    // A material reaches an object through a sub-chunk of its face list: the material's name, the
    // number of faces, then their indices. Here it is one face, number 0.
    Chunk tri =
        object("Tri", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                            faces({{0, 1, 2}}, {Chunk(0x4130, str("Gold") + w16(1) + w16(0))})}));
    std::vector<SceneMaterialInfo> infos;
    SceneLoadOptions o;
    o.load_textures = false;
    o.normals_cache = false;
    // The loader fills this list during the load, so it has to outlive the call.
    o.materials = &infos;
    std::string bytes = file3ds({mat, tri});
    Scene *raw = nullptr;
    ASSERT_TRUE(LoadSceneFromMemory(reinterpret_cast<const unsigned char *>(bytes.data()),
                                    bytes.size(), "m.3ds", &raw, o));
    // Takes ownership at once, so an assertion that leaves the test early still frees the scene.
    std::unique_ptr<Scene> scene(raw);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].name, "Gold");
    // Transparent objects go to the back of the list; this is the only one.
    const Material &m = scene->get_object("Tri")->get_material();
    EXPECT_EQ(m.name, "Gold");
    EXPECT_EQ(m.ambient_color, Color(1.0f, 0.0f, 0.0f, 1.0f));  // only the first colour sub-chunk
    EXPECT_FLOAT_EQ(m.diffuse_color.g, 0.25f);
    EXPECT_FLOAT_EQ(m.diffuse_color.b, 1.0f);  // clamped by Color
    // The strength came before the specular colour: it scaled the black read so far, not this white.
    EXPECT_EQ(m.specular_color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The shininess was given as the float 0.3, a fraction, and the power is a hundred times that.
    EXPECT_FLOAT_EQ(m.specular_power, 30.0f);
    // The file stores transparency, so 25 percent leaves an alpha of 0.75.
    EXPECT_FLOAT_EQ(m.alpha, 0.75f);
    // The 40 percent of self-illumination is spread evenly over the colour channels.
    EXPECT_EQ(m.emissive_color, Color(0.4f));
}

// Each kind of map goes to its slot with its percentage and its lowercased name; a bump map's
// and a reflection map's percentages become the material's intensities. A shininess strength
// after the specular colour scales that colour.
TEST(Loaders3ds, MapsGoToTheirSlotsWithTheirStrengths)
{
    struct Map {
        uint16_t chunk;
        unsigned percent;
        const char *file;
        int slot;
    } const maps[] = {
        {0xA200, 100, "Wall.PNG", 0}, {0xA33A, 90, "second.png", 1}, {0xA210, 80, "CUT.png", 1},
        {0xA230, 70, "bumps.png", 1}, {0xA220, 60, "Env.png", 2},    {0xA33D, 50, "glow.png", 3},
    };
    // Here the strength follows the specular colour, the reverse of the order in the test above,
    // so this time it does scale the white.
    std::vector<Chunk> kids = {Chunk(0xA000, str("Mapped")),
                               Chunk(0xA030, "", {color24(255, 255, 255)}),
                               Chunk(0xA041, "", {percent(50)})};
    // Each map chunk nests its percentage first and its file name (0xA300) second.
    for (const Map &m : maps)
        kids.push_back(Chunk(m.chunk, "", {percent(m.percent), Chunk(0xA300, str(m.file))}));
    Chunk tri =
        object("Tri", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                            faces({{0, 1, 2}}, {Chunk(0x4130, str("Mapped") + w16(1) + w16(0))})}));
    std::vector<SceneMaterialInfo> infos;
    SceneLoadOptions o;
    o.load_textures = false;
    o.normals_cache = false;
    o.materials = &infos;
    const std::string bytes = file3ds({Chunk(0xAFFF, "", kids), tri});
    Scene *raw = nullptr;
    ASSERT_TRUE(LoadSceneFromMemory(reinterpret_cast<const unsigned char *>(bytes.data()),
                                    bytes.size(), "maps.3ds", &raw, o));
    std::unique_ptr<Scene> scene(raw);
    ASSERT_EQ(infos.size(), 1u);
    // Three of the maps share slot 1, yet the list must still hold all six, so it records each map
    // chunk and not just the last one to claim a slot.
    ASSERT_EQ(infos[0].maps.size(), std::size(maps));
    for (std::size_t i = 0; i < std::size(maps); ++i) {
        // Entries are matched by index, so the list must also keep the order of the file.
        const SceneMapInfo &got = infos[0].maps[i];
        SCOPED_TRACE(maps[i].file);
        EXPECT_EQ(got.chunk, maps[i].chunk);
        EXPECT_EQ(got.slot, maps[i].slot);
        EXPECT_FLOAT_EQ(got.strength, float(maps[i].percent) / 100.0f);
        // Builds the expected name from the table's own spelling: "Wall.PNG" must come back as
        // "wall.png". The cast is needed because tolower is undefined for negative char values.
        std::string lower = maps[i].file;
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(got.file, lower);
    }
    const Material &m = scene->get_object("Tri")->get_material();
    // The bump map's 70 percent and the reflection map's 60 percent. The other maps' percentages
    // must not end up here.
    EXPECT_FLOAT_EQ(m.bump_intensity, 0.7f);
    EXPECT_FLOAT_EQ(m.env_intensity, 0.6f);
    // Half of white in the three colour channels, while alpha stays at 1.
    EXPECT_EQ(m.specular_color, Color(0.5f, 0.5f, 0.5f, 1.0f));
}

// A spot light's chunk holds its target, hotspot and falloff before its own sub-chunks.
TEST(Loaders3ds, SpotLightsReadTheChunksAfterTheirHeader)
{
    // The target takes 12 bytes and the two angles 4 each, so the sub-chunks begin 20 bytes into
    // the body. A reader that started at byte 0 would take the floats for chunk headers and never
    // find the intensity.
    Chunk spot(0x4610, vec(9, 9, 9) + f32(20) + f32(40), {Chunk(0x465B, f32(3.5f))});
    Loaded r = load(file3ds({object("Spot", Chunk(0x4600, vec(1, 2, 3), {spot})), TRIANGLE}));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.err, "");
    Light *l = r.scene->get_light("Spot");
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->get_intensity(), 3.5f);
    // The triangle comes after the light, so finding it shows that reading went on at the right
    // place once the nested chunks were done.
    EXPECT_NE(r.scene->get_object("Tri"), nullptr);
}

TEST(Loaders3ds, LightsAndCameras)
{
    // The light is red in the file on purpose: the check on its colour below shows that this value
    // is not used.
    Chunk light(0x4600, vec(1, 2, 3),
                {Chunk(0x0010, vec(1, 0, 0)), Chunk(0x4625), Chunk(0x465A, f32(300)),
                 Chunk(0x465B, f32(2.5f))});
    // Position, target, roll and a last float, from which the field of view is made. The first
    // camera has a sub-chunk after these 32 bytes and the second has none, so both endings are
    // covered.
    std::string cam_body = vec(0, -10, 0) + vec(0, 0, 0) + f32(0) + f32(48);
    Chunk cam1 = object("Cam1", Chunk(0x4700, cam_body, {Chunk(0x4720, f32(1) + f32(1000))}));
    Chunk cam2 = object("Cam2", Chunk(0x4700, vec(5, 5, 5) + vec(0, 0, 0) + f32(0) + f32(35)));
    Loaded r = load(file3ds({Chunk(0x2100, "", {Chunk(0x0010, vec(0.1f, 0.2f, 0.3f))}),
                             object("Lamp", light), cam1, cam2, TRIANGLE}));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FLOAT_EQ(r.scene->get_ambient_light().b, 0.3f);

    Light *l = r.scene->get_light("Lamp");
    ASSERT_NE(l, nullptr);
    // Positions of lights get the same swap of Y and Z as vertices.
    EXPECT_EQ(l->get_prs(XFORM_LOCAL_PRS).position, Vector3(1, 3, 2));
    EXPECT_NEAR(l->get_attenuation(1), 0.01f, 1e-7);
    EXPECT_FLOAT_EQ(l->get_attenuation(0), 0.0f);
    EXPECT_FLOAT_EQ(l->get_intensity(), 2.5f);
    EXPECT_EQ(l->get_color(LIGHTCOL_DIFFUSE), Color(1.0f));  // loaded lights are white

    Camera *c = r.scene->get_camera("Cam1");
    ASSERT_NE(c, nullptr);
    // With two cameras in the file, the first one becomes the active camera.
    EXPECT_EQ(r.scene->get_active_camera(), c);
    // The file's 48 is taken as degrees, halved, turned into radians and divided by the 4:3
    // aspect: 24 degrees are 0.41888, and 0.41888 / 1.33333 is 0.31416. The literal on the next
    // line pins the result apart from the formula.
    EXPECT_NEAR(c->get_fov(), 48 * PI / 360 / 1.33333f, 1e-6);
    EXPECT_NEAR(c->get_fov(), 0.31416f, 1e-4);
    EXPECT_EQ(c->get_prs(XFORM_LOCAL_PRS).position, Vector3(0, 0, -10));
    // Cameras from a file keep their target, so they must be of the type that can return it.
    TargetCamera *tc = dynamic_cast<TargetCamera *>(c);
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(tc->get_target(XFORM_LOCAL_PRS), Vector3(0, 0, 0));
    // With a roll of 0 the camera stands upright, along Y after the swap.
    expect_near(c->get_up_vector(), Vector3(0, 1, 0));
    ASSERT_NE(r.scene->get_object("Tri"), nullptr);  // read on after the camera's leftovers
}

// A scene keeps eight lights, L0 to L7. One more is dropped and does not make the load fail.
TEST(Loaders3ds, NinthLightIsNotKept)
{
    std::vector<Chunk> edit;
    for (int i = 0; i < 9; ++i)
        edit.push_back(object("L" + std::to_string(i), Chunk(0x4600, vec(0, 0, 0))));
    Loaded r = load(file3ds(edit));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_NE(r.scene->get_light("L7"), nullptr);
    EXPECT_EQ(r.scene->get_light("L8"), nullptr);
}

TEST(Loaders3ds, NormalsCacheIsUsedWhenItMatchesAndIgnoredOtherwise)
{
    const char *path = "cached.3ds";
    std::string bytes = file3ds(
        {TRIANGLE,
         object("Tri2", mesh({vertices({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}), faces({{0, 1, 2}})}))});
    pngfixture::write_bytes(path, bytes);
    // A cache left by an earlier run would be read in place of computing the normals, so it is
    // removed first.
    std::remove("cached.3ds.normals");
    // Saving is a switch for the whole program. It is on for one load, which writes the cache, and
    // then off again so that the later loads cannot overwrite the altered caches this test puts in
    // place.
    SetNormalFileSaving(true);
    Scene *raw = nullptr;
    ASSERT_TRUE(LoadScene(path, &raw));
    delete raw;
    SetNormalFileSaving(false);
    std::string cache = pngfixture::read_bytes("cached.3ds.normals");
    ASSERT_FALSE(cache.empty());

    // Put a recognisable normal into the cache: it must come back instead of a computed one.
    std::string marked = cache;
    // The terminating zero is part of the search, so that the entry of Tri2 does not match.
    std::size_t at = marked.find(std::string("Tri") + '\0');
    ASSERT_NE(at, std::string::npos);
    std::string n = f32(0.0f) + f32(0.0f) + f32(7.0f);
    // From the start of the entry, 4 bytes pass over "Tri" and its zero and 4 more over the vertex
    // count. The next 12 bytes are the three floats of the first normal.
    marked.replace(at + 4 + 4, 12, n);
    pngfixture::write_bytes("cached.3ds.normals", marked);
    ASSERT_TRUE(LoadScene(path, &raw));
    std::unique_ptr<Scene> scene(raw);
    // The length of 7 is deliberate: a computed normal has length 1, so this value can only have
    // come from the cache, taken as it stands.
    EXPECT_EQ(scene->get_object("Tri")->get_mesh().get_vertex_array().get_data()[0].normal,
              Vector3(0, 0, 7));

    // A cache that does not match, or is damaged, is ignored: the normals are computed.
    std::string wrong_count = marked;
    // The cache begins with its number of objects, and this claims three where the scene has two.
    wrong_count[0] = 3;
    // Cuts into the last normal of Tri. The marked first normal is still whole, yet it must not be
    // used, so a damaged entry is not taken in part.
    std::string cut = marked.substr(0, marked.size() - 5);
    std::string one_entry = marked.substr(0, at);  // the entry of Tri2 only
    for (const std::string &bad : {wrong_count, cut, one_entry}) {
        pngfixture::write_bytes("cached.3ds.normals", bad);
        ASSERT_TRUE(LoadScene(path, &raw));
        // Frees the scene of the previous round before the reference below is taken from the new
        // one.
        scene.reset(raw);
        const Vector3 &normal =
            scene->get_object("Tri")->get_mesh().get_vertex_array().get_data()[0].normal;
        // Length 1 means computed. The marked normal would give 7.
        EXPECT_NEAR(normal.length(), 1.0f, 1e-5);
    }
    std::remove(path);
    std::remove("cached.3ds.normals");
}

// Names need not be unique in a file. If entries were looked up by name alone, both twins would
// get the first one's normals.
TEST(Loaders3ds, ObjectsSharingANameEachGetTheirCachedNormals)
{
    Chunk a =
        object("Twin", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({{0, 1, 2}})}));
    Loaded r = load(file3ds({a, a}));
    ASSERT_TRUE(r.ok);
    // A cache written by hand: the number of objects as a 32-bit value, low half first, then for
    // each object its name, its vertex count in the same form and its normals. The z values 5 and
    // 6 tell the two entries apart.
    std::string cache = w16(2) + w16(0);
    for (float z : {5.0f, 6.0f}) {
        cache += str("Twin") + w16(3) + w16(0);
        for (int i = 0; i < 3; ++i)
            cache += vec(0, 0, z);
    }
    ASSERT_TRUE(ReadNormalsData(reinterpret_cast<const unsigned char *>(cache.data()), cache.size(),
                                r.scene.get()));
    std::vector<float> got;
    for (SceneObject *o : r.scene->get_object_list())
        got.push_back(o->get_mesh().get_vertex_array().get_data()[2].normal.z);
    ASSERT_EQ(got.size(), 2u);
    // Only the difference is required, so the test does not depend on the order in which the scene
    // lists the twins.
    EXPECT_NE(got[0], got[1]);
}

TEST(Loaders3ds, OwningAndPointerFormsOfLoadSceneAgree)
{
    const char *path = "forms.3ds";
    pngfixture::write_bytes(path, file3ds({TRIANGLE}));
    std::unique_ptr<Scene> owned = LoadScene(path);
    ASSERT_NE(owned, nullptr);
    Scene *raw = nullptr;
    ASSERT_TRUE(LoadScene(path, &raw));
    std::unique_ptr<Scene> given(raw);
    // Both forms are held to the same content, one object named Tri.
    for (const Scene *s : {owned.get(), given.get()}) {
        ASSERT_EQ(s->get_object_list().size(), 1u);
        EXPECT_EQ(s->get_object_list().front()->name, "Tri");
    }

    // On failure the owning form gives none and the pointer form leaves the pointer alone.
    const std::string not_3ds = "not a 3DS file at all";
    // Overwrites the good file, so the loop below meets two kinds of failure: a file with the
    // wrong content and a path that does not exist.
    pngfixture::write_bytes(path, not_3ds);
    // Set to a real scene and not to null, so that clearing the pointer would show as well as
    // replacing it. It does not own the scene.
    Scene *untouched = given.get();
    for (const char *p : {path, "/nonexistent/forms.3ds"}) {
        // Keeps the loader's expected complaints out of the test's output.
        StderrCapture capture;
        EXPECT_EQ(LoadScene(p), nullptr) << p;
        EXPECT_FALSE(LoadScene(p, &untouched)) << p;
        EXPECT_EQ(untouched, given.get()) << p;
        capture.finish();
    }
    SceneLoadOptions options;
    options.load_textures = false;
    options.normals_cache = false;
    StderrCapture capture;
    EXPECT_EQ(LoadSceneFromMemory(reinterpret_cast<const unsigned char *>(not_3ds.data()),
                                  not_3ds.size(), "m.3ds", options),
              nullptr);
    capture.finish();
    std::remove(path);
}

TEST(Loaders3ds, LoadObjectFindsOneMeshByName)
{
    pngfixture::write_bytes(
        "one.3ds", file3ds({TRIANGLE, object("Other", mesh({vertices({{0, 0, 0}}), faces({})}))}));
    // The caller owns the object that comes back, which lives on without the scene it was read
    // from.
    std::unique_ptr<SceneObject> o(LoadObject("one.3ds", "Tri"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name, "Tri");
    EXPECT_NEAR(o->get_mesh().get_vertex_array().get_data()[0].normal.length(), 1.0f, 1e-5);
    // A name that is not in the file gives null.
    EXPECT_EQ(LoadObject("one.3ds", "Nope"), nullptr);
    std::remove("one.3ds");
}

// Damaged files: the part that cannot be read is left out with one line naming the file and the
// fault; what comes before it still loads.
TEST(Loaders3ds, DamagedFilesLeaveOutWhatCannotBeRead)
{
    std::string good = file3ds({TRIANGLE});
    // Promises 60000 vertices but holds the 12 bytes of one, so the count has to be checked
    // against the chunk's length before anything is read.
    std::string huge_count =
        file3ds({object("Big", mesh({Chunk(0x4110, w16(60000) + vec(0, 0, 0))}))});
    std::string short_chunk = file3ds({TRIANGLE, object("Bad", mesh({Chunk(0x4110, w16(0))}))});
    // A sub-chunk whose length (4) is below 6.
    short_chunk.replace(short_chunk.size() - 8 + 2, 4, std::string("\x04\0\0\0", 4));
    // Three vertices allow the corners 0 to 2, so 3 is the first index out of range.
    std::string outside = file3ds(
        {object("Out", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({{0, 1, 3}})}))});
    // The chunk is sound in itself, since two pairs of floats fill its 16 bytes. Only its count
    // disagrees with the mesh.
    std::string uv_count = file3ds(
        {object("UV", mesh({vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                            Chunk(0x4140, w16(2) + std::string(16, '\0')), faces({{0, 1, 2}})}))});
    // The map has its percentage but no 0xA300 chunk to name a picture. Only the map is left out,
    // and the triangle after it still loads.
    std::string no_file =
        file3ds({Chunk(0xAFFF, "", {Chunk(0xA000, str("M")), Chunk(0xA200, "", {percent(100)})}),
                 TRIANGLE});
    // A fault inside the file still counts as a load. Only bytes that are no 3DS file, or one
    // without an editor chunk, make it fail. The cut between objects keeps the 22 bytes ahead of
    // the first object plus that object, so everything present is whole and only the outer lengths
    // promise more.
    struct Case {
        const char *what;
        std::string bytes;
        bool loads;
        const char *message;
        const char *kept;  // an object that must still be there
    } cases[] = {
        {"cut inside an object", good.substr(0, good.size() - 10), true,
         "file ends inside object \"Tri\"", nullptr},
        {"count beyond the chunk", huge_count, true, "too short for its 60000 vertices", nullptr},
        {"length below 6", short_chunk, true, "below 6", "Tri"},
        {"corner outside the vertices", outside, true,
         "face 0 uses vertex 3, outside the 3 vertices", nullptr},
        {"texture-coordinate count", uv_count, true,
         "texture-coordinate count 2 differs from the vertex count 3", nullptr},
        {"map without its file name", no_file, true, "without its file-name chunk", "Tri"},
        {"empty", "", false, "not a 3DS file", nullptr},
        {"no editor chunk", Chunk(0x4D4D, "", {Chunk(0x0002, f32(0))}).bytes(), false, "no 0x3D3D",
         nullptr},
        {"cut between objects",
         file3ds({TRIANGLE, TRIANGLE}).substr(0, 22 + TRIANGLE.bytes().size()), true,
         "the file is cut short", "Tri"},
        {"fog is skipped whole",
         file3ds({Chunk(0x2200, f32(1) + f32(2) + f32(0) + f32(0)), TRIANGLE}), true, nullptr,
         "Tri"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded r = load(c.bytes, "bad.3ds");
        EXPECT_EQ(r.ok, c.loads);
        if (!c.message) {
            EXPECT_EQ(r.err, "");
        } else {
            // One fault gives exactly one line, even where it spoils the chunks around it.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(r.err.rfind("(3DS) bad.3ds: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        if (c.kept) {
            // Stops here when there is no scene, before the next line would use it.
            ASSERT_TRUE(r.scene);
            EXPECT_NE(r.scene->get_object(c.kept), nullptr);
        }
    }
}

namespace {

struct RealObject {
    const char *name;
    unsigned triangles;
};
// What a file must contain. The test compares the number of objects as well as their names, so the
// list has to be complete.
struct RealFile {
    const char *path;
    std::vector<RealObject> objects;  // in file order
    unsigned cameras;
};

// Names and face counts as the files hold them (read with a separate chunk dumper).
const std::vector<RealFile> &real_files()
{
    // Built on the first call and kept, so the reference returned stays good for the whole run.
    static const std::vector<RealFile> files = {
        {"/usr/share/assimp/models/3DS/CameraRollAnim.3ds", {{"Box01", 12}}, 1},
        {"/usr/share/assimp/models/3DS/CameraRollAnimWithChildObject.3ds",
         {{"Box01", 12}, {"Box02", 12}},
         1},
        {"/usr/share/assimp/models/3DS/TargetCameraAnim.3ds", {{"Box01", 12}}, 1},
        {"/usr/share/assimp/models/3DS/fels.3ds", {{"Default", 768}}, 0},
        {"/usr/share/assimp/models/3DS/test1.3ds",
         {{"Box01", 12},
          {"Box02", 12},
          {"Box04", 12},
          {"Box05", 12},
          {"Box06", 12},
          {"Box07", 12},
          {"Box08", 12},
          {"Box09", 12},
          {"Box10", 12}},
         0},
        {"/usr/share/assimp/models/3DS/RotatingCube.3DS", {{"Box01", 12}}, 0},
        {"/usr/share/assimp/models/3DS/cube_with_diffuse_texture.3DS", {{"Quader01", 12}}, 0},
        {"/usr/share/assimp/models/3DS/cube_with_specular_texture.3DS", {{"Quader01", 12}}, 0},
        {"/usr/share/assimp/models/3DS/cubes_with_alpha.3DS",
         {{"Quader01", 12}, {"Quader02", 12}, {"Quader03", 12}, {"Quader04", 12}, {"Quader05", 12}},
         0},
        {"/usr/share/assimp/models/3DS/testFormatDetection", {{"NoName1", 1368}}, 0},
        {"/usr/share/glmark2/models/asteroid-high.3ds", {{"Icosphere.00", 48000}}, 0},
        {"/usr/share/glmark2/models/asteroid-low.3ds", {{"Icosphere", 480}}, 0},
        {"/usr/share/glmark2/models/cat.3ds", {{"Mesh1_Materi", 14348}}, 0},
        {"/usr/share/glmark2/models/cube.3ds", {{"Cube", 12}}, 0},
        {"/usr/share/glmark2/models/horse.3ds", {{"HORSE_L_Mate", 7172}}, 0},
    };
    return files;
}

}  // namespace

TEST(Loaders3ds, DebianTestModels)
{
    // The first path stands for the whole list, so the glmark2 models must be installed along with
    // the assimp ones.
    if (!glcontext::file_exists(real_files()[0].path))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const RealFile &f : real_files()) {
        SCOPED_TRACE(f.path);
        std::string bytes = pngfixture::read_bytes(f.path);
        // The path is passed only as a name. The bytes are already in memory, and with textures
        // and the cache off, no other file beside the model is wanted.
        Loaded r = load(bytes, f.path);
        ASSERT_TRUE(r.ok) << r.err;
        // Files from real exporters hold many chunks the loader has no use for, and it must pass
        // over them without a word.
        EXPECT_EQ(r.err, "");
        // Equal counts, together with the lookups by name below, rule out an object that the list
        // does not know.
        EXPECT_EQ(r.scene->get_object_list().size(), f.objects.size());
        for (const RealObject &o : f.objects) {
            SceneObject *so = r.scene->get_object(o.name);
            ASSERT_NE(so, nullptr) << o.name;
            EXPECT_EQ(so->get_mesh().get_triangle_array().get_count(), o.triangles) << o.name;
        }
        EXPECT_EQ(r.scene->get_camera_list().size(), f.cameras);
    }
    // The empty file of the invalid folder is refused with its line.
    Loaded empty = load("", "/usr/share/assimp/models/invalid/empty.3ds");
    EXPECT_FALSE(empty.ok);
    // Compared in full, with the file's name in front and the newline at the end, since this is
    // the exact line a user gets to see.
    EXPECT_EQ(empty.err,
              "(3DS) /usr/share/assimp/models/invalid/empty.3ds: not a 3DS file: it does not begin "
              "with a "
              "0x4D4D chunk\n");
}
