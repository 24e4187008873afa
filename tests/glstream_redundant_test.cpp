// The GL stream of the whole show, traced with apitrace in a small window every two seconds of
// demo time: no frame issues a state call that sets what is already set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/capture_helpers.h"
#include "support/glcontext.h"

namespace {

namespace fs = std::filesystem;

// Standard output of a shell command, and its exit status.
std::string run(const std::string &command, int &status)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    status = pclose(p);
    return out;
}

TEST(GLStream, NoFrameSetsWhatIsAlreadySet)
{
    int status = 0;
    run("command -v apitrace >/dev/null && command -v python3 >/dev/null", status);
    if (status != 0)
        GTEST_SKIP() << "needs apitrace and python3 (scripts/deps.sh installs them)";
    const std::string script =
        glcontext::read_text_file(capture_test::show_dir() + "/data/demoscript");
    ASSERT_NE(script, "") << "no generated show in " << capture_test::show_dir();
    const std::string show = capture_test::make_show(
        "glstream_show", script,
        "fullscreen = false\nresolution = 160x120\nbpp = 32\nzbuffer = 24\nstencil = 8\n");
    ASSERT_NE(show, "");
    const std::string trace = fs::absolute("show.trace").string();
    fs::remove(trace);

    run("cd '" + show + "' && apitrace trace -o '" + trace + "' '" +
            capture_test::capture_program() + "' --fps 1/2 --bench >/dev/null 2>&1",
        status);
    ASSERT_EQ(status, 0) << "tracing the capture failed";
    const std::string report =
        run("python3 '" ORVALIS_SOURCE_DIR "/tools/glstream/redundant_calls.py' --quiet '" + trace +
                "' 2>&1",
            status);
    fs::remove(trace);  // tens of megabytes of pictures
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("0 redundant state calls in frames 1 to"), std::string::npos) << report;
}

}  // namespace
