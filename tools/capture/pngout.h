// Writing captured pictures as 8-bit RGB PNG files.
#ifndef CAPTURE_PNGOUT_H
#define CAPTURE_PNGOUT_H

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// A picture of width x height RGB pixels, rows from the top down, no gap between rows.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    void resize(int w, int h)
    {
        width = w;
        height = h;
        rgb.assign(std::size_t(w) * std::size_t(h) * 3, 0);
    }
    std::uint8_t *pixel(int x, int y)
    {
        return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    }
    const std::uint8_t *pixel(int x, int y) const
    {
        return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    }
};

// Writes `picture` to `path`. Frames are many and large, so they are compressed for speed,
// not size. "" on success, else why not.
std::string write_png(const std::string &path, const RgbPicture &picture);

}  // namespace capture

#endif
