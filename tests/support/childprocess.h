// Programs of the build run as a user runs them, for the tests that watch them from outside: in
// a folder of their own, their output in files, with SDL's dummy audio.
#ifndef TESTS_SUPPORT_CHILDPROCESS_H
#define TESTS_SUPPORT_CHILDPROCESS_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace childprocess {

struct Child {
    pid_t pid = -1;
    std::string out_path, err_path;  // beside the folder, which may be read-only
};

// Starts `args` in `dir` with stdout and stderr in files named after `name` (default: the
// folder) beside it; `env` entries NAME=VALUE are added, NAME= alone removes NAME.
inline Child spawn(const std::string &dir, const std::vector<std::string> &args,
                   const std::vector<std::string> &env = {}, const std::string &name = "")
{
    static int serial = 0;
    Child c;
    const std::string base = (name.empty() ? dir : name) + ".run" + std::to_string(serial++);
    c.out_path = base + ".out";
    c.err_path = base + ".err";
    c.pid = fork();
    if (c.pid != 0)
        return c;
    int out = open(c.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(c.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir.c_str()) != 0)
        _exit(120);
    dup2(out, 1);
    dup2(err, 2);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
    // Under the sanitizers the behaviour is what is checked here, not the driver's leaks.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    for (const std::string &e : env) {
        const std::size_t eq = e.find('=');
        if (eq + 1 == e.size())
            unsetenv(e.substr(0, eq).c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<std::string> a = args;
    std::vector<char *> argv;
    for (std::string &s : a)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(121);
}

// The exit status, or -1000 when the child did not exit normally in time (it is then killed).
inline int wait_for(const Child &c, int seconds = 120)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(c.pid, &status, WNOHANG) != c.pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            ADD_FAILURE() << "the program did not end in time";
            return -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

}  // namespace childprocess

#endif
