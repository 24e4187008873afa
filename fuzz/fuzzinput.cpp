// Fuzz-target helpers: exact-size copies, a memory file, and a private folder of real files.
#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <unistd.h>

// Hands fuzz input to readers in three forms: a heap block, a memory file that is reused, or named
// files in a temporary folder. The block is size + extra bytes, so 5 bytes with extra 1 take 6,
// the last one zero. The memory file and the folder are made on first use and kept in statics for
// later calls. Failed file writes abort the process.
ExactBuffer::ExactBuffer(const uint8_t *data, std::size_t size, std::size_t extra)
    : bytes(static_cast<unsigned char *>(std::malloc(size + extra ? size + extra : 1)))
{
    if (size)
        std::memcpy(bytes, data, size);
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
    if (fd < 0) {
        fd = memfd_create("fuzz-input", 0);
        if (fd < 0)
            std::abort();
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    }
    // Drops the previous input's bytes; without this, a 10-byte input after a 100-byte one would
    // keep 90 stale bytes.
    if (ftruncate(fd, 0) != 0)
        std::abort();
    // pwrite may store fewer bytes than asked, so the loop resumes at done; empty input skips it.
    for (std::size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    return path;
}

namespace {

std::string made_folder;  // written once, by private_folder

// Clears one level only: unlink does not remove subfolders, and rmdir needs an empty folder.
void remove_folder()
{
    if (DIR *dir = opendir(made_folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                unlink((made_folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(made_folder.c_str());
}

}  // namespace

std::string private_folder()
{
    if (!made_folder.empty())
        return made_folder;
    // Memory-backed by default: a truncating rewrite per input on a disk file system costs more
    // than the reader it feeds.
    const char *tmp = std::getenv("TMPDIR");
    if (!tmp || !*tmp)
        tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(tmp) + "/orvalis-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the real name.
    if (!mkdtemp(&pattern[0])) {
        std::perror(pattern.c_str());
        std::abort();
    }
    made_folder = pattern;
    // Exit handlers do not run after abort, so the folder then stays behind.
    std::atexit(remove_folder);
    return made_folder;
}

void write_file(const std::string &path, const uint8_t *data, std::size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    for (std::size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

bool copy_file(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    if (!in || !out)
        return false;
    out << in.rdbuf();
    // Inserting no characters sets the stream's fail bit, so an empty source also gives false.
    return static_cast<bool>(out);
}
