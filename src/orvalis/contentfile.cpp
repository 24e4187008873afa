// Opening content files: the kind and size are checked on the open descriptor, before reading.
#include "orvalis/contentfile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "orvalis/platform.h"

// Goes from path to stdio stream through a single descriptor, so the file that is checked is the
// one later read, even if the path is replaced in between. Each refusal fills the reason, closes
// the descriptor if one was opened, sets errno and returns null. A caller may pass a null `why`,
// in which case the text goes to a local string.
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
    int fd = open_read_descriptor(path);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // close may overwrite errno, so the fstat error is kept aside and put back for the caller.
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
    // On success the stream owns the descriptor and fclose releases it; on failure it still has to
    // be closed here.
    std::FILE *f = fdopen(fd, mode);
    if (!f) {
        int e = errno;
        reason = std::strerror(e);
        close(fd);
        errno = e;
    }
    return f;
}
