// The frame-time report: statistics per running part, printed as a table or as JSON.
#include "bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orvalis/write/jsonwrite.h"

namespace capture {

namespace {

// rows() puts this row last, and json() finds it by that place, not by the name.
const char *ALL_FRAMES = "all frames";

// Times and rates in the report keep three decimals.
Json ms(double v)
{
    return Json::fixed(v, 3);
}

Json json_stats(const FrameStats &s)
{
    Json j = Json::object();
    j.set("name", Json::string(s.name)).set("frames", Json::integer((long long)s.frames));
    j.set("median_ms", ms(s.median_ms)).set("p95_ms", ms(s.p95_ms)).set("max_ms", ms(s.max_ms));
    j.set("fps", ms(s.fps)).set("gl_calls", ms(s.gl_calls)).set("first_ms", ms(s.first_ms));
    return j;
}

}  // namespace

// Sorts its own copy. An even count takes the mean of the middle two: 1, 2, 4, 9 gives 3. No
// values give 0.
static double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Both vectors come by value, so sorting leaves the caller's in the order the frames were drawn.
// Without times, everything but the name and the GL calls keeps its default.
FrameStats frame_stats(const std::string &name, std::vector<double> times,
                       std::vector<double> gl_calls)
{
    FrameStats s;
    s.name = name;
    s.frames = times.size();
    s.gl_calls = median(std::move(gl_calls));
    if (times.empty())
        return s;
    // Must be read before the sort, which loses which frame came first.
    s.first_ms = times.front();
    std::sort(times.begin(), times.end());
    std::size_t n = times.size();
    s.median_ms = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
    // Nearest rank, counted from 1: 30 frames give ceil(28.5) = 29, the second largest time; 10
    // frames give 10, the largest.
    std::size_t rank = std::size_t(std::ceil(0.95 * double(n)));
    s.p95_ms = times[std::max<std::size_t>(rank, 1) - 1];
    s.max_ms = times.back();
    double sum = 0.0;
    for (double t : times)
        sum += t;
    // Frames over total time, not the mean of each frame's rate: 10 ms and 30 ms give 2 * 1000 /
    // 40 = 50.
    s.fps = sum > 0.0 ? double(n) * 1000.0 / sum : 0.0;
    return s;
}

// The whole frame's time goes to every part in `running`, so parts that overlap add up to more
// than all frames. A name should appear there once per frame, or the frame counts twice for it.
void BenchReport::add_frame(double ms, const std::vector<std::string> &running, double gl_calls)
{
    all_times.push_back(ms);
    all_calls.push_back(gl_calls);
    for (const std::string &name : running) {
        auto it = std::find(names.begin(), names.end(), name);
        // `names`, `part_times` and `part_calls` share one index and must grow together. Parts
        // stay in the order they first ran.
        if (it == names.end()) {
            names.push_back(name);
            part_times.emplace_back();
            part_calls.emplace_back();
            // push_back may have moved the names, so the old iterator can't be used.
            it = names.end() - 1;
        }
        part_times[std::size_t(it - names.begin())].push_back(ms);
        part_calls[std::size_t(it - names.begin())].push_back(gl_calls);
    }
}

std::vector<FrameStats> BenchReport::rows() const
{
    std::vector<FrameStats> out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back(frame_stats(names[i], part_times[i], part_calls[i]));
    out.push_back(frame_stats(ALL_FRAMES, all_times, all_calls));
    return out;
}

std::string BenchReport::table() const
{
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "load time: %.1f ms (process start to the first frame)\n",
                  load_ms);
    out += line;
    // The column widths match those of the row format below; change both together.
    std::snprintf(line, sizeof line, "%-16s %8s %10s %10s %10s %9s %9s %9s\n", "part", "frames",
                  "median ms", "p95 ms", "max ms", "fps", "GL calls", "first ms");
    out += line;
    for (const FrameStats &s : rows()) {
        std::snprintf(line, sizeof line, "%-16s %8zu %10.2f %10.2f %10.2f %9.1f %9.0f %9.2f\n",
                      s.name.c_str(), s.frames, s.median_ms, s.p95_ms, s.max_ms, s.fps, s.gl_calls,
                      s.first_ms);
        out += line;
    }
    return out;
}

std::string BenchReport::json(const std::string &fps_text) const
{
    std::vector<FrameStats> r = rows();
    Json parts = Json::array();
    // Stops before the last row, the one for all frames, which goes under "all" instead.
    for (std::size_t i = 0; i + 1 < r.size(); ++i)
        parts.add(json_stats(r[i]));
    Json j = Json::object();
    j.set("load_ms", ms(load_ms)).set("step_fps", Json::string(fps_text));
    j.set("parts", parts).set("all", json_stats(r.back()));
    return j.text(JsonLayout::SPACED) + "\n";
}

// One "load" line, then blocks: a line with the kind, the count and the name, followed by that
// many lines of time and GL calls. append_raw reads this layout, so the two must change together.
std::string BenchReport::raw() const
{
    std::string out;
    char line[128];
    std::snprintf(line, sizeof line, "load %.17g\n", load_ms);
    out += line;
    auto times = [&](const char *what, const std::string &name, const std::vector<double> &ms,
                     const std::vector<double> &calls) {
        // 17 significant digits bring a double back exactly when read. The name is joined outside
        // the buffer, so its length isn't bounded by it.
        std::snprintf(line, sizeof line, "%s %zu ", what, ms.size());
        out += line + name + "\n";
        for (std::size_t i = 0; i < ms.size(); ++i) {
            std::snprintf(line, sizeof line, "%.17g %.17g\n", ms[i], calls[i]);
            out += line;
        }
    };
    times("all", "", all_times, all_calls);
    for (std::size_t i = 0; i < names.size(); ++i)
        times("part", names[i], part_times[i], part_calls[i]);
    return out;
}

bool BenchReport::append_raw(const std::string &text)
{
    // Everything is read into a copy that replaces this report only at the very end, so text
    // refused halfway changes nothing.
    BenchReport merged = *this;
    std::size_t at = 0;
    // The next line, without its end; false at the end of the text.
    auto next_line = [&](std::string &line) {
        if (at >= text.size())
            return false;
        std::size_t end = text.find('\n', at);
        // A last line without a newline still counts; `at` then lies beyond the text and the next
        // call returns false.
        if (end == std::string::npos)
            end = text.size();
        line = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string line;
    double load = 0.0;
    if (!next_line(line) || std::sscanf(line.c_str(), "load %lf", &load) != 1)
        return false;
    // Load times don't add up as frames do: the longer of the two is kept.
    merged.load_ms = std::max(load_ms, load);
    while (next_line(line)) {
        char what[8] = {0};
        std::size_t count = 0;
        int used = 0;
        // %n isn't counted in the result, hence 2. It gives the place where the name starts: for
        // "part 2 intro", used = 7 and the rest is "intro". The width of 7 leaves room for the
        // zero in `what`.
        if (std::sscanf(line.c_str(), "%7s %zu %n", what, &count, &used) != 2)
            return false;
        std::vector<double> *ms = nullptr, *calls = nullptr;
        if (std::string(what) == "all") {
            ms = &merged.all_times;
            calls = &merged.all_calls;
        } else if (std::string(what) == "part") {
            const std::string name = line.substr(std::size_t(used));
            auto it = std::find(merged.names.begin(), merged.names.end(), name);
            if (it == merged.names.end()) {
                merged.names.push_back(name);
                merged.part_times.emplace_back();
                merged.part_calls.emplace_back();
                it = merged.names.end() - 1;
            }
            // Taken only after the vectors have grown, since growing may move their elements. The
            // next block takes its pointers anew.
            ms = &merged.part_times[std::size_t(it - merged.names.begin())];
            calls = &merged.part_calls[std::size_t(it - merged.names.begin())];
        } else {
            return false;
        }
        // Exactly as many lines as the block announced; a missing or malformed one refuses the
        // whole text.
        for (std::size_t i = 0; i < count; ++i) {
            double t = 0.0, c = 0.0;
            if (!next_line(line) || std::sscanf(line.c_str(), "%lf %lf", &t, &c) != 2)
                return false;
            // Added in pairs, as raw() and the statistics expect a GL call count for each time.
            ms->push_back(t);
            calls->push_back(c);
        }
    }
    *this = std::move(merged);
    return true;
}

}  // namespace capture
