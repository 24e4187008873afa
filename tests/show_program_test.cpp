// The real program, build/brakmoor, run in folders of its own: exit status, panic text on
// stderr, and the logs it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvalis/log.h"
#include "support/glcontext.h"

namespace {

const char *SHIPPED =
    "fullscreen = false\nresolution = 640x480\nbpp = 32\nzbuffer = 24\nstencil = 8\n";

struct Outcome {
    int status = -1000;  // exit status, or -1000 when the program did not exit normally
    std::string err;
    std::string log;
    std::string ext;
    double cpu_share = -1.0;  // CPU time over wall time while idle, when measured
};

struct RunOptions {
    bool quit_when_up = false;
    std::vector<std::string> env;  // NAME=VALUE, added to the environment
    std::vector<std::string> launcher;  // the program runs through this command, when given
    double idle_s = 0.0;  // with quit_when_up: CPU use measured this long first
};

// User plus system CPU time of a running process, in seconds; -1 when it cannot be read.
double cpu_seconds(pid_t pid)
{
    std::string stat = glcontext::read_text_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos)
        return -1.0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    std::istringstream fields(stat.substr(end_of_name + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder under the test's working folder.
std::string folder(const std::string &name)
{
    std::string dir = "run_" + name;
    std::system(("rm -rf '" + dir + "'").c_str());
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Runs the program in `dir`. With `quit_when_up`, sends SIGTERM (which ends the show as a quit
// request does, with status 143) once this run's log shows the video mode being set up.
// A log left from before must hold the word "stale" so that it is not taken for this run's.
Outcome run_program(const std::string &dir, const RunOptions &options)
{
    const bool quit_when_up = options.quit_when_up;
    std::string err_path = dir + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Under the sanitizers the exit status is what is checked here, not the driver's leaks.
        std::string asan = std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "");
        setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        for (const std::string &e : options.env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<std::string> args = options.launcher;
        args.push_back(ORVALIS_BUILD_DIR "/brakmoor");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(121);
    }
    Outcome r;
    if (pid < 0)
        return r;
    bool signalled = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int wstatus = 0;
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "the program did not end in time";
            break;
        }
        std::string log =
            quit_when_up && !signalled ? glcontext::read_text_file(dir + "/orvalis.log") : "";
        const char *up = options.idle_s > 0 ? "Texture units" : "Trying to set Video Mode";
        if (log.find(up) != std::string::npos && log.find("stale") == std::string::npos) {
            if (options.idle_s > 0) {
                // Past the parts' loading, then over the time asked for.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                double cpu0 = cpu_seconds(pid);
                auto t0 = std::chrono::steady_clock::now();
                std::this_thread::sleep_for(std::chrono::duration<double>(options.idle_s));
                double cpu1 = cpu_seconds(pid);
                double wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                if (cpu0 >= 0 && cpu1 >= 0)
                    r.cpu_share = (cpu1 - cpu0) / wall;
            }
            kill(pid, SIGTERM);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(wstatus))
        r.status = WEXITSTATUS(wstatus);
    r.err = glcontext::read_text_file(err_path);
    r.log = glcontext::read_text_file(dir + "/orvalis.log");
    r.ext = glcontext::read_text_file(dir + "/gl_ext.log");
    return r;
}

Outcome run_program(const std::string &dir, bool quit_when_up)
{
    RunOptions options;
    options.quit_when_up = quit_when_up;
    return run_program(dir, options);
}

std::string panic(const std::string &source, const std::string &reason)
{
    return EngineException(source, reason).panic_text() + "\n";
}

const char *CONTEXT = "GraphicsContext::GraphicsContext()";

}  // namespace

TEST(Program, WithoutConfigurationPrintsThePanicAndExitsMinusOne)
{
    std::string dir = folder("noconf");
    Outcome r = run_program(dir, false);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err,
              "[ORVALIS]: 3D Visualization Subsystem panicked\n"
              "   source: LoadGraphicsContextConfig\n"
              "   reason: could not load config file\n"
              "           commiting suicide...\n"
              "\n");
    // The context was never attempted.
    EXPECT_FALSE(glcontext::file_exists(dir + "/orvalis.log"));
    EXPECT_FALSE(glcontext::file_exists(dir + "/gl_ext.log"));
}

TEST(Program, ShippedConfigurationStartsAndSigtermEndsWith143)
{
    std::string dir = folder("shipped");
    write_file(dir + "/orvalis.conf", SHIPPED);
    // Logs of an earlier run are replaced, not added to.
    write_file(dir + "/orvalis.log", "[ORVALIS] stale line\n");
    write_file(dir + "/gl_ext.log", "stale extension\n");

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) {
            // The first run's logs, marked.
            append_text((dir + "/orvalis.log").c_str(), "[ORVALIS] stale line\n");
            append_text((dir + "/gl_ext.log").c_str(), "stale extension\n");
        }
        Outcome r = run_program(dir, true);
        EXPECT_EQ(r.status, 143) << r.err;
        EXPECT_EQ(r.log.rfind("[ORVALIS] Initializing SDL\n"
                              "[ORVALIS] Trying to set Video Mode 640x480x32, d:24 s:8 windowed\n"
                              "[ORVALIS] Initialized Video Mode:\n"
                              "[ORVALIS]     bpp: 24 (888)\n"
                              "[ORVALIS] zbuffer: 24\n"
                              "[ORVALIS] stencil: 8\n"
                              "[ORVALIS] Rendering System Information:\n",
                              0),
                  0u)
            << r.log;
        EXPECT_EQ(r.log.find("stale"), std::string::npos);
        EXPECT_EQ(r.log.find("Initializing SDL", 11), std::string::npos);
        EXPECT_NE(r.log.find("[ORVALIS] Texture units: "), std::string::npos);
        EXPECT_EQ(r.ext.rfind("Supported extensions:\n-------------\nGL_", 0), 0u);
        EXPECT_EQ(r.ext.find("stale"), std::string::npos);
        EXPECT_EQ(r.ext.find(' ', 22), std::string::npos);  // after "Supported extensions:"
    }

    // The configuration the show ships, when the content has been made.
    if (const char *show = std::getenv("ORVALIS_SHOW_DIR")) {
        std::string conf = glcontext::read_text_file(std::string(show) + "/orvalis.conf");
        if (!conf.empty()) {
            SCOPED_TRACE("the show's orvalis.conf");
            std::string d = folder("showconf");
            write_file(d + "/orvalis.conf", conf);
            Outcome r = run_program(d, true);
            EXPECT_EQ(r.status, 143) << r.err;
            EXPECT_NE(r.log.find("[ORVALIS] Texture units: "), std::string::npos) << r.log;
        }
    }
}

TEST(Program, ScriptEndEndsTheProgramWithZero)
{
    std::string dir = folder("scriptend");
    write_file(dir + "/orvalis.conf", SHIPPED);
    mkdir((dir + "/data").c_str(), 0755);
    write_file(dir + "/data/demoscript", "0 end.\n");
    Outcome r = run_program(dir, false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("end.\n"), std::string::npos) << r.err;
}

TEST(Program, RefusedSetUpsExitMinusOneWithTheirReason)
{
    struct Case {
        const char *what;
        std::string conf;
        std::string source, reason;
        const char *attempt;  // the "Trying to set Video Mode" line, or none
        const char *log_has = nullptr;  // the start of a line the log must also hold
        bool reason_is_prefix = false;  // the reason goes on with figures of the driver's
        std::vector<std::string> env = {};
    };
    const std::string SIZE = "resolution = ";
    const Case cases[] = {
        {"SDL cannot start: its reason is logged",
         SHIPPED,
         CONTEXT,
         "Could not initialize SDL library.",
         nullptr,
         "[ORVALIS] SDL_Init failed: ",
         true,
         {"SDL_VIDEODRIVER=x11", "DISPLAY=:59999"}},
        {"a side of 0", std::string(SHIPPED) + SIZE + "0x480\n", CONTEXT,
         "Resolution 0x480 has no pixels", "0x480x32, d:24 s:8 windowed"},
        {"sides X cannot make", std::string(SHIPPED) + SIZE + "65536x65536\n", CONTEXT,
         "Resolution 65536x65536 is larger than a window can be (at most 65535x65535)",
         "65536x65536x32, d:24 s:8 windowed"},
        {"a side clamped to INT_MAX", std::string(SHIPPED) + SIZE + "99999999999x480\n", CONTEXT,
         "Resolution 2147483647x480 is larger than a window can be (at most 65535x65535)",
         "2147483647x480x32, d:24 s:8 windowed"},
        {"rows longer than SDL holds", std::string(SHIPPED) + SIZE + "65535x65535\n", CONTEXT,
         "Resolution 65535x65535 is wider than a window can be at 32 bpp (at most 16383 pixels)",
         "65535x65535x32, d:24 s:8 windowed"},
        {"taller than the driver draws", std::string(SHIPPED) + SIZE + "100x65535\n", CONTEXT,
         "Resolution 100x65535 is larger than the driver can draw (at most ",
         "100x65535x32, d:24 s:8 windowed", nullptr, true},
        {"full screen in a mode the screen lacks lists the modes offered",
         std::string(SHIPPED) + "fullscreen = true\n" + SIZE + "4000x3000\n", CONTEXT,
         "Could not set requested video mode", "4000x3000x32, d:24 s:8 fullscreen",
         "[ORVALIS] Full-screen modes offered: "},
        {"24 bpp in full screen", "fullscreen = true\nbpp = 24\n", CONTEXT,
         "Tried to set unsupported pixel format: 24 bpp", "640x480x24, d:16 s:8 fullscreen"},
        {"stencil the driver does not offer exactly", std::string(SHIPPED) + "stencil = 4\n",
         CONTEXT, "Could not set exact stencil format", "640x480x32, d:24 s:4 windowed"},
        {"16 depth bits get 24", std::string(SHIPPED) + "zbuffer = 16\n", CONTEXT,
         "Could not set requested exact zbuffer depth", "640x480x32, d:16 s:8 windowed"},
        {"no visual for 16 stencil bits", std::string(SHIPPED) + "stencil = 16\n", CONTEXT,
         "Could not set requested video mode", "640x480x32, d:24 s:16 windowed",
         "[ORVALIS] SDL_SetVideoMode failed: "},
        {"malformed value", "fullscreen = yes\n", "LoadGraphicsContextConfig",
         "error parsing config file orvalis.conf", nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = folder("refused" + std::to_string(n++));
        write_file(dir + "/orvalis.conf", c.conf);
        RunOptions options;
        options.env = c.env;
        Outcome r = run_program(dir, options);
        EXPECT_EQ(r.status, 255);
        if (c.reason_is_prefix) {
            const std::string whole = panic(c.source, c.reason);
            const std::string head = whole.substr(0, whole.find(c.reason) + c.reason.size());
            EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        } else {
            EXPECT_EQ(r.err, panic(c.source, c.reason));
        }
        if (c.log_has) {
            // The line goes on with SDL's words or the modes: something must follow.
            std::size_t at = r.log.find(c.log_has);
            EXPECT_NE(at, std::string::npos) << r.log;
            if (at != std::string::npos) {
                std::size_t end = r.log.find('\n', at);
                EXPECT_GT(end, at + std::strlen(c.log_has)) << r.log;
            }
        }
        if (c.attempt) {
            EXPECT_NE(
                r.log.find(std::string("[ORVALIS] Trying to set Video Mode ") + c.attempt + "\n"),
                std::string::npos)
                << r.log;
        }
        // Refused before the capabilities are detected.
        EXPECT_EQ(r.log.find("Rendering System Information"), std::string::npos);
        EXPECT_FALSE(glcontext::file_exists(dir + "/gl_ext.log"));
    }
}

TEST(Program, WindowTakesTheDesktopDepthAndThirtyTwoDepthBitsAreAccepted)
{
    std::string dir = folder("depths");
    write_file(dir + "/orvalis.conf", "bpp = 16\nzbuffer = 32\nstencil = dontcare\n");
    Outcome r = run_program(dir, true);
    EXPECT_EQ(r.status, 143) << r.err;
    // The attempt line shows the request as configured, the desktop's depth for the window.
    EXPECT_NE(r.log.find("[ORVALIS] Trying to set Video Mode 640x480x32, d:32 s:8 windowed\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("[ORVALIS] zbuffer: 24\n"), std::string::npos) << r.log;
}

// Xvfb at depth 16: the window asks for 16-bit colour and llvmpipe grants 8 bits a channel.
TEST(Program, SixteenBitDesktopGrantedMoreBitsPlays)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    std::string dir = folder("depth16");
    write_file(dir + "/orvalis.conf", SHIPPED);
    mkdir((dir + "/data").c_str(), 0755);
    write_file(dir + "/data/demoscript", "0 end.\n");
    RunOptions options;
    options.launcher = {"env", "XRUN_SCREEN=1024x768x16",
                        std::string(ORVALIS_SOURCE_DIR) + "/scripts/xrun", "--new"};
    Outcome r = run_program(dir, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.log.find("[ORVALIS] Trying to set Video Mode 640x480x16, d:24 s:8 windowed\n"),
              std::string::npos)
        << r.log;
}

// Without a script nothing on screen changes: the program waits for events.
TEST(Program, LoadingScreenWithoutAScriptSleeps)
{
    std::string dir = folder("idle");
    write_file(dir + "/orvalis.conf", SHIPPED);
    RunOptions options;
    options.quit_when_up = true;
    options.idle_s = 3.0;
    Outcome r = run_program(dir, options);
    EXPECT_EQ(r.status, 143) << r.err;
    ASSERT_GE(r.cpu_share, 0.0) << "the CPU time could not be read";
    EXPECT_LT(r.cpu_share, 0.05);
}
