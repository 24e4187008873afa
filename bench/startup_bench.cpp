// Start-up against bare picture decoding: the show's load time (process start to the first
// frame, as `brakmoor-capture --bench` reports it) next to a single-threaded libpng decode of
// every picture under the show's data folder, interleaved; the counter "ratio" is load / decode
// (goal: 1.0 or less). "floor_ms" is the start-up of a program that only opens the show's window
// and GL context and shows one cleared frame (context_floor), "floor_ratio" that over the decode:
// no load can be shorter. Needs a display and the built show (ORVALIS_SHOW_DIR or the build's
// show/).
#include <benchmark/benchmark.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvalis/prefetch.h"

namespace {

std::string show_dir()
{
    const char *dir = std::getenv("ORVALIS_SHOW_DIR");
    return dir ? dir : ORVALIS_BUILD_DIR "/show";
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// libpng's own simplest full decode to 8-bit RGBA, one file after another; false on a failure.
bool decode_all(const std::vector<std::string> &paths, std::size_t &bytes)
{
    std::vector<unsigned char> pixels;
    for (const std::string &p : paths) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, p.c_str()))
            return false;
        image.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            return false;
        bytes += pixels.size();
        benchmark::DoNotOptimize(pixels.data());
    }
    return true;
}

// One run of context_floor: its milliseconds to the first frame, or a negative number.
double floor_ms()
{
    FILE *out = popen("'" ORVALIS_BUILD_DIR "/context_floor' 2>/dev/null", "r");
    if (!out)
        return -1.0;
    char buf[64] = {0};
    const bool read = std::fgets(buf, sizeof buf, out) != nullptr;
    return pclose(out) == 0 && read ? std::atof(buf) : -1.0;
}

// One start of the capture tool that stops after loading; its reported load time in ms, or a
// negative number when it did not report one.
double show_load_ms(const std::string &dir)
{
    const std::string cmd = "cd '" + dir +
                            "' && SDL_AUDIODRIVER=dummy '" ORVALIS_BUILD_DIR
                            "/brakmoor-capture' --fps 10 --to 0 --bench --json 2>/dev/null";
    FILE *out = popen(cmd.c_str(), "r");
    if (!out)
        return -1.0;
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out))
        text += buf;
    pclose(out);
    const std::string key = "\"load_ms\": ";
    const std::size_t at = text.find(key);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size());
}

void BM_StartupVsBareDecode(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set; run under xvfb-run");
        return;
    }
    const std::string dir = show_dir();
    std::vector<std::string> paths = picture_files(dir + "/data");
    if (paths.empty()) {
        state.SkipWithError(("no pictures under " + dir + "/data").c_str());
        return;
    }
    std::vector<double> decode_ms, load_ms, context_ms;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!decode_all(paths, bytes)) {
            state.SkipWithError("a picture did not decode");
            return;
        }
        decode_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        const double ms = show_load_ms(dir);
        if (ms < 0.0) {
            state.SkipWithError("brakmoor-capture reported no load time");
            return;
        }
        load_ms.push_back(ms);
        const double f = floor_ms();
        if (f < 0.0) {
            state.SkipWithError("context_floor did not show its frame");
            return;
        }
        context_ms.push_back(f);
    }
    const double d = median(decode_ms), l = median(load_ms), f = median(context_ms);
    state.counters["pictures"] = double(paths.size());
    state.counters["decode_ms"] = d;
    state.counters["load_ms"] = l;
    state.counters["ratio"] = d > 0.0 ? l / d : 0.0;
    state.counters["floor_ms"] = f;
    state.counters["floor_ratio"] = d > 0.0 ? f / d : 0.0;
}
BENCHMARK(BM_StartupVsBareDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

}  // namespace
