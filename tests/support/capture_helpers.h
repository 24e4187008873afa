// Picture-test helpers: run build/brakmoor-capture on the generated show (or on a copy of it with
// another script) and look at the frames it wrote the way a person would, by regions and colours.
#ifndef TESTS_SUPPORT_CAPTURE_HELPERS_H
#define TESTS_SUPPORT_CAPTURE_HELPERS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace capture_test {

// A frame as the tool wrote it: width x height RGB pixels, rows from the top down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool empty() const { return width <= 0 || height <= 0; }
    const std::uint8_t *pixel(int x, int y) const
    {
        return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    }
};

// A region in fractions of the picture: x from the left, y from the top; {0, 0, 1, 1} is all.
struct Region {
    double x0 = 0.0, y0 = 0.0, x1 = 1.0, y1 = 1.0;
};
const Region WHOLE = {0.0, 0.0, 1.0, 1.0};
const Region MIDDLE = {0.25, 0.25, 0.75, 0.75};

// Channel values 0-255.
struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

Rgb mean_color(const Picture &picture, const Region &region = WHOLE);
// The largest channel value in the region: 0 means plain black.
int max_channel(const Picture &picture, const Region &region = WHOLE);
// Share (0-1) of the region's pixels whose every channel is within `tolerance` of `color`.
double fraction_near(const Picture &picture, const Rgb &color, double tolerance,
                     const Region &region = WHOLE);
// Mean absolute channel difference of two pictures of one size (255 for different sizes).
double mean_difference(const Picture &a, const Picture &b);

// An 8-bit RGB or RGBA PNG file (alpha dropped); an empty picture when it cannot be read.
Picture read_png(const std::string &path);

// ---- running the tool ----

// brakmoor-capture beside the running test program (both land at the top of the build folder).
std::string capture_program();
// The generated show folder: $ORVALIS_SHOW_DIR, else the build's show/.
std::string show_dir();

struct RunResult {
    int status = -1;  // the exit status (-1 shows as 255); -2 when it did not exit by itself
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the tool with `args` in `working_dir`, with `env` entries ("NAME=VALUE") added to the
// environment. A run that takes longer than `timeout_s` is killed.
RunResult run_capture(const std::vector<std::string> &args, const std::string &working_dir,
                      const std::vector<std::string> &env = {}, int timeout_s = 300);

// A signal sent to a running capture once `when` (given the standard error so far) holds.
struct Interrupt {
    int signal = 0;
    std::function<bool(const std::string &err)> when;
};
// run_capture that sends interrupt.signal once interrupt.when holds (checked every 10 ms).
RunResult run_capture_interrupted(const std::vector<std::string> &args,
                                  const std::string &working_dir, const Interrupt &interrupt,
                                  int timeout_s = 300);

// Makes `dir` (made anew, relative to the working folder or absolute) a show folder with the
// generated show's orvalis.conf (or `conf` when given) and content, linked, not copied (but for
// the track files of data/sync/, which are copied), and
// `script` as data/demoscript. The demo ends at the script's last line (end of file ends it
// too), so a script that is to run for a while ends with a late "end.". Returns the folder's absolute path; "" (and a test failure) when
// it could not be made.
std::string make_show(const std::string &dir, const std::string &script,
                      const std::string &conf = "");

// A show folder made by make_show with the generated script as a file of its own (to be
// rewritten) and a 160 x 120 window, made the working folder: for tests that run the show in
// their own process. Its path; "" (and a test failure) when it could not be made.
std::string enter_small_show(const std::string &dir);

// How frames are made: rate, size and the show folder to run in.
struct Settings {
    std::string fps = "60";  // as --fps takes it
    int width = 0;  // with height: --size; 0 keeps the configured resolution
    int height = 0;
    std::string show;  // "" means the generated show (a private copy of it)
};

struct Frame {
    std::uint64_t index = 0;  // frame number from the start of the demo
    double time_ms = 0.0;  // its demo time
    Picture picture;
};

// Every frame with a demo time in [from_ms, to_ms], in order. Frames before from_ms are run
// but not written, as the tool does. A failing run adds a test failure with the tool's stderr
// and returns what was written.
std::vector<Frame> render_range(unsigned long from_ms, unsigned long to_ms,
                                const Settings &settings = {});
// The first frame at or after demo time `ms` (empty, with a test failure, when there is none).
Frame render_demo_time(unsigned long ms, const Settings &settings = {});
// The first frame at or after part time `ms` of `part` (a registered name) started alone at
// demo time `start_ms` (where the demo script starts it, for a part whose synced tracks key its
// events on the demo's rows). `prelude` holds script lines at time 0 run before it (renames,
// render targets, other parts); settings.show is ignored: the run uses a show folder of its own.
Frame render_part_time(const std::string &part, unsigned long ms, const Settings &settings = {},
                       const std::string &prelude = "", unsigned long start_ms = 0);
// The loading screen, as shown while the parts are constructed.
Picture render_loading_screen(const Settings &settings = {});

// The standard error of the last run made by the render_* functions above.
const std::string &last_stderr();

// true when the tool's stderr shows that the script could not start `part` (no part is
// registered under that name).
bool part_missing(const std::string &err, const std::string &part);

}  // namespace capture_test

#endif
