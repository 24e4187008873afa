// Start-up against bare picture decoding: the show's load time (process start to the first
// frame, as `brakmoor-capture --bench` reports it) next to a single-threaded libpng decode of
// every picture under the show's data folder, interleaved; the counter "ratio" is load / decode
// (goal: 2.0 or less). "cold_ms" is the load with an empty shader cache
// (MESA_SHADER_CACHE_DISABLE=true, as a first run on a new machine has it), "cold_ratio" that over
// the load (goal: 2.5 or less). "floor_ms" is the start-up of a program that only opens the
// show's window and GL context and shows one cleared frame (context_floor), "floor_ratio" that
// over the decode: no load can be shorter. With ORVALIS_BASE_BUILD naming another build folder
// (with brakmoor-capture and show/), its loads are taken in the same rounds: "base_load_ms",
// "base_cold_ms". BM_FirstFrames: the whole show at 2 fps, with a warm and an empty shader cache;
// per part the median over the runs of its first frame over its median frame, a counter of its
// own; "first_x" and "cold_first_x" are the largest of them (goal: 1.3 or less). Needs a
// display and the built show (ORVALIS_SHOW_DIR or the build's show/).
#include <benchmark/benchmark.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <map>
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

// The --bench --json report of a capture run of `build`'s tool in `dir` with `options`, with an
// empty shader cache when `cold`; "" when it did not run.
std::string capture_report(const std::string &build, const std::string &dir,
                           const std::string &options, bool cold)
{
    const std::string cmd = "cd '" + dir + "' && SDL_AUDIODRIVER=dummy " +
                            (cold ? "MESA_SHADER_CACHE_DISABLE=true " : "") + "'" + build +
                            "/brakmoor-capture' " + options + " --bench --json 2>/dev/null";
    FILE *out = popen(cmd.c_str(), "r");
    if (!out)
        return "";
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out))
        text += buf;
    pclose(out);
    return text;
}

// The number after "key": at or after `from` in a JSON report; negative when there is none.
double json_number(const std::string &text, const std::string &key, std::size_t from = 0)
{
    const std::string quoted = "\"" + key + "\": ";
    const std::size_t at = text.find(quoted, from);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + quoted.size());
}

// One start of the capture tool that stops after loading; its reported load time in ms, or a
// negative number when it did not report one.
double show_load_ms(const std::string &build, const std::string &dir, bool cold = false)
{
    return json_number(capture_report(build, dir, "--fps 10 --to 0", cold), "load_ms");
}

// Each part's first frame over its median frame, from a whole-show report.
std::map<std::string, double> first_over_median(const std::string &report)
{
    std::map<std::string, double> ratios;
    const std::string key = "{\"name\": \"";
    const std::size_t all = report.find("\"all\":");
    for (std::size_t at = report.find(key); at != std::string::npos && at < all;
         at = report.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        const std::string name = report.substr(start, report.find('"', start) - start);
        const double median = json_number(report, "median_ms", at);
        const double first = json_number(report, "first_ms", at);
        if (median > 0.0)
            ratios[name] = first / median;
    }
    return ratios;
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
    const char *base_env = std::getenv("ORVALIS_BASE_BUILD");
    const std::string base = base_env ? base_env : "";
    std::vector<double> decode_ms, load_ms, cold_ms, context_ms, base_load, base_cold;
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
        const double ms = show_load_ms(ORVALIS_BUILD_DIR, dir);
        const double cold = show_load_ms(ORVALIS_BUILD_DIR, dir, true);
        if (ms < 0.0 || cold < 0.0) {
            state.SkipWithError("brakmoor-capture reported no load time");
            return;
        }
        load_ms.push_back(ms);
        cold_ms.push_back(cold);
        if (!base.empty()) {
            base_load.push_back(show_load_ms(base, base + "/show"));
            base_cold.push_back(show_load_ms(base, base + "/show", true));
        }
        const double f = floor_ms();
        if (f < 0.0) {
            state.SkipWithError("context_floor did not show its frame");
            return;
        }
        context_ms.push_back(f);
    }
    const double d = median(decode_ms), l = median(load_ms), f = median(context_ms);
    const double c = median(cold_ms);
    state.counters["pictures"] = double(paths.size());
    state.counters["decode_ms"] = d;
    state.counters["load_ms"] = l;
    state.counters["ratio"] = d > 0.0 ? l / d : 0.0;
    state.counters["cold_ms"] = c;
    state.counters["cold_ratio"] = l > 0.0 ? c / l : 0.0;
    if (!base.empty()) {
        state.counters["base_load_ms"] = median(base_load);
        state.counters["base_cold_ms"] = median(base_cold);
    }
    state.counters["floor_ms"] = f;
    state.counters["floor_ratio"] = d > 0.0 ? f / d : 0.0;
}
BENCHMARK(BM_StartupVsBareDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

void BM_FirstFrames(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set; run under xvfb-run");
        return;
    }
    const std::string dir = show_dir();
    // Per part, the first frame over the median of each run; one frame is noisy, so the median
    // over the runs counts.
    std::map<std::string, std::vector<double>> warm, cold;
    for (auto _ : state)
        for (const bool empty_cache : {false, true})
            for (const auto &[name, x] :
                 first_over_median(capture_report(ORVALIS_BUILD_DIR, dir, "--fps 2", empty_cache)))
                (empty_cache ? cold : warm)[name].push_back(x);
    if (warm.empty() || cold.empty()) {
        state.SkipWithError("brakmoor-capture reported no parts");
        return;
    }
    double worst = 0.0, cold_worst = 0.0;
    for (const auto &[name, xs] : warm) {
        state.counters[name] = median(xs);
        worst = std::max(worst, median(xs));
    }
    for (const auto &[name, xs] : cold) {
        state.counters["cold_" + name] = median(xs);
        cold_worst = std::max(cold_worst, median(xs));
    }
    state.counters["first_x"] = worst;
    state.counters["cold_first_x"] = cold_worst;
}
BENCHMARK(BM_FirstFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
