// PNG fixture writers over libpng's write API; errors come back as false, never as a jump out.
#include "support/pngfixture.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include <png.h>

namespace pngfixture {

namespace {

// Encodes test images through libpng and moves raw byte strings to and from disk. The public PNG
// writers all end in one internal function, which checks the sample size and builds its vectors
// first, then sets the error return point and sends out header, optional palette and transparency,
// and pixels. No state is kept between calls, so the helpers can be used in any order.
int channels_of(int color_type)
{
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;  // palette: one index a pixel
    }
}

// Stands in for libpng's default warning handler, which prints to stderr. The error handler stays
// the default one, which jumps to the point set in write_file.
void quiet_warning(png_structp, png_const_charp) {}

// Writes through libpng; with `rows` false only the header goes out.
bool write_file(const std::string &path, unsigned width, unsigned height, int color_type,
                int bit_depth, const std::vector<uint8_t> *samples,
                const std::vector<uint8_t> &palette, bool interlaced,
                const std::vector<uint8_t> &trns = {})
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both failures: when the first create call fails, png is null as well, and
    // png_destroy_write_struct accepts that.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    // Row pointers and palette are made before setjmp so that no object with a destructor is skipped.
    const size_t row_bytes = (size_t(width) * channels_of(color_type) * bit_depth + 7) / 8;
    std::vector<png_bytep> rows;
    if (samples) {
        // A row is its bits rounded up to whole bytes: 10 one-bit palette pixels take (10 + 7) / 8
        // = 2 bytes. A buffer shorter than height such rows is refused, since libpng would read
        // past its end.
        if (samples->size() < row_bytes * height) {
            png_destroy_write_struct(&png, &info);
            std::fclose(file);
            return false;
        }
        for (unsigned y = 0; y < height; ++y)
            rows.push_back(const_cast<png_bytep>(samples->data() + y * row_bytes));
    }
    std::vector<png_color> colours;
    // An incomplete last triple is dropped: 7 bytes give 2 colours.
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        colours.push_back(png_color{palette[i], palette[i + 1], palette[i + 2]});
    // An error in a libpng call below returns here with a nonzero value. The partly written file
    // stays on disk.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bit_depth, color_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
    if (!trns.empty()) {
        // A palette image uses the alpha bytes, the other types use this key. The first byte
        // serves as both grey and red, so {10, 20, 30} gives grey 10 and r, g, b 10, 20, 30.
        png_color_16 key = {};
        key.gray = key.red = trns[0];
        key.green = trns.size() > 1 ? trns[1] : 0;
        key.blue = trns.size() > 2 ? trns[2] : 0;
        png_set_tRNS(png, info, trns.data(), int(trns.size()), &key);
    }
    // Writes the palette and transparency chunks too, so both must be set before this call.
    png_write_info(png, info);
    if (samples) {
        png_write_image(png, rows.data());
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so a full disk can first show here.
    return std::fclose(file) == 0;
}

}  // namespace

bool write_png(const std::string &path, unsigned width, unsigned height, int color_type,
               int bit_depth, const std::vector<uint8_t> &samples,
               const std::vector<uint8_t> &palette, bool interlaced,
               const std::vector<uint8_t> &trns)
{
    return write_file(path, width, height, color_type, bit_depth, &samples, palette, interlaced,
                      trns);
}

bool write_rgb(const std::string &path, unsigned width, unsigned height,
               const std::vector<uint8_t> &rgb)
{
    return write_png(path, width, height, PNG_COLOR_TYPE_RGB, 8, rgb);
}

bool write_rgba(const std::string &path, unsigned width, unsigned height,
                const std::vector<uint8_t> &rgba)
{
    return write_png(path, width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba);
}

bool write_header_only(const std::string &path, unsigned width, unsigned height, int color_type)
{
    return write_file(path, width, height, color_type, 8, nullptr, {}, false);
}

bool write_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace pngfixture
