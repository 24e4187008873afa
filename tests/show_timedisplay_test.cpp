// The working time display's text: the demo time, the music's row and bar:beat beside it, the
// state, the running parts and the frame rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "showcontent.h"
#include "timedisplay.h"

namespace {

TEST(TimeDisplay, ShowsTheTimeWithTheMusicsRowAndBarBeat)
{
    ASSERT_EQ(showcontent::MUSIC_ROW_MS, 125.0);
    struct Case {
        unsigned long ms;
        const char *row;
    };
    const Case cases[] = {
        {0, "row 0  bar 1:1"},        {124, "row 0  bar 1:1"},        {125, "row 1  bar 1:1"},
        {500, "row 4  bar 1:2"},      {1999, "row 15  bar 1:4"},      {2000, "row 16  bar 2:1"},
        {50000, "row 400  bar 26:1"}, {170000, "row 1360  bar 86:1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format_music_row(c.ms), c.row) << c.ms;

    const std::vector<std::string> lines =
        time_display_lines(61250, {"part_statues"}, 59.96, 16.7, true, true, 40000, 70000);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1:01.250  row 490  bar 31:3  paused  loop 0:40.000-1:10.000");
    EXPECT_EQ(lines[1], "part_statues");
    EXPECT_EQ(lines[2], "60.0 fps  16.7 ms");
    // Linked to the editor, the link's state is the last line.
    const std::vector<std::string> linked = time_display_lines(
        0, {}, 60.0, 16.7, false, false, 0, 0, "sync: waiting for localhost:1338");
    EXPECT_EQ(linked.back(), "sync: waiting for localhost:1338");
    EXPECT_EQ(linked.size(), 4u);
}

}  // namespace
