// ASE files: reading the whole text into memory, and counting what it holds.
#include "orvalis/ase/ase.h"
#include "orvalis/printable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvalis/platform.h"

namespace {

// Reads the whole of fd into one zero-terminated block; false (errno set) when that fails.
// Only a regular file of at most ASE_MAX_FILE_BYTES is read; `why` then says what it is.
bool read_all(int fd, char **data, std::size_t *size, std::string *why)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > ASE_MAX_FILE_BYTES) {
        *why = std::to_string(static_cast<long long>(st.st_size)) + " bytes, more than the " +
               std::to_string(ASE_MAX_FILE_BYTES >> 20) + " MB this reader takes";
        return false;
    }
    // One byte more than the size: the read that finds the end then needs no bigger block.
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 0;
    char *block = static_cast<char *>(std::malloc(capacity + 1));
    if (!block)
        return false;
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            // The file grew since its size was taken: read on in bigger steps, up to the bound.
            if (capacity > ASE_MAX_FILE_BYTES) {
                std::free(block);
                *why = "it grew beyond the bound while being read";
                return false;
            }
            std::size_t grown = capacity ? capacity * 2 : 65536;
            char *bigger = static_cast<char *>(std::realloc(block, grown + 1));
            if (!bigger) {
                std::free(block);
                return false;
            }
            block = bigger;
            capacity = grown;
        }
        ssize_t got = read(fd, block + used, capacity - used);
        if (got < 0) {
            std::free(block);
            return false;
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    block[used] = '\0';
    *data = block;
    *size = used;
    return true;
}

}  // namespace

AseFileHandle ase_open_file(const char *path)
{
    int fd = open_read_descriptor(path);
    if (fd < 0) {
        char text[1024];
        std::snprintf(text, sizeof text, "(keldASE) error opening file %s", path);
        std::perror(text);
        return nullptr;
    }
    char *data = nullptr;
    std::size_t size = 0;
    std::string why;
    if (!read_all(fd, &data, &size, &why)) {
        if (why.empty())
            std::perror("(keldASE) could not mmap the file");
        else
            std::fprintf(stderr, "(keldASE) %s: cannot be read: %s\n", printable(path).c_str(),
                         why.c_str());
        close(fd);
        return nullptr;
    }
    close(fd);
    if (!std::strstr(data, "ASCIIEXPORT")) {
        std::free(data);
        std::fprintf(stderr, "(keldASE) %s is not an ASE file\n", printable(path).c_str());
        return nullptr;
    }
    AseFileHandle file(new AseFile);
    file->data = data;
    file->fd = -1;  // the text is a block of our own, not a mapping of the file
    file->size = std::strlen(data);  // the text ends at its first zero byte
    file->path = path;
    return file;
}

AseFile *ase_open(const char *path)
{
    return ase_open_file(path).release();
}

void ase_close(AseFile *file)
{
    // The handle goes at the end, whatever became of the text; none is fine.
    std::unique_ptr<AseFile> handle(file);
    if (!file)
        return;
    // ase_open reads the text into a block of its own and closes the file at once, so every
    // handle it makes has fd -1; a descriptor left in a handle made elsewhere is closed here.
    if (file->fd < 0)
        std::free(file->data);
    else
        close(file->fd);
}

int ase_get_material_count(AseFile *file)
{
    if (!file || !file->data)
        return -1;
    int32_t count = -1;
    const char *value = ase_find_value(file->data, "*MATERIAL_COUNT");
    if (!value || !ase_read_int(value, &count))
        return -1;
    return count;
}

int ase_get_object_count(AseFile *file)
{
    if (!file || !file->data)
        return 0;
    return static_cast<int>(ase_object_starts(file).size());
}

const std::vector<std::size_t> &ase_object_starts(AseFile *file)
{
    if (!file->objects_indexed) {
        // Every occurrence holds exactly one 'J', a letter the rest of an export hardly uses:
        // looking for it finds each occurrence, in order, at memchr's speed.
        static const char KEY[] = "*GEOMOBJECT";
        const std::size_t key_len = sizeof KEY - 1, j_at = 7;  // KEY[7] == 'J'
        const char *text = file->data, *end = file->data + file->size;
        file->object_starts.clear();
        for (const char *j = text; (j = static_cast<const char *>(
                                        std::memchr(j, 'J', static_cast<std::size_t>(end - j))));
             ++j) {
            const char *start = j - j_at;
            if (j >= text + j_at && static_cast<std::size_t>(end - start) >= key_len &&
                std::memcmp(start, KEY, key_len) == 0)
                file->object_starts.push_back(static_cast<std::size_t>(start - text));
        }
        file->objects_indexed = true;
    }
    return file->object_starts;
}
