// PNG reader: decodes a whole picture with libpng into 0xAARRGGBB pixels.
#include "orvalis/image.h"

#include <cerrno>
#include <cstdarg>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <png.h>

#include "orvalis/contentfile.h"
#include "orvalis/printable.h"

Image::~Image() = default;

// The plain-pointer pair stays for the callers that pass buffers about as C does (the info
// tool, the fuzz targets); it allocates as PixelBuffer releases, with new[] and delete[].
uint32_t *alloc_image(unsigned long count)
{
    return new (std::nothrow) uint32_t[count];
}

void free_image(uint32_t *pixels)
{
    delete[] pixels;
}

namespace {

// The decoded rows (blue, green, red, alpha bytes: the transforms below leave nothing else) as
// one pixel buffer.
uint32_t *convert_rows(png_bytepp rows, png_uint_32 width, png_uint_32 height)
{
    uint32_t *pixels = alloc_image((unsigned long)width * height);
    if (!pixels)
        return nullptr;
    uint32_t *out = pixels;
    for (png_uint_32 y = 0; y < height; ++y) {
        const png_byte *in = rows[y];
        for (png_uint_32 x = 0; x < width; ++x, in += 4)
            *out++ = uint32_t(in[3]) << 24 | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }
    return pixels;
}

// libpng takes a chunk's length from the file and allocates it before reading a byte of it,
// so a few damaged bytes could ask for gigabytes. No allocation of a picture we accept comes
// near this bound (rows are allocated one by one); a bigger request fails and libpng refuses
// the file.
png_voidp bounded_malloc(png_structp, png_alloc_size_t size)
{
    return size <= IMAGE_MAX_ALLOC_BYTES ? std::malloc(size) : nullptr;
}

void bounded_free(png_structp, png_voidp p)
{
    std::free(p);
}

// libpng's messages, with the file they are about (libpng's error pointer). Warnings often
// say why an error follows (a side over the limit, then "Invalid IHDR data"), so they are kept
// and given on the one line of the error, or on one line of their own after a good read.
// Where this thread's messages go: the standard error stream when none. Set only by
// set_image_message_sink, for the calling thread.
thread_local std::string *message_sink = nullptr;

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Paths and libpng's words may hold bytes a terminal would act on.
    if (message_sink)
        message_sink->append(printable_lines(line));
    else
        std::fputs(printable_lines(line).c_str(), stderr);
}

// Plain data: it lives in the frame libpng longjmps back to.
struct PngReport {
    const char *path;
    char warnings[512];
};

void report_png_error(png_structp png, png_const_charp message)
{
    const PngReport *report = static_cast<const PngReport *>(png_get_error_ptr(png));
    if (report->warnings[0])
        say("Image loading error: %s: %s (%s)\n", report->path, message, report->warnings);
    else
        say("Image loading error: %s: %s\n", report->path, message);
    png_longjmp(png, 1);
}

void note_png_warning(png_structp png, png_const_charp message)
{
    PngReport *report = static_cast<PngReport *>(png_get_error_ptr(png));
    std::size_t used = std::strlen(report->warnings);
    std::snprintf(report->warnings + used, sizeof report->warnings - used, "%s%s", used ? "; " : "",
                  message);
}

void free_rows(png_structp png, png_bytepp rows, png_uint_32 count)
{
    if (!rows)
        return;
    for (png_uint_32 y = 0; y < count; ++y)
        png_free(png, rows[y]);
    png_free(png, rows);
}

// Everything after the signature. libpng reports errors by longjmp back here, so nothing with
// a destructor lives in this frame and the only allocations made after setjmp are libpng's own,
// the rows included (kept in volatiles so that the error path still sees them).
uint32_t *decode_png(const char *path, FILE *file, unsigned int *width, unsigned int *height)
{
    PngReport report = {path, {0}};
    png_structp png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &report, report_png_error, note_png_warning,
                                 nullptr, bounded_malloc, bounded_free);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    png_bytepp volatile rows = nullptr;
    png_uint_32 volatile row_count = 0;
    if (setjmp(png_jmpbuf(png))) {
        free_rows(png, rows, row_count);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }

    // Checked when the header is read, before any row memory is taken.
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    // A text or profile chunk may claim any length; we never need one this big.
    png_set_chunk_malloc_max(png, IMAGE_MAX_CHUNK_BYTES);
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int channel_bits, color_type, interlace_type, compression_type, filter_type;
    png_get_IHDR(png, info, &w, &h, &channel_bits, &color_type, &interlace_type, &compression_type,
                 &filter_type);
    *width = w;
    *height = h;
    // Two-colour pictures stay refused: nothing a texture wants comes in them.
    if (channel_bits == 1)
        png_error(png, "1 bit per sample: two-colour pictures are not loaded");

    // Every picture a user has becomes 8-bit blue, green, red, alpha: palettes and grey (also
    // below 8 bits) expanded to RGB, a tRNS chunk to an alpha channel, 16 bits cut to their high
    // bytes, and opaque alpha added where there is none.
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && channel_bits < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (png_size_t)w * 4)
        png_error(png, "unexpected row layout after expansion");

    // Row by row, as libpng's own whole-picture read allocates: each row stays far below the
    // allocation bound. The pointers start zeroed, so the error path frees only rows made.
    rows = (png_bytepp)png_calloc(png, sizeof(png_bytep) * h);
    row_count = h;
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = (png_bytep)png_malloc(png, (png_alloc_size_t)w * 4);
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    uint32_t *pixels = convert_rows(rows, w, h);
    free_rows(png, rows, h);
    png_destroy_read_struct(&png, &info, nullptr);
    if (report.warnings[0])
        say("Image loading warning: %s: %s\n", path, report.warnings);
    return pixels;
}

}  // namespace

std::string *set_image_message_sink(std::string *sink)
{
    std::string *old = message_sink;
    message_sink = sink;
    return old;
}

uint32_t *load_image(const char *path, unsigned int *width, unsigned int *height)
{
    // Pictures are bounded by their sides, not their file size; a FIFO or a device is never
    // waited on.
    std::string why;
    FILE *file = open_content_file(path, "rb", UINT64_MAX, &why);
    if (!file) {
        if (errno == EINVAL)
            say("Image loading error: %s: %s\n", path, why.c_str());
        else
            say("Image loading error: could not open file %s\n", path);
        return nullptr;
    }

    png_byte signature[8];
    uint32_t *pixels = nullptr;
    if (std::fread(signature, 1, sizeof signature, file) == sizeof signature &&
        png_sig_cmp(signature, 0, sizeof signature) == 0)
        pixels = decode_png(path, file, width, height);
    else
        say("Image loading error: %s: not a PNG file\n", path);

    std::fclose(file);
    return pixels;
}
