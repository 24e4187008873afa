// orvalis-info on the fuzz seeds: what it reports for a 3DS scene, an ASE file and PNG pictures,
// one JSON document per line with --json, and its exit status for files the loaders refuse.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/pngfixture.h"

namespace {

const std::string TOOL = std::string(ORVALIS_BUILD_DIR) + "/orvalis-info";
const std::string SEEDS = std::string(ORVALIS_SOURCE_DIR) + "/fuzz/seeds/";

struct ToolRun {
    std::string out, err;
    int status = -1;
};

ToolRun run(const std::string &args)
{
    ToolRun r;
    std::string command = TOOL + " " + args + " 2>info.err";
    FILE *p = popen(command.c_str(), "r");
    if(!p) return r;
    char buf[4096];
    std::size_t n;
    while((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if(FILE *e = fopen("info.err", "r")) {
        while((n = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
        fclose(e);
    }
    return r;
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class LoadersInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if(access(TOOL.c_str(), X_OK) != 0) GTEST_SKIP() << "orvalis-info is not built";
    }
};

}  // namespace

TEST_F(LoadersInfo, JsonLinesForEachKindOfFile)
{
    ToolRun r = run("--json " + SEEDS + "3ds/full.3ds " + SEEDS + "ase/two_objects.ase " + SEEDS + "png/rgb.png");
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t first = r.out.find('\n'), second = r.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    std::string scene = r.out.substr(0, first), ase = r.out.substr(first + 1, second - first - 1),
                png = r.out.substr(second + 1);
    EXPECT_TRUE(has(scene, "\"format\":\"3ds\"")) << scene;
    EXPECT_TRUE(has(scene, "{\"name\":\"Box\",\"vertices\":4,\"triangles\":2,\"material\":\"Stone\"")) << scene;
    EXPECT_TRUE(has(scene, "\"file\":\"stone.png\"")) << scene;
    EXPECT_TRUE(has(scene, "\"lights\":[{\"name\":\"Lamp\",\"position\":[1,3,2]}]")) << scene;
    EXPECT_TRUE(has(scene, "\"cameras\":[{\"name\":\"Cam\"")) << scene;
    EXPECT_TRUE(has(scene, "\"curves\":[{\"name\":\"Path\",\"points\":[[0,0,0],[10,0,0],[20,0,5]]}]")) << scene;
    EXPECT_TRUE(has(ase, "\"format\":\"ase\"")) << ase;
    EXPECT_TRUE(has(ase, "{\"name\":\"Ball\",\"vertices\":4,\"triangles\":2,\"material_ref\":0")) << ase;
    EXPECT_TRUE(has(png, "\"format\":\"png\",\"width\":2,\"height\":2")) << png;
    EXPECT_TRUE(has(png, "\"loads\":true")) << png;
}

TEST_F(LoadersInfo, RefusedFilesExitNonZeroWithTheReason)
{
    ASSERT_TRUE(pngfixture::write_png("two-colour.png", 8, 1, PNG_COLOR_TYPE_GRAY, 1, {0x5A}));
    ToolRun bilevel = run("--json two-colour.png");
    EXPECT_NE(bilevel.status, 0);
    EXPECT_TRUE(has(bilevel.out, "\"loads\":false")) << bilevel.out;
    EXPECT_TRUE(has(bilevel.err, "1 bit per sample")) << bilevel.err;
    ToolRun grey = run("--json " + SEEDS + "png/grey.png");
    EXPECT_EQ(grey.status, 0) << grey.err;
    EXPECT_TRUE(has(grey.out, "\"loads\":true")) << grey.out;

    ToolRun missing = run("/nonexistent/scene.3ds");
    EXPECT_NE(missing.status, 0);
    EXPECT_TRUE(has(missing.err, "/nonexistent/scene.3ds")) << missing.err;

    ToolRun empty = run("/usr/share/assimp/models/invalid/empty.3ds");
    if(access("/usr/share/assimp/models/invalid/empty.3ds", R_OK) == 0) {
        EXPECT_NE(empty.status, 0);
        EXPECT_TRUE(has(empty.err, "not a 3DS file")) << empty.err;
    }

    ToolRun text = run(SEEDS + "3ds/full.3ds");
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(has(text.out, "object \"Box\": 4 vertices, 2 triangles, material \"Stone\"")) << text.out;
    EXPECT_TRUE(has(text.out, "curve \"Path\": 3 control points")) << text.out;
}
