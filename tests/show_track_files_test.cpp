// The exported track files in a real run: the capture tool (which starts the show as the player
// does) plays a good file's keys, and for a missing or damaged file says one line naming it and
// draws the shipped keys' picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dsys/sync/trackfile.h"
#include "showcontent.h"
#include "support/capture_helpers.h"

namespace fs = std::filesystem;
using namespace capture_test;

namespace {

std::string generated_script()
{
    std::ifstream in(fs::path(show_dir()) / showcontent::SCRIPT_FILE);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int count_lines_with(const std::string &text, const std::string &what)
{
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

TEST(ShowTrackFiles, AGoodFileIsPlayedAndABadOneIsNamedAndPlaysTheShippedKeys)
{
    // At 12.5 s the opening shows its first orbiting object: the orbiters' track is 1 there.
    const unsigned long ms = 12500;
    const std::string track =
        dsys::sync::track_file_path(showcontent::SYNC_TRACK_BASE, showcontent::start::ORBITERS);
    Settings s;
    s.fps = "10";
    s.width = 320;
    s.height = 240;

    struct Case {
        const char *what;
        bool keep_file;
        std::string bytes;  // written over the file when kept
        bool shipped_picture;  // else a picture of its own
        bool named;
    };
    const std::string no_orbiters =
        std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 13);  // 1 key: 0
    const Case cases[] = {
        {"as generated", true, "", true, false},
        {"with other keys", true, no_orbiters, false, false},
        {"damaged", true, "\x02\x00", true, true},
        {"missing", false, "", true, true},
    };
    Picture shipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.show = make_show("track_files", generated_script());
        ASSERT_FALSE(s.show.empty());
        const fs::path file = fs::path(s.show) / track;
        if (!c.keep_file)
            fs::remove(file);
        else if (!c.bytes.empty())
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        Frame f = render_demo_time(ms, s);
        ASSERT_FALSE(f.picture.empty()) << last_stderr();
        EXPECT_EQ(count_lines_with(last_stderr(), ".track"), c.named ? 1 : 0) << last_stderr();
        if (c.named) {
            EXPECT_NE(last_stderr().find(track + ": "), std::string::npos) << last_stderr();
            EXPECT_NE(last_stderr().find("; playing its shipped keys\n"), std::string::npos);
        }
        if (shipped.empty()) {
            shipped = f.picture;
            continue;
        }
        if (c.shipped_picture)
            EXPECT_EQ(f.picture.rgb, shipped.rgb);
        else
            EXPECT_GT(mean_difference(f.picture, shipped), 0.1);
    }
}

}  // namespace
