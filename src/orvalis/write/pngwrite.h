// Writing 8-bit PNG files through libpng, for the project's programs (the content maker and the
// capture tool). No time stamp or text chunk: the same pixels give the same bytes every run.
#ifndef ORVALIS_WRITE_PNGWRITE_H
#define ORVALIS_WRITE_PNGWRITE_H

#include <cstddef>
#include <cstdint>
#include <string>

// How hard to compress. The content maker writes few files once (smallest); the capture tool
// writes many large frames (fastest).
struct PngWriteOptions {
    int compression_level = 9;  // zlib's 0..9
    bool sub_filter_only = false;  // every row with the Sub filter instead of libpng's choice
};

// An 8-bit picture: width x height pixels of `channels` bytes (1 grey, 2 grey and alpha, 3 RGB,
// 4 RGBA), rows from the top, `stride` bytes from one row to the next (0: packed).
struct PngPixels {
    int width = 0;
    int height = 0;
    int channels = 3;
    const std::uint8_t *data = nullptr;
    std::size_t stride = 0;
};

// Writes the picture to `path`. "" on success, else why not (naming the path, and the system's
// reason when a write failed); a file that could not be written whole is removed.
std::string write_png(const std::string &path, const PngPixels &pixels,
                      const PngWriteOptions &options = {});

#endif
