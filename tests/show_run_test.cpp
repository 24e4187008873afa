// The whole show, as the program runs it, on a fixed-step clock at 10 frames a second: every
// frame free of GL errors, the error stream holding exactly the script's echo, and a shut-down
// that leaves no part and no render target behind.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/timer.h"
#include "show.h"
#include "showcontent.h"
#include "orvalis/log.h"
#include "support/capture_helpers.h"
#include "support/glcontext.h"
#include "support/faketick.h"

namespace {

const std::uint32_t FRAME_MS = 100;
const std::uint32_t GIVE_UP_MS = 600000;  // far beyond any end the script could have

// What the script reader echoes for each command line of `script`, in file order, up to and
// including "end.".
std::vector<std::string> expected_echo(const std::string &script)
{
    std::vector<std::string> lines;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, command, a, b;
        if (!(words >> time) || time[0] == '#')
            continue;
        words >> command >> a >> b;
        if (command == "end.") {
            lines.push_back("end.");
            break;
        }
        lines.push_back(command + "(" + a + (b.empty() ? "" : ", " + b) + ")");
    }
    return lines;
}

// The time of the script's "end." line; 0 when it has none.
std::uint32_t end_time(const std::string &script)
{
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, command;
        if (words >> time >> command && time[0] != '#' && command == "end.")
            return std::uint32_t(std::stoul(time));
    }
    return 0;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(ShowRun, PlaysToTheEndWithoutGLErrorAndShutsDownClean)
{
    // A folder of its own: the engine writes its logs into the working folder.
    std::string script = glcontext::read_text_file(capture_test::show_dir() + "/data/demoscript");
    ASSERT_NE(script, "") << "no generated show in " << capture_test::show_dir();
    std::string show = capture_test::make_show("show_run", script);
    ASSERT_NE(show, "");
    std::filesystem::current_path(show);

    glcontext::pin_gl_driver();
    ShowDesc desc;
    desc.time = &faketick::source;
    Show running_show(desc);
    faketick::now = 0;

    StderrCapture err;
    if (running_show.start() != 0)
        FAIL() << "start-up failed: " << err.finish();
    EXPECT_EQ(running_show.parts().size(), showcontent::SHOW_PART_COUNT);
    // Each made part answers to its row's name: the checker and the reload go by the rows.
    for (std::size_t i = 0; i < showcontent::SHOW_PART_COUNT && i < running_show.parts().size();
         ++i)
        EXPECT_STREQ(running_show.parts()[i]->get_name(), showcontent::SHOW_PARTS[i].name)
            << "row " << i;
    GLenum e = glGetError();
    EXPECT_EQ(e, GLenum(GL_NO_ERROR)) << "during start-up: " << gl_error_string(e);

    std::vector<std::string> gl_errors;
    bool ended = false;
    for (faketick::now = 0; faketick::now <= GIVE_UP_MS; faketick::now += FRAME_MS) {
        if (running_show.step(faketick::now) == -1) {
            ended = true;
            break;
        }
        while ((e = glGetError()) != GL_NO_ERROR) {
            if (gl_errors.size() < 20)
                gl_errors.push_back(std::to_string(faketick::now) + " ms: " + gl_error_string(e));
        }
    }
    std::uint32_t end_tick = faketick::now;

    running_show.shut_down();
    std::string text = err.finish();

    EXPECT_TRUE(ended) << "the demo did not end by " << GIVE_UP_MS << " ms";
    // The first frame at or after "end." ends the demo (the script's times are whole frames).
    EXPECT_EQ(end_tick, end_time(script));
    EXPECT_TRUE(gl_errors.empty()) << ::testing::PrintToString(gl_errors);
    // Nothing but the script's echo: no loader, effect or script failure.
    EXPECT_EQ(split_lines(text), expected_echo(script)) << text;
    EXPECT_TRUE(running_show.parts().empty());
    for (int i = 0; i < dsys::RT_COUNT; ++i)
        EXPECT_EQ(dsys::rt_tex[i], nullptr) << "render target " << i;
}

}  // namespace
