// Picture prefetch: a few worker threads decode a list of files into a table that the texture
// manager takes them from.
#include "orvalis/prefetch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "orvalis/image.h"
#include "orvalis/mipmaps.h"

namespace {

struct Decoded {
    std::string path;
    PixelBuffer pixels;  // until taken; none after a failed decode
    std::vector<PixelBuffer> levels;  // until taken; mipmap levels 1.. when asked for
    std::string messages;  // what reading the file said, told when it is taken
    unsigned int width = 0, height = 0;
    bool done = false;  // under the table's lock
    bool taken = false;  // GL thread only
};

// The one prefetch of the process: made by prefetch_pictures, ended by end_prefetch, both on
// the main thread; workers write only their entries' results, under `lock`.
struct Prefetch {
    std::vector<Decoded> entries;
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable decoded;
    std::vector<std::thread> workers;
    bool with_levels = false;  // set before the workers start

    void work()
    {
        for (std::size_t i = next++; i < entries.size(); i = next++) {
            unsigned int w = 0, h = 0;
            std::string said;
            set_image_message_sink(&said);
            PixelBuffer pixels(load_image(entries[i].path.c_str(), &w, &h));
            set_image_message_sink(nullptr);
            std::vector<PixelBuffer> levels;
            if (with_levels)
                levels = mipmap_levels(pixels.get(), w, h);
            std::lock_guard<std::mutex> hold(lock);
            entries[i].messages = std::move(said);
            entries[i].pixels = std::move(pixels);
            entries[i].levels = std::move(levels);
            entries[i].width = w;
            entries[i].height = h;
            entries[i].done = true;
            decoded.notify_all();
        }
    }
};
std::unique_ptr<Prefetch> prefetch;

}  // namespace

std::vector<std::string> picture_files(const std::string &folder)
{
    std::vector<std::string> paths;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".png")
            paths.push_back(it->path().generic_string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void prefetch_pictures(const std::vector<std::string> &paths, bool with_levels)
{
    end_prefetch();
    if (paths.empty())
        return;
    prefetch = std::make_unique<Prefetch>();
    prefetch->with_levels = with_levels;
    for (const std::string &p : paths) {
        prefetch->entries.emplace_back();
        prefetch->entries.back().path = p;
    }
    // One thread stays for the parts' own loading.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const unsigned n = std::min<unsigned>(cores - 1, unsigned(paths.size()));
    for (unsigned i = 0; i < std::min(n, 8u); ++i)
        prefetch->workers.emplace_back([] { prefetch->work(); });
}

bool take_prefetched_picture(const std::string &path, Image &picture,
                             std::vector<PixelBuffer> *levels)
{
    if (!prefetch)
        return false;
    for (Decoded &d : prefetch->entries) {
        if (d.path != path || d.taken)
            continue;
        std::unique_lock<std::mutex> hold(prefetch->lock);
        prefetch->decoded.wait(hold, [&d] { return d.done; });
        d.taken = true;
        std::fputs(d.messages.c_str(), stderr);  // at the request, as a read then would say it
        picture.pixels = std::move(d.pixels);
        picture.width = d.width;
        picture.height = d.height;
        if (levels)
            *levels = std::move(d.levels);
        d.levels.clear();
        return true;
    }
    return false;
}

void end_prefetch()
{
    if (!prefetch)
        return;
    for (std::thread &t : prefetch->workers)
        t.join();
    prefetch.reset();  // with the pictures nobody took
}
