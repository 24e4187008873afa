// The few calls that differ between Linux and Windows.
#include "orvalis/platform.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <string>
#endif

int open_read_descriptor(const char *path)
{
#ifdef _WIN32
    return open(path, O_RDONLY | O_BINARY | O_NOINHERIT);
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
#endif
}

struct timespec stat_modified(const struct stat &st)
{
#ifdef _WIN32
    struct timespec t;
    t.tv_sec = st.st_mtime;
    t.tv_nsec = 0;
    return t;
#else
    return st.st_mtim;
#endif
}

std::FILE *open_memory_stream(char *data, std::size_t size)
{
#ifdef _WIN32
    // No fmemopen: a temporary file the system deletes once the stream is closed.
    char dir[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n > MAX_PATH || GetTempFileNameA(dir, "brk", 0, name) == 0)
        return nullptr;
    std::FILE *f = std::fopen(name, "w+bD");
    if (!f) {
        DeleteFileA(name);
        return nullptr;
    }
    if ((size > 0 && std::fwrite(data, 1, size, f) != size) || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
#else
    return fmemopen(size > 0 ? data : nullptr, size, "r");
#endif
}

void attach_console()
{
#ifdef _WIN32
    // A handle already set means a file or pipe the caller chose: leave it.
    bool out_set = GetStdHandle(STD_OUTPUT_HANDLE) != nullptr &&
                   GetStdHandle(STD_OUTPUT_HANDLE) != INVALID_HANDLE_VALUE;
    bool err_set = GetStdHandle(STD_ERROR_HANDLE) != nullptr &&
                   GetStdHandle(STD_ERROR_HANDLE) != INVALID_HANDLE_VALUE;
    if ((out_set && err_set) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out_set)
        std::freopen("CONOUT$", "w", stdout);
    if (!err_set)
        std::freopen("CONOUT$", "w", stderr);
#endif
}
