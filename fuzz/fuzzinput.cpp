// Fuzz-target helpers: exact-size copies and a memory file.
#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

ExactBuffer::ExactBuffer(const uint8_t *data, std::size_t size, std::size_t extra)
    : bytes(static_cast<unsigned char *>(std::malloc(size + extra ? size + extra : 1)))
{
    if(size) std::memcpy(bytes, data, size);
    std::memset(bytes + size, 0, extra);
}

ExactBuffer::~ExactBuffer()
{
    std::free(bytes);
}

const char *input_as_file(const uint8_t *data, std::size_t size)
{
    static int fd = -1;
    static char path[64];
    if(fd < 0) {
        fd = memfd_create("fuzz-input", 0);
        if(fd < 0) std::abort();
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    }
    if(ftruncate(fd, 0) != 0) std::abort();
    for(std::size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if(n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return path;
}
