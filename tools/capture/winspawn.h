// Starting ffmpeg where there is no fork and exec (Windows): a program started from an argument
// vector, each argument quoted for the one command line Windows hands a new process.
#ifndef CAPTURE_WINSPAWN_H
#define CAPTURE_WINSPAWN_H

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// `arg` written so that the C runtime of the started program splits it back into the same one
// argument (spaces and tabs inside quotes, backslashes doubled only before a quote).
std::string quote_argument(const std::string &arg);

#ifdef _WIN32
// Starts args[0] with the arguments `args`, with `stdin_fd` as its standard input and
// `stderr_fd` as its standard error (-1: this program's own), without waiting. The process
// handle, or -1 with errno set.
std::intptr_t spawn_program(const std::vector<std::string> &args, int stdin_fd, int stderr_fd);

// Waits for a started program: its exit status, or -1 with errno set.
int wait_program(std::intptr_t process);
#endif

}  // namespace capture

#endif
