// The show's clock on SDL's dummy audio driver against the wall clock: the music clock follows
// the device, which takes a buffer every 21 ms plus what its thread oversleeps, so ten seconds
// of show take a little more than ten seconds. The figure measured is printed.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/capture_helpers.h"
#include "support/glcontext.h"

namespace {

TEST(DummyClock, TenSecondsOfShowTakeAboutTenSecondsOfWallTime)
{
    // The show's own music and configuration, a script that only runs the clock: a command at
    // 0 (its echo marks the clock's start) and the end at 10 s.
    const std::string dir =
        capture_test::make_show("dummy_clock", "0 start_part part_pic\n10000 end.\n");
    ASSERT_NE(dir, "");
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(ORVALIS_BUILD_DIR "/brakmoor", ORVALIS_BUILD_DIR "/brakmoor", (char *)nullptr);
        _exit(121);
    }
    close(err[1]);
    std::string said;
    auto first_echo = std::chrono::steady_clock::time_point{};
    bool started = false;
    char buf[4096];
    for (;;) {
        pollfd p{err[0], POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0)
            break;
        const ssize_t n = read(err[0], buf, sizeof buf);
        if (n <= 0)
            break;
        said.append(buf, std::size_t(n));
        if (!started && said.find("start_part(part_pic)") != std::string::npos) {
            first_echo = std::chrono::steady_clock::now();
            started = true;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto ended = std::chrono::steady_clock::now();
    close(err[0]);
    ASSERT_TRUE(started) << said;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    ASSERT_NE(glcontext::read_text_file(dir + "/orvalis.log").find("[ORVALIS] Clock: music"),
              std::string::npos)
        << "the show did not run on the music clock";
    const double wall = std::chrono::duration<double>(ended - first_echo).count();
    std::printf("10 s of show on the dummy driver took %.3f s of wall time (%+.1f %%)\n", wall,
                (wall / 10.0 - 1.0) * 100.0);
    // The device's pace: a few per cent slow, more on a loaded machine (its thread oversleeps),
    // never the machine's drawing speed.
    EXPECT_GT(wall, 9.5);
    EXPECT_LT(wall, 12.0);
}

}  // namespace
