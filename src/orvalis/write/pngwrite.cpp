// The programs' PNG writer: one libpng write path, its error messages kept for the caller.
#include "orvalis/write/pngwrite.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// libpng reports through a longjmp; keep its message for the caller.
void on_png_error(png_structp png, png_const_charp message)
{
    // The error pointer is the one given to png_create_write_struct, so the message lands in
    // write_png's local error string.
    std::string *text = static_cast<std::string *>(png_get_error_ptr(png));
    if (text)
        *text = message;
    // libpng requires that an error handler never return. The jump lands at the setjmp in
    // write_png, which frees the structs and closes the file.
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

int colour_type(int channels)
{
    switch (channels) {
    case 1:
        return PNG_COLOR_TYPE_GRAY;
    case 2:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3:
        return PNG_COLOR_TYPE_RGB;
    // Stands for 4 channels, since write_png refuses counts outside 1 to 4 before it gets here.
    default:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

}  // namespace

std::string write_png(const std::string &path, const PngPixels &pixels,
                      const PngWriteOptions &options)
{
    if (pixels.width <= 0 || pixels.height <= 0 || !pixels.data)
        return path + ": empty picture";
    if (pixels.channels < 1 || pixels.channels > 4)
        return path + ": " + std::to_string(pixels.channels) + " channels (1 to 4 can be written)";
    // Widened before multiplying, as a very wide picture could overflow int. A packed RGB row 100
    // pixels wide gives 300 bytes, which is also the stride when none was given.
    const std::size_t row_bytes = std::size_t(pixels.width) * std::size_t(pixels.channels);
    const std::size_t stride = pixels.stride ? pixels.stride : row_bytes;
    if (stride < row_bytes)
        return path + ": rows overlap";

    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return "could not open " + path + ": " + std::strerror(errno);
    std::string error;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return path + ": out of memory";
    }
    // Reached a second time when libpng fails in a call below. Create no object with a destructor
    // between here and png_write_end, because the jump would skip that destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return "could not write " + path + ": " + error;
    }
    png_init_io(png, file);
    png_set_compression_level(png, options.compression_level);
    if (options.sub_filter_only)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    // The header fields must be set before png_write_info writes them out.
    png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8,
                 colour_type(pixels.channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data + std::size_t(y) * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);

    // Buffered bytes may reach the disk only now, so a full disk can first show here; without this
    // test a cut file would count as success.
    if (std::fclose(file) != 0)
        return "could not write " + path + ": " + std::strerror(errno);
    return "";
}
