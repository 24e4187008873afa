// Writing captured pictures as 8-bit RGB PNG files through libpng.
#include "pngout.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace capture {

namespace {

// libpng reports through a longjmp; keep its message for the caller.
void on_png_error(png_structp png, png_const_charp message)
{
    std::string *text = static_cast<std::string *>(png_get_error_ptr(png));
    if (text)
        *text = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

} // namespace

std::string write_png(const std::string &path, const RgbPicture &picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
        return "empty picture";
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return "could not open " + path + ": " + std::strerror(errno);

    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return "out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return "could not write " + path + ": " + error;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.pixel(0, y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    if (std::fclose(file) != 0)
        return "could not write " + path + ": " + std::strerror(errno);
    return "";
}

} // namespace capture
