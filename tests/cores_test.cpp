// The GL-free cores linked together and nothing else (no GL, no SDL), run without a display: the
// demo script reader, the 3DS keyframer reader and the engine log, which have no core-only test
// of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsys/script.h"
#include "orvalis/keyframer3ds.h"
#include "orvalis/log.h"
#include "support/chunk3ds.h"

namespace {

std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_all(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The reader alone, without the interpreter and the parts: what it hands out as the clock runs.
TEST(GlFreeCores, ScriptReaderHandsOutDueLines)
{
    write_all("demoscript",
              "# intro first\r\n"
              "100 start_part intro\r\n"
              "150 nonsense here\r\n"
              "200   fade 500 1\r\n"
              "300 end.\n");
    dsys::ScriptStream *s = dsys::open_script("demoscript");
    ASSERT_NE(s, nullptr);

    struct Step {
        unsigned long now;
        int result;
        unsigned long time;  // of the command read or pending
        int type;  // when result is 0
        const char *argument;  // when result is 0; nullptr: none
        const char *err;  // what the reader reports meanwhile
    };
    const Step steps[] = {
        {50, 1, 100, -1, nullptr, ""},
        {100, 0, 100, dsys::CMD_START_PART, "intro", ""},
        {1000, 0, 200, dsys::CMD_FADE, "500 1",
         "Skipping invalid line 3: Unrecognized command nonsense\n"},
        {1000, 0, 300, dsys::CMD_END, nullptr, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.now);
        dsys::ScriptCommand cmd;
        testing::internal::CaptureStderr();
        const int r = dsys::read_command(s, &cmd, step.now);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), step.err);
        ASSERT_EQ(r, step.result);
        EXPECT_EQ(cmd.time, step.time);
        if (r != 0)
            continue;
        EXPECT_EQ(cmd.type, step.type);
        if (step.argument) {
            ASSERT_TRUE(cmd.argument);
            EXPECT_EQ(*cmd.argument, step.argument);  // the CR of the CR LF gone
        } else {
            EXPECT_FALSE(cmd.argument);
        }
    }
    dsys::ScriptCommand cmd;
    EXPECT_EQ(dsys::read_command(s, &cmd, 1000), -1);
    EXPECT_EQ(s->line_count, 5);
    dsys::close_script(s);
}

// A track of one key at frame 0 holding `values`.
chunk3ds::Chunk track(uint16_t id, const std::vector<float> &values)
{
    std::string body = chunk3ds::w16(0) + std::string(8, '\0');
    chunk3ds::Chunk::put32(&body, 1);
    chunk3ds::Chunk::put32(&body, 0);
    body += chunk3ds::w16(0);
    for (float f : values)
        body += chunk3ds::f32(f);
    return chunk3ds::Chunk(id, body);
}

chunk3ds::Chunk node(int id, const std::string &name, int parent, Vector3 pivot, Vector3 position)
{
    using chunk3ds::Chunk;
    return Chunk(0xB002, "",
                 {Chunk(0xB030, chunk3ds::w16(static_cast<unsigned>(id))),
                  Chunk(0xB010, chunk3ds::str(name) + chunk3ds::w16(0) + chunk3ds::w16(0) +
                                    chunk3ds::w16(static_cast<unsigned>(parent & 0xFFFF))),
                  Chunk(0xB013, chunk3ds::vec(pivot.x, pivot.y, pivot.z)),
                  track(0xB020, {position.x, position.y, position.z}), track(0xB021, {0, 0, 0, 1}),
                  track(0xB022, {1, 1, 1})});
}

// A child node under a moved parent: its mesh lands at parent + own position - pivot; a node cut
// short is refused with a reason.
TEST(GlFreeCores, KeyframerReaderPlacesNodesDownTheHierarchy)
{
    const std::string bytes =
        chunk3ds::Chunk(0xB000, "",
                        {node(0, "base", -1, Vector3(0, 0, 0), Vector3(10, 0, 0)),
                         node(1, "arm", 0, Vector3(1, 0, 0), Vector3(0, 5, 0))})
            .bytes();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    std::vector<KeyframerNode> nodes;
    std::string fault;
    ASSERT_TRUE(read_keyframer(data, 0, bytes.size(), &nodes, &fault)) << fault;
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].name, "arm");
    EXPECT_EQ(nodes[1].parent, 0);
    EXPECT_TRUE(nodes[1].object && nodes[1].positioned);

    FileAffine placed;
    ASSERT_TRUE(keyframer_mesh_placement(nodes, 1, &placed));
    const double want[3] = {9, 5, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(placed.t[i], want[i], 1e-9) << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(placed.m[i][j], i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
    }

    // The keyframer chunk claims its full length but the bytes end inside the last track.
    nodes.clear();
    fault.clear();
    std::string cut = bytes.substr(0, bytes.size() - 4);
    EXPECT_FALSE(read_keyframer(reinterpret_cast<const unsigned char *>(cut.data()), 0, cut.size(),
                                &nodes, &fault));
    EXPECT_FALSE(fault.empty());
}

TEST(GlFreeCores, EngineLogAppendsToTheWorkingFolder)
{
    std::remove("orvalis.log");
    engine_log("first\n");
    engine_log("second\n");
    EXPECT_EQ(read_all("orvalis.log"), "[ORVALIS] first\n[ORVALIS] second\n");
    EXPECT_STREQ(gl_error_string(0x0505), "GL_OUT_OF_MEMORY");
}

}  // namespace
