// tools/looks/luma_list.sh on real captures: from the start and from a --from range, whose frame
// numbers start at their place in the whole show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture_helpers.h"
#include "support/runcommand.h"

namespace {

// The seconds column of the list.
std::vector<double> listed_times(const std::string &dir)
{
    int status = 0;
    // The 10 is the frame rate and must match the --fps given to the capture, or the times come
    // out scaled. Stderr is merged in so that a failing script's complaint appears in the
    // assertion message.
    std::string out = run_command(
        std::string(ORVALIS_SOURCE_DIR) + "/tools/looks/luma_list.sh '" + dir + "' 10 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<double> times;
    std::istringstream lines(out);
    double t, luma;
    // Reading ends at the first line that does not start with two numbers, so a stray message
    // shortens the list and the size check in the test catches it.
    while (lines >> t >> luma) {
        times.push_back(t);
        std::string rest;
        std::getline(lines, rest);
    }
    return times;
}

TEST(LumaList, ListsEveryFrameAtItsShowTimeWhereverTheCaptureStarts)
{
    struct Case {
        std::vector<std::string> range;
        std::vector<double> times;
    };
    // At 10 frames a second a frame falls every 100 ms and the end is included: 60000 to 60300
    // gives 60.0, 60.1, 60.2 and 60.3.
    const Case cases[] = {
        {{"--to", "300"}, {0.0, 0.1, 0.2, 0.3}},
        {{"--from", "60000", "--to", "60300"}, {60.0, 60.1, 60.2, 60.3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range[1]);
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        const std::string dir = std::string(cwd) + "/frames_" + c.range[1];
        // Frames left by an earlier run must not mix with the new ones.
        std::system(("rm -rf '" + dir + "'").c_str());
        std::vector<std::string> args = {"--fps", "10", "--out", dir + "/"};
        args.insert(args.end(), c.range.begin(), c.range.end());
        capture_test::RunResult r = capture_test::run_capture(args, capture_test::show_dir());
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<double> times = listed_times(dir);
        // A fatal check, because the loop below indexes both lists by the same i.
        ASSERT_EQ(times.size(), c.times.size());
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.times[i], 1e-9);
    }
}

}  // namespace
