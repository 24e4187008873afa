// The real programs' start-up in hostile surroundings: configurations that stop early or leave
// keys out, a display that is not there, a read-only folder, two instances in one folder, and
// a sanitizer build run as a user would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"
#include "support/glcontext.h"

namespace {

using childprocess::Child;
using childprocess::spawn;
using childprocess::wait_for;
using glcontext::file_exists;
using glcontext::read_text_file;

// ORVALIS_BUILD_DIR has to expand to a string literal, because the two adjacent literals are
// joined at compile time.
const std::string BRAKMOOR = ORVALIS_BUILD_DIR "/brakmoor";
const std::string CAPTURE = ORVALIS_BUILD_DIR "/brakmoor-capture";

// Replaces any earlier content and writes the bytes unchanged. The stream is flushed and closed on
// return, so a program spawned afterwards reads the complete file.
void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder holding `conf` as orvalis.conf and `script` as data/demoscript.
std::string show_folder(const std::string &name, const std::string &conf,
                        const std::string &script = "0 end.\n")
{
    const std::string dir = "startup_" + name;
    // Logs left by an earlier run would satisfy the searches below, so the folder is emptied
    // first. The name is put between single quotes for the shell and must not contain one.
    std::system(("rm -rf '" + dir + "'").c_str());
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/data").c_str(), 0755);
    write_file(dir + "/orvalis.conf", conf);
    write_file(dir + "/data/demoscript", script);
    return dir;
}

// Waits until `path` holds `text`; false after `seconds`.
bool wait_for_text(const std::string &path, const std::string &text, int seconds = 60)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The file is read again from the start on each pass, and the deadline is checked only after a
    // failed look, so there is at least one look whatever the limit.
    while (read_text_file(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::size_t count_of(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

// Each configuration is used twice in one folder: by the show, whose log tells which keys took
// effect, and by --check, whose output tells what it reports about the file.
TEST(Startup, ConfigurationsThatStopEarlyOrLeaveKeysOut)
{
    const std::string BOM = "\xEF\xBB\xBF";
    struct Case {
        const char *what;
        std::string conf;
        const char *attempt;  // the show starts and logs this "Trying to set Video Mode" line
        const char *check;  // what --check prints about orvalis.conf, "" for nothing
    };
    const Case cases[] = {
        {"byte-order mark before a comment", BOM + "; graphics\nbpp = 32\nzbuffer = 24\n",
         "640x480x32, d:24 s:8 windowed", ""},
        {"byte-order mark before the first key", BOM + "zbuffer = 24\nresolution = 320x240\n",
         "320x240x32, d:24 s:8 windowed", ""},
        {"a section line before the keys", "[video]\nzbuffer = 24\nresolution = 320x240\n",
         "640x480x32, d:16 s:8 windowed",
         "orvalis.conf:1: reading stops here: the keys below are ignored\n"},
        {"a line of blanks after comments and an empty line",
         "; settings\n\nbpp = 32\n   \nzbuffer = 24\n", "640x480x32, d:16 s:8 windowed",
         "orvalis.conf:4: reading stops here: the keys below are ignored\n"},
        {"no zbuffer key", "bpp = 32\nstencil = 8\n", "640x480x32, d:16 s:8 windowed", ""},
        {"no keys at all", "; nothing set\n", "640x480x32, d:16 s:8 windowed", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = show_folder("conf" + std::to_string(n++), c.conf);
        Child show = spawn(dir, {BRAKMOOR});
        EXPECT_EQ(wait_for(show), 0) << read_text_file(show.err_path);
        // The newline at the end makes the match cover the rest of the log line, so extra text
        // after "windowed" would fail.
        EXPECT_NE(read_text_file(dir + "/orvalis.log")
                      .find(std::string("[ORVALIS] Trying to set Video Mode ") + c.attempt + "\n"),
                  std::string::npos)
            << read_text_file(dir + "/orvalis.log");

        Child check = spawn(dir, {BRAKMOOR, "--check"});
        // The first character of the expected text decides: an empty string means exit status 0, a
        // reported problem means 1.
        EXPECT_EQ(wait_for(check), *c.check ? 1 : 0);
        // The script is clean: without a problem the check says so in one line.
        EXPECT_EQ(read_text_file(check.out_path),
                  *c.check ? c.check : "data/demoscript: no problems\n");
    }
}

TEST(Startup, WithoutADisplayTheTerminalIsUntouchedAndTheReasonNamesIt)
{
    // A display number no server answers on.
    int number = 4242;
    // Either the socket or the lock file marks a number as taken. If 4242 has one of them, 4243 is
    // tried next.
    while (file_exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           file_exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string dead = ":" + std::to_string(number);
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string display;  // "" unsets DISPLAY
        std::string reason;
    };
    const Case cases[] = {
        {"the show, a dead display", {BRAKMOOR}, dead, "cannot open display " + dead},
        {"the show, no DISPLAY", {BRAKMOOR}, "", "cannot open display: DISPLAY is not set"},
        {"the capture tool, a dead display",
         {CAPTURE, "--fps", "1", "--to", "0", "--bench"},
         dead,
         "cannot open display " + dead},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir =
            show_folder("display" + std::to_string(n++), "bpp = 32\nzbuffer = 24\nstencil = 8\n");
        // A terminal type the text-mode drivers would take up.
        Child run = spawn(dir, c.args, {"DISPLAY=" + c.display, "TERM=xterm"});
        EXPECT_EQ(wait_for(run), 255);
        const std::string out = read_text_file(run.out_path);
        const std::string err = read_text_file(run.err_path);
        // Escape is the character that starts terminal control sequences, so its absence from both
        // streams shows that no text-mode driver drew on the terminal.
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        EXPECT_NE(err.find("   reason: Could not initialize SDL library. (" + c.reason + ")\n"),
                  std::string::npos)
            << err;
    }
}

TEST(Startup, AReadOnlyFolderIsSaidOnceAndTheShowPlaysOn)
{
    const std::string dir = show_folder("readonly", "bpp = 32\nzbuffer = 24\n");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string folder = std::string(here) + "/" + dir;
    Child show;
    if (geteuid() == 0) {
        // Root writes through permissions: the folder is mounted read-only for this run alone.
        std::string probe =
            "unshare -m sh -c 'mount --bind -o ro \"$0\" \"$0\" && ! touch \"$0/x\"' '" + folder +
            "' 2>/dev/null";
        // The probe succeeds only if the mount works and the touch then fails. The shell takes the
        // first argument after its script as $0, here the folder. The mount lives in the namespace
        // made by unshare and goes away with it.
        if (std::system(probe.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a read-only folder here (unshare -m, mount --bind)";
        // The shell enters the folder after the mount, since a working folder entered earlier
        // would still refer to the writable one beneath. Here $1 is the program, and exec puts it
        // in the shell's place, so its exit status is the one waited for.
        show = spawn(
            ".",
            {"unshare", "-m", "sh", "-c",
             "mount --bind -o ro \"$0\" \"$0\" && cd \"$0\" && exec \"$1\"", folder, BRAKMOOR},
            {}, dir);
    } else {
        chmod(dir.c_str(), 0555);
        show = spawn(dir, {BRAKMOOR});
    }
    const int status = wait_for(show);
    // Write permission comes back before the checks, as a failed ASSERT leaves the test at once
    // and the next run could not empty the folder.
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(status, 0);
    const std::string err = read_text_file(show.err_path);
    EXPECT_EQ(count_of(err, "orvalis.log"), 1u) << err;
    const std::size_t at = err.find("orvalis.log: cannot be written: ");
    ASSERT_NE(at, std::string::npos) << err;
    // The message must begin a line: either it opens the stream or a newline comes just before it.
    EXPECT_TRUE(at == 0 || err[at - 1] == '\n') << err;
    // The "x" stands for one character of the reason, and the newline must come later than that,
    // so a reason of at least two characters is required.
    EXPECT_GT(err.find('\n', at), at + std::string("orvalis.log: cannot be written: x").size())
        << "a reason follows";
    EXPECT_FALSE(file_exists(dir + "/orvalis.log"));
}

TEST(Startup, TwoInstancesInOneFolderKeepTheirLogsApart)
{
    // Long enough to be running while the other starts; each is ended by SIGTERM (status 143).
    const std::string dir =
        show_folder("twice", "bpp = 32\nzbuffer = 24\nstencil = 8\n", "600000 end.\n");
    const std::string first_log = dir + "/orvalis.log";
    Child first = spawn(dir, {BRAKMOOR});
    // The second instance starts only once the first has written to orvalis.log; started together,
    // either could take that name.
    ASSERT_TRUE(wait_for_text(first_log, "[ORVALIS] Clock: ")) << read_text_file(first.err_path);

    Child second = spawn(dir, {BRAKMOOR});
    const std::string pid = std::to_string(second.pid);
    // The name carries the process number of the second show, so the child's pid must be that of
    // the show itself.
    const std::string second_log = dir + "/orvalis." + pid + ".log";
    // The result is only stored here and checked once both shows are stopped, so a failure does
    // not leave a show running for its ten minutes.
    const bool second_up = wait_for_text(second_log, "[ORVALIS] Clock: ", 30);
    kill(second.pid, SIGTERM);
    // A process ended by SIGTERM is reported as 128 + 15 = 143. Waiting here ensures the second is
    // gone before the first is signalled.
    EXPECT_EQ(wait_for(second), 143) << read_text_file(second.err_path);
    // The first still writes its own log after the second has gone.
    kill(first.pid, SIGTERM);
    EXPECT_EQ(wait_for(first), 143) << read_text_file(first.err_path);

    EXPECT_TRUE(second_up) << "no log of the second instance at " << second_log;
    for (const std::string &log : {first_log, second_log}) {
        SCOPED_TRACE(log);
        const std::string text = read_text_file(log);
        // Searching backwards from position 0 can match only at the start, so this tests what the
        // log begins with. The counts of one below would show two instances writing into the same
        // file.
        EXPECT_EQ(text.rfind("[ORVALIS] Initializing SDL\n", 0), 0u) << text;
        EXPECT_EQ(count_of(text, "Initializing SDL"), 1u) << text;
        EXPECT_EQ(count_of(text, "[ORVALIS] Clock: "), 1u) << text;
        EXPECT_EQ(count_of(text, "[ORVALIS] Texture units: "), 1u) << text;
    }
    for (const std::string &ext : {dir + "/gl_ext.log", dir + "/gl_ext." + pid + ".log"}) {
        const std::string text = read_text_file(ext);
        EXPECT_EQ(count_of(text, "Supported extensions:"), 1u) << ext;
    }

    // Alone again, a run takes orvalis.log, afresh.
    write_file(dir + "/data/demoscript", "0 end.\n");
    Child alone = spawn(dir, {BRAKMOOR});
    EXPECT_EQ(wait_for(alone), 0);
    EXPECT_FALSE(file_exists(dir + "/orvalis." + std::to_string(alone.pid) + ".log"));
    // The first instance left this line in the same file, so a count of one proves the log was
    // started over and not appended to.
    EXPECT_EQ(count_of(read_text_file(first_log), "Initializing SDL"), 1u);
}

#if defined(__SANITIZE_ADDRESS__)
#define TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test of __has_feature is nested because a compiler without it could not parse the call, even
// behind a defined() in the same condition.
#define TEST_ASAN 1
#endif
#endif

TEST(Startup, ASanitizerBuildOfTheShowPassesItsLeakCheckWithoutOptions)
{
#ifndef TEST_ASAN
    // The skip returns from the test, so in an ordinary build the rest is compiled but not run.
    GTEST_SKIP() << "not a sanitizer build";
#endif
    // The script runs a part for 500 ms, so what the part allocates is covered by the leak check
    // at exit as well.
    const std::string dir = show_folder("leaks", "bpp = 32\nzbuffer = 24\nstencil = 8\n",
                                        "0 start_part part_start\n500 end.\n");
    // LSAN_OPTIONS is cleared so that settings made for the test program itself, such as
    // suppressions, do not reach the show.
    Child show = spawn(dir, {BRAKMOOR}, {"ASAN_OPTIONS=detect_leaks=1", "LSAN_OPTIONS="});
    EXPECT_EQ(wait_for(show), 0) << read_text_file(show.err_path);
    EXPECT_EQ(read_text_file(show.err_path).find("LeakSanitizer"), std::string::npos);
}
