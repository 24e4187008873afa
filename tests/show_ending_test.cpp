// How the show ends, run as a maker runs it: a range past the script's end is said before any
// window opens, a loop that runs past the end goes round, a working session outlives its script's
// end and an emptied script, and a stop signal gives the shell's status for it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/capture_helpers.h"
#include "support/childprocess.h"
#include "support/glcontext.h"
#include "support/showscript.h"
#include "timedisplay.h"

namespace {

using namespace std::chrono_literals;

const int NOT_EXITED = -1000;

// build/brakmoor running in `dir` with `args`, its stderr in a file beside the folder.
struct Show {
    childprocess::Child child;
    pid_t pid = -1;
    std::string dir;
    int status = NOT_EXITED;  // once it has exited

    Show(const std::string &folder, const std::vector<std::string> &args) : dir(folder)
    {
        std::vector<std::string> all = {ORVALIS_BUILD_DIR "/brakmoor"};
        all.insert(all.end(), args.begin(), args.end());
        child = childprocess::spawn(dir, all);
        pid = child.pid;
    }
    ~Show()
    {
        if (pid > 0 && status == NOT_EXITED) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Waits up to `limit` for the exit; false when the program still runs.
    bool exited_within(std::chrono::milliseconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int w = 0;
            if (waitpid(pid, &w, WNOHANG) == pid) {
                status = WIFEXITED(w) ? WEXITSTATUS(w) : NOT_EXITED - 1;
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }
    std::string err() const { return glcontext::read_text_file(child.err_path); }
    // Waits until stderr holds `text`; false after `limit`.
    bool says_within(const std::string &text, std::chrono::milliseconds limit) const
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (err().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
};

// A copy of the generated show that a test may edit.
std::string show_copy(const std::string &name)
{
    const std::string dir = "copy_" + name;
    std::system(
        ("rm -rf '" + dir + "' && cp -r '" + capture_test::show_dir() + "' '" + dir + "'").c_str());
    return dir;
}

// The shipped script's "end." (2:50.000 as shipped).
unsigned long show_end()
{
    unsigned long end = 0;
    const auto script = showscript::read(capture_test::show_dir() + "/data/demoscript");
    EXPECT_TRUE(showscript::first_time(script, dsys::CMD_END, end));
    return end;
}

std::string ms(unsigned long t)
{
    return std::to_string(t);
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(ShowEnding, RangesThatStartAtOrAfterTheEndAreRefusedBeforeAWindowOpens)
{
    const unsigned long end = show_end();
    const std::string before_from =
        "brakmoor: the show ends at " + format_demo_time(end) + ", before --from\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {{"--from", ms(end + 30000)}, 1, before_from},
        {{"--from", ms(end)}, 1, before_from},
        {{"--dev", "--from", ms(end)}, 1, before_from},
        {{"--loop", ms(end + 10000) + ":" + ms(end + 20000)},
         2,
         "brakmoor: the show ends at " + format_demo_time(end) + ", before the start of --loop\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        Show show(capture_test::show_dir(), c.args);
        ASSERT_TRUE(show.exited_within(20s));
        EXPECT_EQ(show.status, c.status);
        EXPECT_EQ(show.err(), c.line);
        // Refused before start-up: no window, so no log of a video mode from this run.
    }
}

TEST(ShowEnding, ALoopPastTheEndIsCutThereAndGoesRoundUntilSigterm)
{
    const unsigned long end = show_end();
    const std::string dir = show_copy("loop");
    Show show(dir, {"--loop", ms(end - 10000) + ":" + ms(end + 5000), "--from", ms(end - 1000)});
    // The end comes after a second of play; the loop then starts again 10 s before it.
    EXPECT_FALSE(show.exited_within(4s)) << show.err();
    EXPECT_EQ(
        show.err().rfind(
            "brakmoor: the show ends at " + format_demo_time(end) + ": the loop ends there\n", 0),
        0u)
        << show.err();
    EXPECT_EQ(show.err().find("end.\n"), std::string::npos) << "the loop ran the script's end";
    kill(show.pid, SIGTERM);
    ASSERT_TRUE(show.exited_within(10s));
    EXPECT_EQ(show.status, 143);
}

TEST(ShowEnding, AWorkingSessionHoldsAtTheEndAndKeepsItsScriptWhenTheFileIsEmptied)
{
    const std::string dir = show_copy("dev");
    const std::string script = dir + "/data/demoscript";
    const std::string shipped = glcontext::read_text_file(script);
    const unsigned long end = show_end();
    Show show(dir, {"--dev", "--from", ms(end - 1500)});
    // The end comes after 1.5 s of play: the session stays, held on the last frame.
    ASSERT_TRUE(show.says_within("end.\n", 15s)) << show.err();
    EXPECT_FALSE(show.exited_within(1s)) << show.err();

    struct Edit {
        std::string text;
        std::string said;
    };
    const Edit edits[] = {
        {"", "data/demoscript: no \"end.\"; the last good script goes on\n"},
        {"# only a comment\n", "data/demoscript: no \"end.\"; the last good script goes on\n"},
        {shipped.substr(0, 300), "data/demoscript: no \"end.\"; the last good script goes on\n"},
        {"0 end.\n", "data/demoscript: ends at 0:00.000, before " + format_demo_time(end - 1) +
                         "; the last good script goes on\n"},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.text.substr(0, 20));
        const std::size_t before = show.err().size();
        write_file(script, e.text);
        // The file is looked at about once a second.
        ASSERT_TRUE(show.says_within(e.said, 5s)) << show.err().substr(before);
        EXPECT_FALSE(show.exited_within(500ms)) << show.err().substr(before);
        // Each edit is another size, so the next is seen as a change.
    }
    kill(show.pid, SIGINT);
    ASSERT_TRUE(show.exited_within(10s));
    EXPECT_EQ(show.status, 130);
}

TEST(ShowEnding, AMissingScriptIsNamedOnceAndTheLoadingScreenStays)
{
    const std::string dir = show_copy("noscript");
    std::remove((dir + "/data/demoscript").c_str());
    Show show(dir, {});
    const char *line =
        "data/demoscript: cannot be read: No such file or directory; the loading screen stays\n";
    ASSERT_TRUE(show.says_within(line, 15s)) << show.err();
    EXPECT_FALSE(show.exited_within(1s));
    kill(show.pid, SIGTERM);
    ASSERT_TRUE(show.exited_within(10s));
    EXPECT_EQ(show.status, 143);
    EXPECT_EQ(show.err(), line);
}

}  // namespace
