// Test helpers without GL: stderr capture and whole-file reading (glcontext.h includes them).
#ifndef TESTS_SUPPORT_STDERRCAPTURE_H
#define TESTS_SUPPORT_STDERRCAPTURE_H

#include <string>

// Captures what the process writes to the standard error stream (C stdio, C++ streams and raw
// writes to fd 2) from construction until finish() or destruction.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    // Stops capturing and returns the text; later calls return the same text.
    std::string finish();

    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

private:
    int saved_fd = -1;
    int file_fd = -1;
    bool done = false;
    std::string text;
};

// In namespace glcontext, where the tests have always found them, though they need no context.
namespace glcontext {

// Whole contents of a file; "" when it cannot be read.
std::string read_text_file(const std::string &path);
bool file_exists(const std::string &path);

}  // namespace glcontext

#endif
