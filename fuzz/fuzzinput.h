// Fuzz-target helpers: inputs in buffers of exactly their size, and as files for file readers.
#ifndef FUZZ_FUZZINPUT_H
#define FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A copy of the input in a heap block of exactly `size` bytes (plus `extra` zero bytes for
// readers that take zero-terminated text), so that a read past it is caught.
class ExactBuffer {
public:
    ExactBuffer(const uint8_t *data, std::size_t size, std::size_t extra = 0);
    ~ExactBuffer();
    ExactBuffer(const ExactBuffer &) = delete;
    ExactBuffer &operator=(const ExactBuffer &) = delete;
    unsigned char *data() const { return bytes; }

private:
    unsigned char *bytes;
};

// The input as a file in memory, named by a path that fopen and open accept; rewritten for each
// input, so a file reader sees exactly the input's bytes.
const char *input_as_file(const uint8_t *data, std::size_t size);

// A new folder of this process's own (under $TMPDIR, else /dev/shm or /tmp), emptied and removed at exit, for
// targets whose readers find files by name or beside each other.
std::string private_folder();

// Replaces `path` with exactly these bytes; aborts when it cannot (the target cannot go on).
void write_file(const std::string &path, const uint8_t *data, std::size_t size);

// Copies a whole file; false when either side cannot be opened.
bool copy_file(const std::string &from, const std::string &to);

#endif
