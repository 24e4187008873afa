// Writes files under the show folder and keeps count of them.
#include "output.h"

#include <cstdio>
#include <filesystem>

#include "orvalis/write/pngwrite.h"

// Puts pictures, text and raw bytes into files below one root folder, keeping a list, a count and
// a byte total. Both writing paths get their full path from prepare, which makes the parent
// folders first. Errors clear a shared flag that is never set back, so one failure marks the whole
// run.
static bool is_power_of_two(int v)
{
    // Clearing the lowest set bit leaves zero only for a single-bit value: 8 & 7 is 0, 6 & 5 is 4.
    // Zero would pass too, hence v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}

std::string Output::prepare(const std::string &rel)
{
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    if (ec) {
        std::fprintf(stderr, "mkcontent: cannot make folder %s: %s\n", p.parent_path().c_str(),
                     ec.message().c_str());
        ok_ = false;
    }
    return p.string();
}

void Output::png(const std::string &rel, const Image &img, int channels)
{
    // Checked before prepare, so a rejected picture creates no folder.
    if (!is_power_of_two(img.width()) || !is_power_of_two(img.height())) {
        std::fprintf(stderr, "mkcontent: %s: %dx%d is not a power-of-two size\n", rel.c_str(),
                     img.width(), img.height());
        ok_ = false;
        return;
    }
    std::string path = prepare(rel);
    const std::vector<uint8_t> pixels = to_bytes(img, channels);
    std::string why =
        write_png(path, PngPixels{img.width(), img.height(), channels, pixels.data(), 0});
    if (!why.empty()) {
        std::fprintf(stderr, "mkcontent: %s\n", why.c_str());
        ok_ = false;
        return;
    }
    written_.push_back(rel);
    ++files_;
    std::error_code ec;
    total_ += std::filesystem::file_size(path, ec);
}

void Output::bytes(const std::string &rel, const std::vector<uint8_t> &content)
{
    std::string path = prepare(rel);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size()) {
        std::perror(("mkcontent: " + path).c_str());
        ok_ = false;
    }
    // Buffered bytes may reach the disk only on closing, so a write error can first appear here.
    if (f && std::fclose(f) != 0)
        ok_ = false;
    written_.push_back(rel);
    ++files_;
    total_ += content.size();
}

void Output::keep(const std::string &rel)
{
    written_.push_back(rel);
    ++files_;
}

void Output::text(const std::string &rel, const std::string &content)
{
    bytes(rel, std::vector<uint8_t>(content.begin(), content.end()));
}
