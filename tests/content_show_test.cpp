// The generated show folder (build/show) read back through the project's own loaders: the
// configuration, the script, every picture, both ASE files and the three 3DS scenes, with the
// names and shapes the effects rely on; the scenes drawn from their cameras; the volumetric and
// hairy parts drawn from the show at fixed part times; assimp's reading of the model files where
// assimp-utils is installed; and the content maker's output being the same bytes on every run.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/runcommand.h"
#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/script.h"
#include "orvalis/aseimport.h"
#include "orvalis/camera.h"
#include "orvalis/config.h"
#include "orvalis/curve.h"
#include "orvalis/image.h"
#include "orvalis/light.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "orvalis/textures.h"
#include "part_hairy.h"
#include "part_volsph.h"
#include "showcontent.h"
#include "support/faketick.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

namespace fs = std::filesystem;

std::string show_dir()
{
    const char *env = std::getenv("ORVALIS_SHOW_DIR");
    return env && *env ? env : std::string(ORVALIS_BUILD_DIR) + "/show";
}

std::string show_path(const std::string &rel)
{
    return show_dir() + "/" + rel;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every picture of the show with the channels its effect's blending needs.
struct PictureSpec {
    const char *path;
    int channels;  // 3: RGB, 4: RGBA
};
const PictureSpec PICTURES[] = {
    {"data/loading.png", 3},
    {"data/apocalypse.png", 3},
    {"data/lumivex.png", 4},
    {"data/psys02.png", 3},
    {"data/fur.png", 4},
    {"data/greetz-background.png", 4},
    {"data/full-greetz-without-background.png", 3},
    {"data/lavacr_s.png", 3},
    {"data/vol/lava02.png", 3},
    {"data/credits/credit0.png", 4},
    {"data/credits/credit1.png", 4},
    {"data/credits/credit2.png", 4},
    {"data/credits/credit3.png", 4},
    {"data/credits/credit4.png", 4},
    {"data/overlay1.png", 4},
    {"data/overlay2.png", 4},
};

// Width, height and colour type from a PNG's header chunk; false when it is not a PNG.
bool png_header(const std::string &path, unsigned *w, unsigned *h, int *depth, int *color_type)
{
    std::string b = read_file(path);
    if (b.size() < 33 || b.compare(1, 3, "PNG") != 0 || b.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t at) {
        return (unsigned(uint8_t(b[at])) << 24) | (unsigned(uint8_t(b[at + 1])) << 16) |
               (unsigned(uint8_t(b[at + 2])) << 8) | unsigned(uint8_t(b[at + 3]));
    };
    *w = be32(16);
    *h = be32(20);
    *depth = uint8_t(b[24]);
    *color_type = uint8_t(b[25]);
    return true;
}

bool power_of_two(unsigned v)
{
    return v && !(v & (v - 1));
}

// A picture as load_image gives it: 0xAARRGGBB pixels, rows from the top.
struct Pixels {
    unsigned w = 0, h = 0;
    std::vector<uint32_t> px;
    float alpha(unsigned x, unsigned y) const { return (px[y * w + x] >> 24) / 255.0f; }
    float red(unsigned x, unsigned y) const { return ((px[y * w + x] >> 16) & 255) / 255.0f; }
    float luma(unsigned x, unsigned y) const
    {
        uint32_t p = px[y * w + x];
        return (0.299f * ((p >> 16) & 255) + 0.587f * ((p >> 8) & 255) + 0.114f * (p & 255)) /
               255.0f;
    }
};

Pixels load_pixels(const std::string &path)
{
    Pixels p;
    uint32_t *buf = load_image(path.c_str(), &p.w, &p.h);
    if (buf)
        p.px.assign(buf, buf + size_t(p.w) * p.h);
    free_image(buf);
    return p;
}

template <class F>
float mean_over(const Pixels &p, F f, float x0 = 0, float y0 = 0, float x1 = 1, float y1 = 1)
{
    double sum = 0;
    long n = 0;
    for (unsigned y = unsigned(y0 * p.h); y < unsigned(y1 * p.h); ++y)
        for (unsigned x = unsigned(x0 * p.w); x < unsigned(x1 * p.w); ++x) {
            sum += f(x, y);
            ++n;
        }
    return n ? float(sum / n) : 0.0f;
}

// One script line as the demo will run it.
struct ScriptLine {
    unsigned long time;
    int type;
    std::string arg;
};

std::vector<ScriptLine> read_script(std::string *errors)
{
    std::vector<ScriptLine> lines;
    StderrCapture cap;
    dsys::ScriptStream *s = dsys::open_script(show_path("data/demoscript").c_str());
    if (s) {
        dsys::ScriptCommand c;
        while (dsys::read_command(s, &c, 0xFFFFFFFFul) == 0) {
            lines.push_back({c.time, c.type, c.argument ? *c.argument : std::string()});
            c.argument.reset();
        }
        dsys::close_script(s);
    }
    *errors = cap.finish();
    return lines;
}

// Distance from the origin of the farthest vertex of an object's mesh.
float max_vertex_distance(const SceneObject &o)
{
    const VertexArray &va = o.get_mesh().get_vertex_array();
    float r = 0;
    for (unsigned i = 0; i < va.get_count(); ++i)
        r = std::max(r, va.get_data()[i].pos.length());
    return r;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---- files without a GL context ----

TEST(ContentFiles, ConfigurationIsTheSettledWindow)
{
    GraphicsInitParameters g = LoadGraphicsContextConfig(show_path("orvalis.conf").c_str());
    EXPECT_FALSE(g.fullscreen);
    EXPECT_EQ(g.x, 640);
    EXPECT_EQ(g.y, 480);
    EXPECT_EQ(g.bpp, 32);
    EXPECT_EQ(g.depth_bits, 24);
    EXPECT_EQ(g.stencil_bits, 8);
    EXPECT_EQ(g.dont_care_flags, 0);
    EXPECT_TRUE(g.mipmaps);
    EXPECT_TRUE(g.vsync);
}

TEST(ContentFiles, ScriptRunsEveryPartForItsWholeTimeline)
{
    std::string errors;
    std::vector<ScriptLine> lines = read_script(&errors);
    EXPECT_EQ(errors, "");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().type, dsys::CMD_END) << "the script ends with end.";

    // Follow the renames back to the registered names, and time every run of every part.
    std::map<std::string, std::string> origin;  // current name -> registered name
    for (const showcontent::PartContent &p : showcontent::SHOW_PARTS)
        origin[p.name] = p.name;
    std::map<std::string, unsigned long> started;
    std::map<std::string, unsigned long> longest;
    unsigned long last = 0;
    for (const ScriptLine &l : lines) {
        EXPECT_GE(l.time, last) << "times must not decrease: " << l.arg;
        last = l.time;
        std::istringstream words(l.arg);
        std::string a, b;
        words >> a >> b;
        switch (l.type) {
        case dsys::CMD_RENAME_PART:
            ASSERT_TRUE(origin.count(a)) << "rename of an unknown part " << a;
            EXPECT_FALSE(started.count(a)) << "renamed while running: " << a;
            origin[b] = origin[a];
            origin.erase(a);
            break;
        case dsys::CMD_START_PART:
            ASSERT_TRUE(origin.count(l.arg)) << "start of an unknown part '" << l.arg << "'";
            started[l.arg] = l.time;
            break;
        case dsys::CMD_END_PART:
            ASSERT_TRUE(started.count(l.arg)) << "end of a part that is not running: " << l.arg;
            longest[origin[l.arg]] = std::max(longest[origin[l.arg]], l.time - started[l.arg]);
            started.erase(l.arg);
            break;
        case dsys::CMD_SET_RTARGET:
        case dsys::CMD_SET_CLEAR:
            EXPECT_TRUE(origin.count(a)) << l.arg;
            break;
        default:
            break;
        }
    }
    for (const auto &s : started)
        longest[origin[s.first]] = std::max(longest[origin[s.first]], last - s.second);

    // The part time each effect needs to show everything it does.
    const std::map<std::string, unsigned long> needed = {
        {"part_start", 21000}, {"part_tunnel", 12600},  {"part_statues", 32000},
        {"part_hairy", 10000}, {"part_tunnel2", 24000}, {"volsph", 16000},
        {"part_pic", 31500}};
    for (const auto &n : needed)
        EXPECT_GE(longest[n.first], n.second) << n.first << " is cut short";
    EXPECT_GE(last, 150000ul);
    EXPECT_LE(last, 185000ul);
}

TEST(ContentFiles, PicturesArePowerOfTwoEightBitRgbOrRgba)
{
    for (const PictureSpec &p : PICTURES) {
        unsigned w, h;
        int depth, type;
        ASSERT_TRUE(png_header(show_path(p.path), &w, &h, &depth, &type)) << p.path;
        EXPECT_TRUE(power_of_two(w) && power_of_two(h)) << p.path << " is " << w << "x" << h;
        EXPECT_EQ(depth, 8) << p.path;
        EXPECT_EQ(type, p.channels == 4 ? 6 : 2) << p.path;
    }
    // Texture maps named by the model files too.
    for (const fs::directory_entry &e : fs::directory_iterator(show_path("data"))) {
        if (e.path().extension() != ".png")
            continue;
        unsigned w, h;
        int depth, type;
        ASSERT_TRUE(png_header(e.path().string(), &w, &h, &depth, &type)) << e.path();
        EXPECT_TRUE(power_of_two(w) && power_of_two(h)) << e.path();
        EXPECT_EQ(depth, 8) << e.path();
        EXPECT_TRUE(type == 2 || type == 6) << e.path();
    }
}

TEST(ContentFiles, PicturesLoadAndSuitTheirBlending)
{
    StderrCapture cap;
    std::map<std::string, Pixels> pics;
    for (const PictureSpec &p : PICTURES) {
        pics[p.path] = load_pixels(show_path(p.path));
        EXPECT_FALSE(pics[p.path].px.empty()) << p.path;
    }
    EXPECT_EQ(cap.finish(), "");

    // Full-screen frames blended with their own alpha: clear in the middle, mostly transparent.
    for (const char *f : {"data/overlay1.png", "data/overlay2.png"}) {
        const Pixels &p = pics[f];
        auto a = [&](unsigned x, unsigned y) { return p.alpha(x, y); };
        EXPECT_LT(mean_over(p, a), 0.45f) << f;
        EXPECT_LT(mean_over(p, a, 0.3f, 0.3f, 0.7f, 0.7f), 0.1f) << f;
    }
    // Added pictures: black means nothing, so most of them is black.
    for (const char *f : {"data/full-greetz-without-background.png", "data/psys02.png"}) {
        const Pixels &p = pics[f];
        EXPECT_LT(mean_over(p, [&](unsigned x, unsigned y) { return p.luma(x, y); }), 0.2f) << f;
    }
    const Pixels &spark = pics["data/psys02.png"];
    EXPECT_LT(spark.luma(0, 0), 0.02f) << "the particle's square must not show";
    EXPECT_GT(spark.luma(spark.w / 2, spark.h / 2), 0.8f);
    // Sixty additive layers of the lava glow must not burn out to white.
    const Pixels &lava = pics["data/vol/lava02.png"];
    EXPECT_LT(mean_over(lava, [&](unsigned x, unsigned y) { return lava.red(x, y); }), 0.04f);
    // Credits and title are text on a transparent ground.
    for (int i = 0; i < 5; ++i) {
        std::string f = "data/credits/credit" + std::to_string(i) + ".png";
        const Pixels &p = pics[f];
        float a = mean_over(p, [&](unsigned x, unsigned y) { return p.alpha(x, y); });
        EXPECT_GT(a, 0.03f) << f;
        EXPECT_LT(a, 0.6f) << f;
    }
    // The loading screen is a picture, not a blank.
    const Pixels &load = pics["data/loading.png"];
    EXPECT_GT(mean_over(load, [&](unsigned x, unsigned y) { return load.luma(x, y); }), 0.05f);
}

// ---- loaders, scenes and drawing with a real context ----

class ContentTest : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        set_load_path(nullptr, PATH_TEXTURES);
        set_load_path((show_dir() + "/data/").c_str(), PATH_MODELS);
        SetTexturePath((show_dir() + "/data/").c_str());
    }
    void TearDown() override
    {
        set_load_path(nullptr, PATH_TEXTURES);
        set_load_path(nullptr, PATH_MODELS);
        SetTexturePath("");
    }

    // Loads a scene, failing the test on any message from the loader or the texture manager.
    std::unique_ptr<Scene> load_scene(const std::string &rel)
    {
        StderrCapture cap;
        Scene *s = nullptr;
        bool ok = LoadScene(show_path(rel).c_str(), &s);
        std::string err = cap.finish();
        EXPECT_TRUE(ok) << rel;
        EXPECT_EQ(err, "") << rel;
        return std::unique_ptr<Scene>(s);
    }

    // The lower-case map file names of a scene's materials, each an existing picture.
    void expect_maps_lower_case(const std::string &rel, int at_least)
    {
        std::string bytes = read_file(show_path(rel));
        std::vector<SceneMaterialInfo> mats;
        SceneLoadOptions opt;
        opt.load_textures = false;
        opt.normals_cache = false;
        opt.materials = &mats;
        Scene *s = nullptr;
        ASSERT_TRUE(LoadSceneFromMemory(reinterpret_cast<const unsigned char *>(bytes.data()),
                                        bytes.size(), rel.c_str(), &s, opt));
        delete s;
        int maps = 0;
        for (const SceneMaterialInfo &m : mats)
            for (const SceneMapInfo &map : m.maps) {
                ++maps;
                std::string raw = map.file;
                EXPECT_NE(bytes.find(raw + '\0'), std::string::npos)
                    << rel << ": map " << raw << " is not written in lower case";
                EXPECT_EQ(raw, lower(raw));
                EXPECT_TRUE(fs::exists(show_path("data/" + raw)))
                    << rel << " names a missing picture " << raw;
            }
        EXPECT_GE(maps, at_least) << rel;
    }

    // Share of the 640 x 480 frame that is not black after drawing.
    static float lit_share(float threshold = 8)
    {
        std::vector<uint8_t> rgb(640 * 480 * 3);
        glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        long lit = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            if (std::max({rgb[i], rgb[i + 1], rgb[i + 2]}) > threshold)
                ++lit;
        return float(lit) / (640 * 480);
    }

    // Keeps the frame in the working folder for a person to look at.
    static void keep_frame(const std::string &name)
    {
        std::vector<uint8_t> rgb(640 * 480 * 3), flipped(rgb.size());
        glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        for (int y = 0; y < 480; ++y)
            std::copy(rgb.begin() + (479 - y) * 640 * 3, rgb.begin() + (480 - y) * 640 * 3,
                      flipped.begin() + y * 640 * 3);
        pngfixture::write_rgb(name, 640, 480, flipped);
    }

    static void begin_frame()
    {
        set_render_target(nullptr);
        clear(Color(0));
        clear_zbuffer_stencil(1.0f, 0);
    }

    // The camera's own view, with the projection the parts use.
    static void look_through(Camera &cam)
    {
        cam.activate(XFORM_LOCAL_PRS);
        set_matrix(XFORM_PROJECTION,
                   create_projection_matrix(cam.get_fov(), 1.333333f, 1.0f, 1000.0f));
    }
};

TEST_F(ContentTest, EveryPictureBecomesATexture)
{
    StderrCapture cap;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(show_path("data"))) {
        if (e.path().extension() == ".png") {
            EXPECT_NE(get_texture(e.path().string()), nullptr) << e.path();
        }
    }
    EXPECT_EQ(cap.finish(), "");
}

TEST_F(ContentTest, SpheresNameNoMapsAndStayInsideTheUnitSphere)
{
    // Loaded as the first part loads them, before any texture folder is set.
    for (const char *name : {"SphereLow", "SphereMed"}) {
        StderrCapture cap;
        std::unique_ptr<SceneObject> o(load_object_ase(name, "spheres.ase", ASE_FROM_FILE));
        EXPECT_EQ(cap.finish(), "") << name;
        ASSERT_NE(o, nullptr) << name;
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(o->get_material().get_texture(slot), nullptr) << name;
        const VertexArray &va = o->get_mesh().get_vertex_array();
        ASSERT_GT(va.get_count(), 100u) << name;
        float umin = 1, umax = 0;
        for (unsigned i = 0; i < va.get_count(); ++i) {
            const Vertex &v = va.get_data()[i];
            // The fur displacement takes acos of the coordinates.
            ASSERT_LE(std::fabs(v.pos.x), 1.0f) << name;
            ASSERT_LE(std::fabs(v.pos.y), 1.0f) << name;
            ASSERT_LE(std::fabs(v.pos.z), 1.0f) << name;
            ASSERT_LE(v.pos.length(), 1.0001f) << name;
            // Faces wound outwards: the recomputed normals point away from the centre.
            ASSERT_GT(dot(v.normal, v.pos), 0.0f) << name << " vertex " << i;
            umin = std::min(umin, v.tex[0].u);
            umax = std::max(umax, v.tex[0].u);
        }
        EXPECT_LE(umin, 0.0f);
        EXPECT_GE(umax, 1.0f) << name << " has texture coordinates all round";
    }
}

TEST_F(ContentTest, BrakmoorObjectsHaveMaterialsAndAReflectionMap)
{
    set_load_path((show_dir() + "/data/").c_str(), PATH_TEXTURES);
    int reflecting = 0;
    for (const char *name : {"brakmoor", "zendrik", "grelmot", "sovin"}) {
        StderrCapture cap;
        std::unique_ptr<SceneObject> o(load_object_ase(name, "brakmoor.ase", ASE_FROM_FILE));
        EXPECT_EQ(cap.finish(), "") << name;
        ASSERT_NE(o, nullptr) << name;
        EXPECT_NE(o->get_material().get_texture(0), nullptr) << name << " has a texture map";
        if (o->get_material().get_texture(2))
            ++reflecting;
        float r = max_vertex_distance(*o);
        // Sizes for the staging: the centre is drawn at scale 3, the others orbit at radius 30.
        if (std::string(name) == "brakmoor") {
            EXPECT_NE(o->get_material().get_texture(2), nullptr);
            EXPECT_GT(r * 3, 10.0f);
            EXPECT_LT(r * 3, 22.0f);
        } else {
            EXPECT_GT(r, 2.0f) << name;
            EXPECT_LT(r, 8.0f) << name;
        }
    }
    EXPECT_GE(reflecting, 1);
}

TEST_F(ContentTest, StatuesSceneHasPathCameraKnotsAndStars)
{
    expect_maps_lower_case("data/statues.3ds", 5);
    std::unique_ptr<Scene> s = load_scene("data/statues.3ds");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->get_active_camera(), nullptr);
    int lights = 0;
    for (int i = 0; i < 8; ++i)
        lights += s->get_light_slot(i) != nullptr;
    EXPECT_GE(lights, 2);

    Curve *path = s->get_curve("cpath01");
    ASSERT_NE(path, nullptr);
    EXPECT_GE(path->get_point_count(), 4);
    SceneObject *k1 = s->get_object("tknot1"), *k2 = s->get_object("tknot2");
    ASSERT_NE(k1, nullptr);
    ASSERT_NE(k2, nullptr);
    EXPECT_EQ(k1->get_mesh().get_vertex_array().get_count(),
              k2->get_mesh().get_vertex_array().get_count());
    // Drawn at 0.6 of their size at (+-70, 30, +-70): they stay clear of each other and the path.
    EXPECT_LT(max_vertex_distance(*k1) * 0.6f, 30.0f);
    EXPECT_LT(max_vertex_distance(*k2) * 0.6f, 30.0f);
    const float copies[4][2] = {{70, 70}, {-70, -70}, {-70, 70}, {70, -70}};
    path->set_arc_parametrization(true);
    for (int i = 0; i <= 320; ++i) {
        Vector3 p = path->interpolate(i / 320.0f);
        for (const auto &c : copies) {
            float d = (p - Vector3(c[0], 30, c[1])).length();
            EXPECT_GT(d, max_vertex_distance(*k1) * 0.6f + 3)
                << "the path runs into a knot at " << i;
        }
        EXPECT_GT(p.y, 3.0f) << "the path stays above the ground";
    }
    for (const char *name : {"stars1", "stars2"}) {
        SceneObject *st = s->get_object(name);
        ASSERT_NE(st, nullptr) << name;
        EXPECT_NE(st->get_material().get_texture(0), nullptr) << name;
        EXPECT_GT(st->get_material().emissive_color.r, 0.9f) << name << " glows by itself";
        EXPECT_LT(max_vertex_distance(*st) + 250, 1000.0f)
            << name << " within the far plane from the path";
    }
    int textured = 0;
    for (SceneObject *o : s->get_object_list())
        textured += o->get_material().get_texture(0) != nullptr;
    EXPECT_EQ(textured, int(s->get_object_list().size()));

    // From the first point of the path: the plaza and its statues fill a good part of the view.
    begin_frame();
    s->render(XFORM_LOCAL_PRS);
    keep_frame("statues.png");
    EXPECT_GT(lit_share(), 0.35f);
}

TEST_F(ContentTest, TunnelWallsFaceTheCameraCircle)
{
    expect_maps_lower_case("data/tunnel.3ds", 2);
    std::unique_ptr<Scene> s = load_scene("data/tunnel.3ds");
    ASSERT_NE(s, nullptr);
    TargetCamera *cam = dynamic_cast<TargetCamera *>(s->get_active_camera());
    ASSERT_NE(cam, nullptr);
    SceneObject *tube = s->get_object("tunnel");
    ASSERT_NE(tube, nullptr);
    EXPECT_NE(tube->get_material().get_texture(0), nullptr);
    const VertexArray &va = tube->get_mesh().get_vertex_array();
    Vector3 at = tube->get_prs().position;
    int inward = 0;
    for (unsigned i = 0; i < va.get_count(); ++i) {
        const Vertex &v = va.get_data()[i];
        Vector3 p = v.pos + at;
        Vector3 flat(p.x, 0, p.z);
        Vector3 centre = flat * (50.0f / flat.length());
        float d = (p - centre).length();
        EXPECT_GT(d, 5.0f) << "the wall keeps clear of the camera's circle";
        inward += dot(v.normal, centre - p) > 0;
    }
    EXPECT_EQ(inward, int(va.get_count())) << "walls face inwards";

    // The flight as the effect makes it: on the circle, looking 0.8 radians ahead.
    for (float t : {0.0f, 1.0f, 2.5f, 4.0f}) {
        cam->set_position(Vector3(50 * std::sin(t), 0, 50 * std::cos(t)));
        cam->set_target(Vector3(50 * std::sin(t + 0.8f), 0, 50 * std::cos(t + 0.8f)));
        begin_frame();
        s->render(XFORM_LOCAL_PRS);
        if (t == 1.0f)
            keep_frame("tunnel.png");
        EXPECT_GT(lit_share(), 0.95f) << "inside the tunnel at t = " << t;
    }
}

TEST_F(ContentTest, SecondTunnelFramesTheThingAndItsRing)
{
    expect_maps_lower_case("data/tunnel2.3ds", 3);
    std::unique_ptr<Scene> s = load_scene("data/tunnel2.3ds");
    ASSERT_NE(s, nullptr);
    SceneObject *thing = s->get_object("thing"), *torus = s->get_object("Torus01");
    ASSERT_NE(thing, nullptr);
    ASSERT_NE(torus, nullptr);
    // Twisted in zones of radius up to 8.0 around its origin, which the effect puts here.
    EXPECT_LE(max_vertex_distance(*thing), 8.0f);
    Vector3 at = thing->get_prs().position;
    EXPECT_NEAR(at.x, -46.042f, 0.001f);
    EXPECT_NEAR(at.y, 0.0f, 0.001f);
    EXPECT_NEAR(at.z, 0.0f, 0.001f);
    TargetCamera *cam = dynamic_cast<TargetCamera *>(s->get_active_camera());
    ASSERT_NE(cam, nullptr);
    EXPECT_LT((cam->get_target(XFORM_LOCAL_PRS) - at).length(), 1.0f)
        << "the camera looks at the thing";
    float dist = (cam->get_prs().position - at).length();
    float half_height = dist * std::tan(cam->get_fov() / 2);
    EXPECT_GT(half_height, max_vertex_distance(*torus) * 1.02f) << "the ring fits the view";

    begin_frame();
    s->render(XFORM_LOCAL_PRS);
    torus->render(XFORM_LOCAL_PRS);
    keep_frame("tunnel2.png");
    EXPECT_GT(lit_share(), 0.8f);
}

TEST_F(ContentTest, CentreEmblemDrawsAsTheStartPartStagesIt)
{
    set_load_path((show_dir() + "/data/").c_str(), PATH_TEXTURES);
    std::unique_ptr<SceneObject> o(load_object_ase("brakmoor", "brakmoor.ase", ASE_FROM_FILE));
    ASSERT_NE(o, nullptr);
    begin_frame();
    TargetCamera cam(Vector3(0, 20, -70), Vector3(0, 0, 0));
    look_through(cam);
    PointLight l0(Vector3(100, 100, -100), Color(1.0f, 1.0f, 1.0f, 1.0f)),
        l1(Vector3(-100, 30, -80), Color(1.0f, 1.0f, 1.0f, 1.0f));
    l0.set_gl_light(0, XFORM_LOCAL_PRS);
    l1.set_gl_light(1, XFORM_LOCAL_PRS);
    o->set_scaling(Vector3(3, 3, 3));
    o->render(XFORM_LOCAL_PRS);
    keep_frame("brakmoor.png");
    float share = lit_share();
    EXPECT_GT(share, 0.08f);
    EXPECT_LT(share, 0.6f);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
}

// Runs a part of the show as the demo system does, at part times the test chooses: built in the
// show folder (the parts name their files from there), started and drawn on a tick source the
// test drives. The working folder and the tick source are given back afterwards; kept frames go
// to the test's own working folder, not into the show.
class ShowFolderClock {
public:
    ShowFolderClock() : old_dir(fs::current_path())
    {
        if (!dsys::rt_tex[0])
            dsys::init(showcontent::SCRIPT_FILE);
        old_tick = dsys::use_time_source(&faketick::source);
        fs::current_path(show_dir());
    }
    ~ShowFolderClock()
    {
        fs::current_path(old_dir);
        dsys::use_time_source(old_tick);
    }
    void start(dsys::Part &part)
    {
        faketick::now = START_TICK;
        part.start();
    }
    // One frame of `part` at part time T, left in the back buffer.
    void frame_at(dsys::Part &part, unsigned long T)
    {
        faketick::now = START_TICK + std::uint32_t(T);
        part.update();
    }

    std::string work_path(const std::string &name) const { return (old_dir / name).string(); }

    ShowFolderClock(const ShowFolderClock &) = delete;
    ShowFolderClock &operator=(const ShowFolderClock &) = delete;

private:
    static const std::uint32_t START_TICK = 5000;
    fs::path old_dir;
    dsys::TimeSource *old_tick = nullptr;
};

// The frame as RGB bytes, rows from the bottom.
std::vector<uint8_t> read_frame()
{
    std::vector<uint8_t> rgb(640 * 480 * 3);
    glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// The volumetric part's frame at 1.2 s (core and shells turned by (1.2, 2.4, 0), before the first
// credit comes in): thirty additive shells inside and outside the lava core. The glow must show
// round the core without burning it out to white.
TEST_F(ContentTest, LavaGlowLayersIntoAHaloWithoutBurningOut)
{
    ShowFolderClock clock;
    PartVolSph part;
    ASSERT_TRUE(part.complete());
    begin_frame();
    clock.start(part);
    clock.frame_at(part, 1200);
    keep_frame(clock.work_path("volsph.png"));

    const std::vector<uint8_t> rgb = read_frame();
    auto luma_at = [&](int x, int y) {
        const uint8_t *p = &rgb[(size_t(y) * 640 + x) * 3];
        return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
    };
    float centre = 0, white = 0;
    int n = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 280; x < 360; ++x, ++n) {
            centre += luma_at(x, y);
            white += luma_at(x, y) > 0.97f;
        }
    EXPECT_LT(white / n, 0.5f) << "the core burns out under the glow";
    EXPECT_GT(centre / n, 0.1f);
    // The halo: between the core's edge (about 97 pixels from the centre) and the outer shells.
    float halo = 0;
    for (int d = 110; d < 170; ++d)
        halo += luma_at(320 - d, 240) + luma_at(320 + d, 240);
    EXPECT_GT(halo / 120, 0.03f) << "no glow round the core";
}

// The hairy part's frame at 0.7 s (the ball turned by (0.7, 0.7, 0), before the greetings):
// ten shells of the fur texture over the pulsing sphere.
TEST_F(ContentTest, FurShellsCoverTheBall)
{
    ShowFolderClock clock;
    PartHairy part;
    ASSERT_TRUE(part.complete());
    begin_frame();
    clock.start(part);
    clock.frame_at(part, 700);
    keep_frame(clock.work_path("fur.png"));

    const std::vector<uint8_t> rgb = read_frame();
    // In the middle of the ball the fur's warm colour shows, not the bare white sphere.
    double r = 0, b = 0;
    for (int y = 220; y < 260; ++y)
        for (int x = 300; x < 340; ++x) {
            r += rgb[(size_t(y) * 640 + x) * 3];
            b += rgb[(size_t(y) * 640 + x) * 3 + 2];
        }
    EXPECT_GT(r, b * 1.4) << "the ball looks bare";
}

TEST(ContentAssimp, ModelFilesReadWithoutError)
{
    if (!fs::exists("/usr/bin/assimp"))
        GTEST_SKIP() << "assimp-utils is not installed";
    for (const char *f : {"data/spheres.ase", "data/brakmoor.ase", "data/statues.3ds",
                          "data/tunnel.3ds", "data/tunnel2.3ds"}) {
        int status = 0;
        std::string out = run_command("/usr/bin/assimp info '" + show_path(f) + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << f << "\n" << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << f << "\n" << out;
        EXPECT_NE(out.find("Importing file ...                   OK"), std::string::npos)
            << f << "\n"
            << out;
    }
}

TEST(ContentMaker, WritesTheSameBytesEveryRun)
{
    std::string tool = std::string(ORVALIS_BUILD_DIR) + "/mkcontent";
    if (!fs::exists(tool))
        GTEST_SKIP() << "the content maker is not built";
    fs::path fresh = fs::current_path() / "show-again";
    fs::remove_all(fresh);
    int status = 0;
    std::string out = run_command("'" + tool + "' '" + fresh.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    int files = 0;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(fresh)) {
        if (!e.is_regular_file())
            continue;
        ++files;
        std::string rel = fs::relative(e.path(), fresh).string();
        EXPECT_TRUE(read_file(e.path().string()) == read_file(show_path(rel)))
            << rel << " differs from build/show";
    }
    EXPECT_GE(files, 30);
    fs::remove_all(fresh);
}
