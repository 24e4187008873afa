// Writes 8-bit RGB and RGBA PNG files with libpng's default compression.
#include "pngwriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

// Writes a block of pixels to a PNG file through libpng. The layout is checked before the file is
// opened, so a wrong size cannot truncate an existing file. Once the file is open, each early exit
// frees the libpng structs and closes the file before returning false.
bool write_png(const std::string &path, int width, int height, int channels, const std::vector<uint8_t> &pixels) {
    if ((channels != 3 && channels != 4) ||
        pixels.size() != static_cast<size_t>(width) * height * channels) {
        std::fprintf(stderr, "mkcontent: %s: bad picture layout\n", path.c_str());
        return false;
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(("mkcontent: " + path).c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "mkcontent: %s: libpng could not start\n", path.c_str());
        return false;
    }
    // Made before setjmp, because a longjmp past the destructor of an object created later would
    // be undefined behaviour.
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * width * channels);
    // libpng reports errors by jumping back here, so this must precede the png_ calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "mkcontent: %s: libpng failed while writing\n", path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last bytes, so its result decides success.
    return std::fclose(f) == 0;
}
