// A child program's standard error (ffmpeg's) kept in memory while it runs, so that when it
// fails the capture can say why in one line, with the system's reason, instead of its words.
#ifndef CAPTURE_CHILDERR_H
#define CAPTURE_CHILDERR_H

#include <string>

namespace capture {

class ChildErrors {
public:
    // An in-memory file; when none can be made the child writes to this program's stderr.
    ChildErrors();
    ~ChildErrors();

    // What the child gets as its standard error (dup2 it to 2 after fork); -1: leave stderr.
    int fd() const { return memory; }
    // Everything the child wrote so far, and forgets it.
    std::string take();
    // Hands `text` on to this program's stderr as the child wrote it.
    static void relay(const std::string &text);

    ChildErrors(const ChildErrors &) = delete;
    ChildErrors &operator=(const ChildErrors &) = delete;

private:
    int memory = -1;
    long long taken = 0;  // bytes already handed out by take()
};

}  // namespace capture

#endif
