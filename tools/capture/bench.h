// The frame-time report: per running part, the spread of the wall-clock time of its frames.
#ifndef CAPTURE_BENCH_H
#define CAPTURE_BENCH_H

#include <string>
#include <vector>

namespace capture {

struct FrameStats {
    std::string name;
    std::size_t frames = 0;
    double median_ms = 0.0;
    double p95_ms = 0.0;  // nearest rank: 95 % of the frames took at most this long
    double max_ms = 0.0;
    double fps = 0.0;  // frames / their summed time
    double gl_calls = 0.0;  // median GL calls per frame
    double first_ms = 0.0;  // the first frame, where first-use work in the driver shows
};

// The statistics of a set of frame times (ms) and of their GL call counts; all zero for none.
FrameStats frame_stats(const std::string &name, std::vector<double> times_ms,
                       std::vector<double> gl_calls = {});

class BenchReport {
public:
    // One frame that took `ms` of wall-clock time while the parts `running` drew.
    void add_frame(double ms, const std::vector<std::string> &running, double gl_calls = 0.0);
    void set_load_ms(double ms) { load_ms = ms; }
    double get_load_ms() const { return load_ms; }

    // Every frame's time and GL calls, per part and over all, exactly, as text lines: what a
    // piece of a capture hands to the join.
    std::string raw() const;
    // Appends the frames of a report in raw() form, as if they had followed this one's (parts
    // new to this report come after its own); the load time becomes the larger of the two.
    // false when `text` is not such a report (this one is then unchanged).
    bool append_raw(const std::string &text);

    // One row per part in the order the parts first ran, then "all frames".
    std::vector<FrameStats> rows() const;
    std::string table() const;
    std::string json(const std::string &fps_text) const;

private:
    double load_ms = 0.0;
    std::vector<std::string> names;  // first-run order
    std::vector<std::vector<double>> part_times;  // parallel to names
    std::vector<std::vector<double>> part_calls;  // parallel to names
    std::vector<double> all_times;
    std::vector<double> all_calls;
};

}  // namespace capture

#endif
