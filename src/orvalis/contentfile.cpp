// Opening content files: the kind and size are checked on the open descriptor, before reading.
#include "orvalis/contentfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE *open_content_file(const char *path, const char *mode, std::uint64_t max_bytes,
                             std::string *why)
{
    std::string ignored;
    std::string &reason = why ? *why : ignored;
    reason.clear();
    if (!path) {
        errno = EINVAL;
        reason = std::strerror(errno);
        return nullptr;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int e = errno;
        reason = std::strerror(e);
        close(fd);
        errno = e;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        reason = std::to_string(static_cast<long long>(st.st_size)) + " bytes, more than the " +
                 std::to_string(max_bytes >> 20) + " MB this reader takes";
        close(fd);
        errno = EFBIG;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE *f = fdopen(fd, mode);
    if (!f) {
        int e = errno;
        reason = std::strerror(e);
        close(fd);
        errno = e;
    }
    return f;
}
