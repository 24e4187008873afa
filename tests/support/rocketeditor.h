// The public sync-tracker editor (../shared/peers/rocket-editor) as the tests run it: built once
// into the build folder as a user builds it, started on a document without a display or on the
// test's X server, and a network of the test program's own for it (it always listens on 1338).
// Header-only, no GL.
#ifndef TESTS_SUPPORT_ROCKETEDITOR_H
#define TESTS_SUPPORT_ROCKETEDITOR_H

#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace rocketeditor {

// The editor program; "" when it cannot be had (its build's output is in peer-build.log).
inline std::string program()
{
    static std::string path = [] {
        const std::string script =
            std::string(ORVALIS_SOURCE_DIR) + "/../shared/peers/rocket-editor/build.sh";
        if (access(script.c_str(), R_OK) != 0)
            return std::string();
        const std::string out = std::string(ORVALIS_BUILD_DIR) + "/peers/rocket-editor";
        const std::string cmd = "bash '" + script + "' '" + out + "' > peer-build.log 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return std::string();
        const std::string editor = out + "/editor";
        return access(editor.c_str(), X_OK) == 0 ? editor : std::string();
    }();
    return path;
}

// Moves the calling process, before it starts a thread, into a network of its own with only the
// loopback up, so that the editor's fixed port is the test's alone, whoever else runs one on the
// machine. X servers are still reached through their socket files. false when the system does
// not allow it (the machine's network is used then).
inline bool enter_own_network()
{
    if (unshare(CLONE_NEWNET) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &lo) == 0;
    lo.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &lo) == 0;
    if (fd >= 0)
        close(fd);
    return up;
}

// The editor on `document`, its output in editor.log; `platform` is Qt's ("offscreen" or "xcb").
struct Editor {
    pid_t pid = -1;
    Editor(const std::string &document, const char *platform)
    {
        pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", platform, 1);
            std::freopen("editor.log", "a", stdout);
            std::freopen("editor.log", "a", stderr);
            const std::string p = program();
            execl(p.c_str(), p.c_str(), document.c_str(), (char *)nullptr);
            _exit(121);
        }
    }
    ~Editor() { stop(); }
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;
};

}  // namespace rocketeditor

#endif
