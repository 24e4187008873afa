// Writing captured pictures as 8-bit RGB PNG files through the programs' shared PNG writer.
#include "pngout.h"

#include "orvalis/write/pngwrite.h"

namespace capture {

std::string write_png(const std::string &path, const RgbPicture &picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
        return "empty picture";
    PngWriteOptions fast;
    fast.compression_level = 1;
    fast.sub_filter_only = true;
    return ::write_png(path, PngPixels{picture.width, picture.height, 3, picture.rgb.data(), 0},
                       fast);
}

}  // namespace capture
