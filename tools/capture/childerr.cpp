// A child's standard error in an in-memory file: nothing to read while it runs, so it can never
// stall on a full pipe, and the text is there when it has ended.
#include "childerr.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include "orvalis/platform.h"

namespace capture {

ChildErrors::ChildErrors()
{
    memory = open_memory_file("ffmpeg-stderr");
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
        long n = read_at(memory, buffer, sizeof buffer, taken);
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
