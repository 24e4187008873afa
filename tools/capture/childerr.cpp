// A child's standard error in an in-memory file: nothing to read while it runs, so it can never
// stall on a full pipe, and the text is there when it has ended.
#include "childerr.h"

#include <cerrno>
#include <cstdio>

#include <sys/mman.h>
#include <unistd.h>

namespace capture {

ChildErrors::ChildErrors()
{
    memory = memfd_create("ffmpeg-stderr", MFD_CLOEXEC);
}

ChildErrors::~ChildErrors()
{
    if (memory >= 0)
        close(memory);
}

std::string ChildErrors::take()
{
    std::string text;
    if (memory < 0)
        return text;
    char buffer[4096];
    for (;;) {
        ssize_t n = pread(memory, buffer, sizeof buffer, taken);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
        taken += n;
    }
    return text;
}

void ChildErrors::relay(const std::string &text)
{
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace capture
