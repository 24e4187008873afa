// The content contract (src/showcontent.h) against the show folder mkcontent made: the listed
// files are exactly the data folder's, and the scenes and models hold the objects, textures and
// positions the parts look for under the contract's names (read through orvalis-info --json).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "showcontent.h"
#include "support/runcommand.h"

namespace sc = showcontent;

namespace {

std::string show_dir()
{
    const char *dir = std::getenv("ORVALIS_SHOW_DIR");
    return dir ? dir : std::string(ORVALIS_BUILD_DIR) + "/show";
}

// orvalis-info's JSON line for one file of the show.
std::string info_json(const std::string &rel)
{
    int status = 0;
    std::string out = run_command("cd '" + show_dir() + "' && '" + ORVALIS_BUILD_DIR +
                                      "/orvalis-info' --json " + rel + " 2>/dev/null",
                                  &status);
    EXPECT_EQ(status, 0) << rel;
    return out;
}

// The text of the named entry ({"name":"NAME",... up to the next named entry).
std::string entry(const std::string &json, const std::string &name)
{
    const std::string head = "{\"name\":\"" + name + "\"";
    std::size_t at = json.find(head);
    if (at == std::string::npos)
        return "";
    std::size_t next = json.find("{\"name\":", at + head.size());
    return json.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// The three numbers of "key":[x,y,z] in text.
std::vector<double> triple(const std::string &text, const std::string &key)
{
    std::size_t at = text.find("\"" + key + "\":[");
    if (at == std::string::npos)
        return {};
    double v[3];
    if (std::sscanf(text.c_str() + at + key.size() + 4, "%lf,%lf,%lf", &v[0], &v[1], &v[2]) != 3)
        return {};
    return {v[0], v[1], v[2]};
}

}  // namespace

TEST(ShowContent, TheListIsExactlyTheDataFolderAndTheConfiguration)
{
    namespace fs = std::filesystem;
    const fs::path root = show_dir();
    std::set<std::string> listed;
    for (const char *f : sc::GENERATED_FILES) {
        EXPECT_TRUE(listed.insert(f).second) << f << " is listed twice";
        EXPECT_TRUE(fs::is_regular_file(root / f)) << f << " is listed but not made";
    }
    // Programs run in the show folder leave their logs at its top, so only data/ is all ours.
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(root / "data"))
        if (e.is_regular_file()) {
            const std::string rel = fs::relative(e.path(), root).generic_string();
            EXPECT_EQ(listed.count(rel), 1u) << rel << " is made but not listed";
        }
    EXPECT_EQ(listed.count(sc::CONFIG_FILE), 1u);
}

TEST(ShowContent, DataFilesAreNamedInsideTheDataFolder)
{
    for (const sc::DataFile &f :
         {sc::LOADING_PICTURE, sc::MUSIC, sc::spheres::MODELS, sc::start::TEXTURES[3],
          sc::volsph::CREDITS[4], sc::volsph::SHELL_TEXTURE, sc::tunnel2::OVERLAY})
        EXPECT_EQ(std::string(f.path()), std::string(sc::DATA_DIR) + f.name());
    EXPECT_STREQ(sc::volsph::CREDITS[2].path(), "data/credits/credit2.png");
    EXPECT_STREQ(sc::volsph::SHELL_TEXTURE.name(), "vol/lava02.png");
}

TEST(ShowContent, ModelsHoldTheObjectsThePartsLoadWithTheirTextures)
{
    const std::string start = info_json(sc::start::MODELS.path());
    std::size_t last = 0;
    for (int i = 0; i < sc::start::OBJECT_COUNT; ++i) {
        const std::string e = entry(start, sc::start::OBJECTS[i]);
        ASSERT_FALSE(e.empty()) << sc::start::OBJECTS[i];
        EXPECT_GT(start.find(e), last) << "objects out of order at " << sc::start::OBJECTS[i];
        last = start.find(e);
        for (const sc::DataFile &t : {sc::start::TEXTURES[i], sc::start::REFLECTION})
            EXPECT_NE(e.find("\"path\":\"" + std::string(t.path()) + "\",\"loads\":true"),
                      std::string::npos)
                << sc::start::OBJECTS[i] << " lacks " << t.path();
    }
    const std::string spheres = info_json(sc::spheres::MODELS.path());
    for (const char *name : {sc::hairy::BALL, sc::volsph::SHELL, sc::volsph::CORE})
        EXPECT_FALSE(entry(spheres, name).empty()) << name;
}

TEST(ShowContent, ScenesHoldTheObjectsThePartsLookUp)
{
    const std::string statues = info_json(sc::statues::SCENE.path());
    const std::string knot1 = entry(statues, sc::statues::KNOTS[0]),
                      knot2 = entry(statues, sc::statues::KNOTS[1]);
    ASSERT_FALSE(knot1.empty());
    ASSERT_FALSE(knot2.empty());
    const std::size_t count_at = std::string("\"vertices\":").size();
    EXPECT_EQ(std::atoi(knot1.c_str() + knot1.find("\"vertices\":") + count_at),
              std::atoi(knot2.c_str() + knot2.find("\"vertices\":") + count_at))
        << "the morph's two shapes differ in vertex count";
    for (const char *name : sc::statues::STARS)
        EXPECT_FALSE(entry(statues, name).empty()) << name;
    for (int i = 1; i <= sc::statues::STATUE_COUNT; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, sc::statues::STATUE_PATTERN, i);
        EXPECT_FALSE(entry(statues, name).empty()) << name;
    }
    EXPECT_FALSE(entry(statues, sc::statues::CAMERA_PATH).empty());

    // The thing and the ring stand at THING_X; the twist reaches THING_REACH round it.
    const std::string tunnel2 = info_json(sc::tunnel2::SCENE.path());
    for (const char *name : {sc::tunnel2::THING, sc::tunnel2::TORUS}) {
        const std::string e = entry(tunnel2, name);
        std::vector<double> lo = triple(e, "world_min"), hi = triple(e, "world_max");
        ASSERT_EQ(lo.size(), 3u) << name;
        ASSERT_EQ(hi.size(), 3u) << name;
        EXPECT_NEAR((lo[0] + hi[0]) / 2, sc::tunnel2::THING_X, 1.0) << name;
        if (name == std::string(sc::tunnel2::THING))
            for (int k = 0; k < 3; ++k) {
                const double centre = k == 0 ? sc::tunnel2::THING_X : 0.0;
                EXPECT_GE(lo[k], centre - sc::tunnel2::THING_REACH) << "axis " << k;
                EXPECT_LE(hi[k], centre + sc::tunnel2::THING_REACH) << "axis " << k;
            }
    }

    // The lamps hang on the centre line the tunnel part circles, 4 above it.
    const std::string tunnel = info_json(sc::tunnel::SCENE.path());
    const std::string lamp = entry(tunnel, "lamp1");
    std::vector<double> p = triple(lamp, "position");
    ASSERT_EQ(p.size(), 3u) << lamp;
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - 16), sc::tunnel::CIRCLE_RADIUS,
                1e-3);
}
