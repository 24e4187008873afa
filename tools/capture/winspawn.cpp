// Starting ffmpeg on Windows: the command line quoted from an argument vector, no shell.
#include "winspawn.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>

#include <cerrno>
#endif

namespace capture {

std::string quote_argument(const std::string &arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal except before a quote, where each pair is one backslash.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');  // the closing quote must stay a quote
    out += '"';
    return out;
}

#ifdef _WIN32
namespace {

// Descriptor `target` of this program made `fd` for a while, and then given back.
class Redirect {
public:
    Redirect(int fd, int target) : target(target)
    {
        if (fd < 0)
            return;
        active = true;
        saved = _dup(target);
        _dup2(fd, target);
    }
    ~Redirect()
    {
        if (!active)
            return;
        if (saved >= 0) {
            _dup2(saved, target);
            _close(saved);
        } else {
            _close(target);
        }
    }
    Redirect(const Redirect &) = delete;
    Redirect &operator=(const Redirect &) = delete;

private:
    int target;
    bool active = false;
    int saved = -1;
};

}  // namespace

std::intptr_t spawn_program(const std::vector<std::string> &args, int stdin_fd, int stderr_fd)
{
    std::vector<std::string> quoted;
    for (const std::string &a : args)
        quoted.push_back(quote_argument(a));
    std::vector<const char *> argv;
    for (const std::string &a : quoted)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    // The child's standard input and error are this program's descriptors 0 and 2 at the moment
    // it starts.
    std::intptr_t process;
    int e;
    {
        Redirect in(stdin_fd, 0);
        Redirect err(stderr_fd, 2);
        process = _spawnv(_P_NOWAIT, args[0].c_str(), argv.data());
        e = errno;
    }
    errno = e;
    return process;
}

int wait_program(std::intptr_t process)
{
    int status = 0;
    if (_cwait(&status, process, 0) == -1)
        return -1;
    return status;
}
#endif

}  // namespace capture
