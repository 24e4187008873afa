// scripts/xrun, the one way the project starts an X server for a user: every start of SDL on a
// fresh server succeeds, the command's exit status comes through, and the server goes with it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string XRUN = std::string(ORVALIS_SOURCE_DIR) + "/scripts/xrun";

std::string self()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

// The exit status of `command` run by the shell without a display; its stdout in `out`.
int run_without_display(const std::string &command, std::string *out = nullptr)
{
    FILE *p = popen(("env -u DISPLAY " + command).c_str(), "r");
    if (!p)
        return -1;
    char buf[256];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (out)
            out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_xvfb()
{
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

}  // namespace

// How the show starts SDL: init, a GL window, quit. Run by the test below under xrun.
int sdl_start()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(64, 64, 0, SDL_OPENGL)) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Quit();
    return 0;
}

TEST(Xrun, EveryFreshServerTakesSdlsStartUp)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed";
    // Each server sees SDL start three times: once fresh, then twice more just after the last
    // client left. A server that resets at that moment hangs up a start now and then (measured:
    // 2 to 5 of 40 starts in a row).
    const std::string start = self() + " --sdl-start";
    const std::string three = "sh -c '" + start + " && " + start + " && " + start + "'";
    const int servers = 30;
    int failed = 0;
    for (int i = 0; i < servers; ++i)
        if (run_without_display(XRUN + " " + three) != 0)
            ++failed;
    EXPECT_EQ(failed, 0) << "of " << servers << " servers";
}

TEST(Xrun, PassesTheStatusThroughAndTakesTheServerWithIt)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed";
    for (int status : {0, 1, 7, 130}) {
        std::string display;
        int got = run_without_display(
            XRUN + " sh -c 'echo $DISPLAY; exit " + std::to_string(status) + "'", &display);
        EXPECT_EQ(got, status);
        ASSERT_EQ(display.rfind(":", 0), 0u) << display;
        // The server's lock file goes when the server does.
        std::string lock = "/tmp/.X" + display.substr(1, display.find('\n') - 1) + "-lock";
        EXPECT_NE(access(lock.c_str(), F_OK), 0) << lock << " is still there";
    }
    EXPECT_EQ(run_without_display(XRUN), 2);  // no command
}

TEST(Xrun, TerminatedItEndsTheCommandAndTheServer)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed";
    std::remove("started.txt");
    // The command writes its display and process id once it runs; then xrun alone is told to stop.
    std::string script =
        "sh -c '" + XRUN +
        " sh -c \"echo \\$DISPLAY \\$\\$ >started.txt; exec sleep 60\" >/dev/null & "
        "x=$!; while [ ! -s started.txt ]; do sleep 0.05; done; kill -TERM $x; wait $x; echo $?'";
    std::string out;
    EXPECT_EQ(run_without_display(script, &out), 0);
    EXPECT_EQ(out, "143\n");  // the command's own status: ended by TERM
    FILE *f = std::fopen("started.txt", "r");
    ASSERT_NE(f, nullptr);
    char display[64] = {0};
    int pid = 0;
    ASSERT_EQ(std::fscanf(f, ":%63s %d", display, &pid), 2);
    std::fclose(f);
    EXPECT_NE(kill(pid, 0), 0) << "the command still runs";
    EXPECT_NE(access((std::string("/tmp/.X") + display + "-lock").c_str(), F_OK), 0)
        << "server :" << display << " is still up";
}

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "--sdl-start")
        return sdl_start();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
