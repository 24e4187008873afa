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
#include <fstream>
#include <string>
#include <thread>

#include "orvalis/log.h"
#include "support/glcontext.h"

namespace {

const char *SHIPPED = "fullscreen = false\nresolution = 640x480\nbpp = 32\nzbuffer = 24\nstencil = 8\n";

struct Outcome {
    int status = -1000; // exit status, or -1000 when the program did not exit normally
    std::string err;
    std::string log;
    std::string ext;
};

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

// Runs the program in `dir`. With `quit_when_up`, sends SIGTERM (which SDL turns into a quit
// request) once this run's log shows the video mode being set up, so SDL's handler is in place.
// A log left from before must hold the word "stale" so that it is not taken for this run's.
Outcome run_program(const std::string &dir, bool quit_when_up)
{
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
        execl(ORVALIS_BUILD_DIR "/brakmoor", "brakmoor", static_cast<char *>(nullptr));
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
        std::string log = quit_when_up && !signalled ? glcontext::read_text_file(dir + "/orvalis.log") : "";
        if (log.find("Trying to set Video Mode") != std::string::npos &&
            log.find("stale") == std::string::npos) {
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

std::string panic(const std::string &source, const std::string &reason)
{
    return EngineException(source, reason).panic_text() + "\n";
}

const char *CONTEXT = "GraphicsContext::GraphicsContext()";

} // namespace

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

TEST(Program, ShippedConfigurationStartsAndAQuitRequestEndsWithZero)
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
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.log.rfind("[ORVALIS] Initializing SDL\n"
                              "[ORVALIS] Trying to set Video Mode 640x480x32, d:24 s:8 windowed\n"
                              "[ORVALIS] Initialized Video Mode:\n"
                              "[ORVALIS]     bpp: 24 (888)\n"
                              "[ORVALIS] zbuffer: 24\n"
                              "[ORVALIS] stencil: 8\n"
                              "[ORVALIS] Rendering System Information:\n", 0), 0u)
            << r.log;
        EXPECT_EQ(r.log.find("stale"), std::string::npos);
        EXPECT_EQ(r.log.find("Initializing SDL", 11), std::string::npos);
        EXPECT_NE(r.log.find("[ORVALIS] Texture units: "), std::string::npos);
        EXPECT_EQ(r.ext.rfind("Supported extensions:\n-------------\nGL_", 0), 0u);
        EXPECT_EQ(r.ext.find("stale"), std::string::npos);
        EXPECT_EQ(r.ext.find(' ', 22), std::string::npos); // after "Supported extensions:"
    }

    // The configuration the show ships, when the content has been made.
    if (const char *show = std::getenv("ORVALIS_SHOW_DIR")) {
        std::string conf = glcontext::read_text_file(std::string(show) + "/orvalis.conf");
        if (!conf.empty()) {
            SCOPED_TRACE("the show's orvalis.conf");
            std::string d = folder("showconf");
            write_file(d + "/orvalis.conf", conf);
            Outcome r = run_program(d, true);
            EXPECT_EQ(r.status, 0) << r.err;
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
        const char *attempt; // the "Trying to set Video Mode" line, or none
    };
    const Case cases[] = {
        {"24 bpp in full screen", "fullscreen = true\nbpp = 24\n", CONTEXT,
         "Tried to set unsupported pixel format: 24 bpp", "640x480x24, d:16 s:8 fullscreen"},
        {"stencil the driver does not offer exactly", std::string(SHIPPED) + "stencil = 4\n", CONTEXT,
         "Could not set exact stencil format", "640x480x32, d:24 s:4 windowed"},
        {"16 depth bits get 24", std::string(SHIPPED) + "zbuffer = 16\n", CONTEXT,
         "Could not set requested exact zbuffer depth", "640x480x32, d:16 s:8 windowed"},
        {"no visual for 16 stencil bits", std::string(SHIPPED) + "stencil = 16\n", CONTEXT,
         "Could not set requested video mode", "640x480x32, d:24 s:16 windowed"},
        {"malformed value", "fullscreen = yes\n", "LoadGraphicsContextConfig",
         "error parsing config file orvalis.conf", nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = folder("refused" + std::to_string(n++));
        write_file(dir + "/orvalis.conf", c.conf);
        Outcome r = run_program(dir, false);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, panic(c.source, c.reason));
        if (c.attempt) {
            EXPECT_NE(r.log.find(std::string("[ORVALIS] Trying to set Video Mode ") + c.attempt + "\n"),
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
    EXPECT_EQ(r.status, 0) << r.err;
    // The attempt line shows the request as configured, the desktop's depth for the window.
    EXPECT_NE(r.log.find("[ORVALIS] Trying to set Video Mode 640x480x32, d:32 s:8 windowed\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("[ORVALIS] zbuffer: 24\n"), std::string::npos) << r.log;
}
