// Compares two folders of frame_NNNNNN.png pictures: the same frames, each pixel channel within
// a tolerance but for at most a few pixels per frame (an edge that a last-bit difference in the C
// library's sin or pow moved by one pixel). Prints how many frames differ at all, which have
// pixels over the tolerance and the largest difference; status 0 when both hold the same frames
// and no frame has more than MAX_PIXELS pixels over the tolerance, 1 otherwise.
// Usage: framediff DIR_A DIR_B TOLERANCE MAX_PIXELS
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

std::set<std::string> frames_in(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("frame_", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".png") == 0)
            names.insert(name);
    }
    return names;
}

bool read_rgb(const std::string &path, std::vector<unsigned char> &rgb, unsigned &w, unsigned &h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    w = image.width;
    h = image.height;
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: framediff DIR_A DIR_B TOLERANCE MAX_PIXELS\n");
        return 2;
    }
    const int tolerance = std::atoi(argv[3]);
    const std::size_t max_pixels = std::strtoul(argv[4], nullptr, 10);
    std::set<std::string> a = frames_in(argv[1]), b = frames_in(argv[2]);
    if (a != b || a.empty()) {
        std::printf("framediff: %zu frames against %zu, not the same frames\n", a.size(), b.size());
        return 1;
    }
    std::size_t differing = 0, over = 0, most_pixels_over = 0;
    int largest = 0;
    std::string worst;
    std::string over_list;  // the frames over the tolerance, as ranges of frame numbers
    long last_over = -2, range_start = -2;
    auto close_range = [&]() {
        if (range_start < 0)
            return;
        over_list += (over_list.empty() ? "" : ",") + std::to_string(range_start);
        if (last_over != range_start)
            over_list += "-" + std::to_string(last_over);
    };
    std::vector<unsigned char> pa, pb;
    for (const std::string &name : a) {
        unsigned wa, ha, wb, hb;
        if (!read_rgb(std::string(argv[1]) + "/" + name, pa, wa, ha) ||
            !read_rgb(std::string(argv[2]) + "/" + name, pb, wb, hb) || wa != wb || ha != hb) {
            std::printf("framediff: %s cannot be read or differs in size\n", name.c_str());
            return 1;
        }
        int frame_max = 0;
        std::size_t pixels_over = 0;
        for (std::size_t i = 0; i < pa.size(); i += 3) {
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(int(pa[i + c]) - int(pb[i + c])));
            frame_max = std::max(frame_max, d);
            pixels_over += d > tolerance;
        }
        most_pixels_over = std::max(most_pixels_over, pixels_over);
        differing += frame_max > 0;
        over += frame_max > tolerance;
        if (frame_max > tolerance) {
            long number = std::atol(name.c_str() + 6);
            if (number != last_over + 1) {
                close_range();
                range_start = number;
            }
            last_over = number;
        }
        if (frame_max > largest) {
            largest = frame_max;
            worst = name;
        }
    }
    std::printf(
        "framediff: %zu frames, %zu differ, %zu by more than %d; largest difference %d%s%s\n",
        a.size(), differing, over, tolerance, largest, worst.empty() ? "" : " in ", worst.c_str());
    close_range();
    if (!over_list.empty())
        std::printf("framediff: over the tolerance: frames %s; at most %zu pixels in one frame\n",
                    over_list.c_str(), most_pixels_over);
    return most_pixels_over <= max_pixels ? 0 : 1;
}
