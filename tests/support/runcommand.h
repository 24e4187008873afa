// Runs a shell command for a test and hands back what it printed on stdout.
#ifndef TESTS_SUPPORT_RUNCOMMAND_H
#define TESTS_SUPPORT_RUNCOMMAND_H

#include <cstdio>
#include <string>

// `status` receives pclose's status, or -1 when the command could not be started.
inline std::string run_command(const std::string &cmd, int *status)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

#endif
