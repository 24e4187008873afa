// Picture-test helpers: runs of the capture tool and measures of the frames it wrote.
#include "support/capture_helpers.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../tools/capture/framestep.h"

// Runs the capture program as a child process inside a show folder and turns its exit status, its
// output and the PNG frames it writes into values that tests can check. The render helpers build
// arguments from the settings, pick or make a show folder, run the tool through run_tool and read
// the pictures back; the measures then work on those pictures. The render and show-making helpers
// report trouble as a test failure and still return, often with an empty result, so callers must
// test for that. The last error text, the run counters and the private show copy are shared by the
// whole process without locking.
extern char **environ;

namespace fs = std::filesystem;

namespace capture_test {

namespace {

// Standard error of the latest render_range or render_loading_screen run. Direct run_capture calls
// leave it alone and hand their text back in the RunResult.
std::string last_err;

// Test programs land at the top of the build folder, beside the tools.
std::string build_dir()
{
    std::error_code ec;
    // The link names the running executable whatever the current folder is, which matters because
    // enter_small_show changes it.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// The region's pixel bounds, at least one pixel wide and high.
void bounds(const Picture &p, const Region &r, int &x0, int &y0, int &x1, int &y1)
{
    // Region edges are fractions of the picture, and the pixel bounds are half-open. At width 160,
    // edges 0.25 and 0.5 give pixels 40 up to 80, and 1.0 and 1.0 give 159 up to 160. The picture
    // must not be empty: a width of 0 would make the upper limit of the clamp -1, below its lower
    // one.
    x0 = std::clamp(int(std::floor(r.x0 * p.width)), 0, p.width - 1);
    y0 = std::clamp(int(std::floor(r.y0 * p.height)), 0, p.height - 1);
    x1 = std::clamp(int(std::ceil(r.x1 * p.width)), x0 + 1, p.width);
    y1 = std::clamp(int(std::ceil(r.y1 * p.height)), y0 + 1, p.height);
}

std::string read_file(const std::string &path)
{
    // A file that cannot be opened reads as an empty string. run_tool also calls this while the
    // child is still writing, so the text may stop in the middle of a line.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh, empty folder for one run's frames, inside the test's working folder.
std::string fresh_output_dir()
{
    // The process id keeps test programs that share a folder apart, and the counter keeps the runs
    // of one program apart.
    static int counter = 0;
    std::string dir = (fs::current_path() / ("capture_frames_" + std::to_string(getpid()) + "_" +
                                             std::to_string(counter++)))
                          .string();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return dir;
}

std::vector<std::string> settings_args(const Settings &s)
{
    std::vector<std::string> args = {"--fps", s.fps};
    // Without both dimensions no size is passed, and the choice is left to the tool.
    if (s.width > 0 && s.height > 0) {
        args.push_back("--size");
        args.push_back(std::to_string(s.width) + "x" + std::to_string(s.height));
    }
    return args;
}

// Runs without a show folder of their own use a private copy of the generated show, so the
// logs they write never mix with another test program's in the shared folder.
std::string run_dir(const Settings &s)
{
    if (!s.show.empty())
        return s.show;
    // Made at the first run that needs it and shared by the later ones. The path is absolute, so
    // it outlives a change of folder; after a failed make it stays empty and the next call tries
    // again.
    static std::string copy;
    if (copy.empty())
        copy = make_show("show_copy", read_file(show_dir() + "/data/demoscript"));
    return copy;
}

// An X server resets when its last client leaves, and refuses connections while it does; a
// test that starts one capture after another would see the next one fail now and then. Holding
// a connection of our own for the life of the test program keeps the server from resetting.
// libX11 is opened at run time: the tests link no X library of their own.
void hold_display_open()
{
    static bool tried = false;
    if (tried || !std::getenv("DISPLAY"))
        return;
    // Set before the attempt, so a missing library or a refused connection is not tried again on
    // later runs.
    tried = true;
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11)
        return;
    using OpenDisplay = void *(*)(const char *);
    OpenDisplay open_display = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    if (!open_display)
        return;
    // The server may be in the middle of a reset right now.
    for (int attempt = 0; attempt < 50 && !open_display(nullptr); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Declared ahead because the public wrappers below call it before its definition.
RunResult run_tool(const std::vector<std::string> &args, const std::string &working_dir,
                   const std::vector<std::string> &env, int timeout_s, const Interrupt *interrupt);

}  // namespace

Rgb mean_color(const Picture &p, const Region &r)
{
    Rgb m;
    if (p.empty())
        return m;
    int x0, y0, x1, y1;
    bounds(p, r, x0, y0, x1, y1);
    double sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t *q = p.pixel(x, y);
            sum[0] += q[0];
            sum[1] += q[1];
            sum[2] += q[2];
        }
    }
    // Never zero, because bounds yields at least one pixel.
    double n = double(x1 - x0) * double(y1 - y0);
    m.r = sum[0] / n;
    m.g = sum[1] / n;
    m.b = sum[2] / n;
    return m;
}

// Finds the largest single channel value, not a brightness: a pixel of 10, 200, 30 counts as 200.
// An empty picture gives 0, just as a black one does.
int max_channel(const Picture &p, const Region &r)
{
    if (p.empty())
        return 0;
    int x0, y0, x1, y1;
    bounds(p, r, x0, y0, x1, y1);
    int m = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t *q = p.pixel(x, y);
            m = std::max({m, int(q[0]), int(q[1]), int(q[2])});
        }
    }
    return m;
}

double fraction_near(const Picture &p, const Rgb &c, double tolerance, const Region &r)
{
    if (p.empty())
        return 0.0;
    int x0, y0, x1, y1;
    bounds(p, r, x0, y0, x1, y1);
    long near = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t *q = p.pixel(x, y);
            // Each channel is tested on its own, limits included. With tolerance 10 around 100,
            // 100, 100, the pixel 110, 90, 100 counts and 111, 100, 100 does not.
            if (std::fabs(q[0] - c.r) <= tolerance && std::fabs(q[1] - c.g) <= tolerance &&
                std::fabs(q[2] - c.b) <= tolerance)
                ++near;
        }
    }
    return double(near) / (double(x1 - x0) * double(y1 - y0));
}

// Averages over channel bytes, not pixels, so a change of 30 in one channel of every pixel gives
// 10. Pictures that cannot be compared, two empty ones included, give 255, the largest possible
// value: a check for likeness then fails, but a check that two pictures differ would pass.
double mean_difference(const Picture &a, const Picture &b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.empty())
        return 255.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

Picture read_png(const std::string &path)
{
    Picture p;
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return p;
    // Makes libpng convert whatever the file holds to three 8-bit channels. It must be set before
    // PNG_IMAGE_SIZE, which works from the format: 160x120 needs 57600 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return p;
    }
    // Filled in only after the whole read succeeded, so a damaged file yields an empty picture and
    // never a partial one.
    p.width = int(image.width);
    p.height = int(image.height);
    p.rgb = std::move(rgb);
    return p;
}

std::string capture_program()
{
    return build_dir() + "/brakmoor-capture";
}

std::string show_dir()
{
    const char *dir = std::getenv("ORVALIS_SHOW_DIR");
    // A variable that is set but empty counts as not set.
    return dir && *dir ? dir : build_dir() + "/show";
}

RunResult run_capture(const std::vector<std::string> &args, const std::string &working_dir,
                      const std::vector<std::string> &env, int timeout_s)
{
    return run_tool(args, working_dir, env, timeout_s, nullptr);
}

// Sends the signal at most once, when the condition first holds for the standard error written so
// far, then waits for the program to end. If the condition never holds, this is an ordinary run.
RunResult run_capture_interrupted(const std::vector<std::string> &args,
                                  const std::string &working_dir, const Interrupt &interrupt,
                                  int timeout_s)
{
    return run_tool(args, working_dir, {}, timeout_s, &interrupt);
}

namespace {

// Starts the tool with its output going to files, which the parent can reread during the run and
// which cannot fill up and block the child as a pipe could. Status is the tool's exit code, 126 if
// the working folder could not be entered, 127 if the program could not be executed, and -2 if it
// was killed or ran out of time.
RunResult run_tool(const std::vector<std::string> &args, const std::string &working_dir,
                   const std::vector<std::string> &env, int timeout_s, const Interrupt *interrupt)
{
    hold_display_open();
    RunResult result;
    static int counter = 0;
    std::string base = (fs::current_path() / ("capture_run_" + std::to_string(getpid()) + "_" +
                                              std::to_string(counter++)))
                           .string();
    std::string out_path = base + ".out", err_path = base + ".err";

    std::vector<std::string> argv_s = {capture_program()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers refer into argv_s, which must not change from here on. Both lists are built
    // before the fork, so the child has nothing left to allocate.
    for (std::string &a : argv_s)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    // The environment with `env` laid over it: a NAME=VALUE given replaces the inherited one.
    std::vector<std::string> env_s;
    for (char **e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string &x) {
            // Comparing with the equals sign included keeps longer names apart: DISPLAY=:5
            // replaces DISPLAY but not a variable called DISPLAY_X.
            return x.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!replaced)
            env_s.push_back(entry);
    }
    env_s.insert(env_s.end(), env.begin(), env.end());
    std::vector<char *> envp;
    for (std::string &e : env_s)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0) {
        if (out_fd >= 0)
            close(out_fd);
        if (err_fd >= 0)
            close(err_fd);
        result.err = "could not make the output files " + base;
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd >= 0)
            dup2(null_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // From here relative paths in the arguments would refer to the working folder, which is
        // why the render helpers pass absolute output paths.
        if (chdir(working_dir.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        // Leaves without running the exit handlers or flushing the stream buffers that the child
        // inherited from the test program.
        _exit(127);
    }
    close(out_fd);
    close(err_fd);
    if (pid < 0) {
        result.err = "could not start " + argv_s[0];
        return result;
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    bool exited = false;
    bool signalled = false;
    while (!exited) {
        // Asked first in each round, so a child already reaped is never signalled.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            exited = true;
        } else if (interrupt && !signalled && interrupt->when(read_file(err_path))) {
            kill(pid, interrupt->signal);
            signalled = true;
        } else if (r < 0 && errno != EINTR) {
            break;
        } else if (std::chrono::steady_clock::now() > deadline) {
            // The blocking wait collects the killed child. The exited flag stays false, so a
            // timeout gives -2 whatever status comes back.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A child ended by a signal was reaped too but has no exit code, so it also gives -2.
    if (exited && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else
        result.status = -2;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return result;
}

}  // namespace

// Moves the whole test program into the new folder and leaves it there, so later relative paths
// resolve inside it. Returns the absolute path, or an empty string after reporting a failure.
std::string enter_small_show(const std::string &dir)
{
    std::ifstream in(show_dir() + "/data/demoscript", std::ios::binary);
    std::ostringstream script;
    script << in.rdbuf();
    if (script.str().empty()) {
        ADD_FAILURE() << "the generated show's script is missing";
        return "";
    }
    const std::string made = make_show(
        dir, script.str(),
        "fullscreen = false\nresolution = 160x120\nbpp = 32\nzbuffer = 24\nstencil = 8\n");
    if (made.empty() || chdir(made.c_str()) != 0) {
        ADD_FAILURE() << "cannot work in " << dir;
        return "";
    }
    // The script is a file of the folder's own, not a link into the generated show.
    std::remove("data/demoscript");
    std::ofstream("data/demoscript", std::ios::binary) << script.str();
    return made;
}

// Builds a show folder around the given script: the data entries are links into the generated
// show, except for the script and the track files. An empty conf takes over the generated show's
// configuration. Whatever stood at the target is deleted first.
std::string make_show(const std::string &dir, const std::string &script, const std::string &conf)
{
    fs::path source = show_dir();
    fs::path target = fs::absolute(dir);
    std::error_code ec;
    // Removes links themselves and not what they point to, so clearing an earlier show folder
    // leaves the generated data in place.
    fs::remove_all(target, ec);
    fs::create_directories(target / "data", ec);
    if (ec) {
        ADD_FAILURE() << "could not make " << target << ": " << ec.message();
        return "";
    }
    // If the folder cannot be opened, the loop body never runs and the error stays in ec for the
    // check after the loop; errors inside the loop return at once.
    for (const fs::directory_entry &entry : fs::directory_iterator(source / "data", ec)) {
        if (entry.path().filename() == "demoscript")
            continue;
        // The track files are the show's to write (an editor's export): copies, so that a test
        // never writes into the generated show.
        if (entry.path().filename() == "sync") {
            fs::copy(entry.path(), target / "data" / "sync", fs::copy_options::recursive, ec);
            if (ec) {
                ADD_FAILURE() << "could not copy " << entry.path() << ": " << ec.message();
                return "";
            }
            continue;
        }
        fs::create_symlink(entry.path(), target / "data" / entry.path().filename(), ec);
        if (ec) {
            ADD_FAILURE() << "could not link " << entry.path() << ": " << ec.message();
            return "";
        }
    }
    if (ec) {
        ADD_FAILURE() << "could not read " << source / "data"
                      << ": " << ec.message();
        return "";
    }
    std::ofstream(target / "data" / "demoscript") << script;
    std::string conf_text = conf.empty() ? read_file((source / "orvalis.conf").string()) : conf;
    std::ofstream(target / "orvalis.conf") << conf_text;
    return target.string();
}

std::vector<Frame> render_range(unsigned long from_ms, unsigned long to_ms,
                                const Settings &settings)
{
    std::vector<Frame> frames;
    capture::FrameRate rate;
    // Checked before the run because the frame times below are computed from this rate.
    if (!capture::parse_frame_rate(settings.fps, rate)) {
        ADD_FAILURE() << "bad frame rate " << settings.fps;
        return frames;
    }
    std::string out = fresh_output_dir();
    std::vector<std::string> args = settings_args(settings);
    args.insert(args.end(),
                {"--from", std::to_string(from_ms), "--to", std::to_string(to_ms), "--out", out});
    RunResult run = run_capture(args, run_dir(settings));
    last_err = run.err;
    // Does not return: frames written before the tool failed are still read and handed back.
    if (run.status != 0)
        ADD_FAILURE() << "brakmoor-capture exited with " << run.status << "; stderr:\n" << run.err;

    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(out, ec))
        files.push_back(entry.path());
    // Directory order is unspecified. Sorting the names as text gives frame order as long as their
    // numbers have the same width.
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        Frame f;
        std::string name = file.filename().string();
        unsigned long long index = 0;
        if (std::sscanf(name.c_str(), "frame_%llu.png", &index) != 1)
            continue;
        f.index = index;
        // The time follows from the number in the file name and the frame rate; nothing in the
        // picture is consulted.
        f.time_ms = capture::frame_time_ms(rate, f.index);
        f.picture = read_png(file.string());
        // The frame is kept with an empty picture, so the number of frames still matches the
        // files.
        if (f.picture.empty())
            ADD_FAILURE() << "could not read " << file;
        frames.push_back(std::move(f));
    }
    fs::remove_all(out, ec);
    return frames;
}

Frame render_demo_time(unsigned long ms, const Settings &settings)
{
    capture::FrameRate rate;
    if (!capture::parse_frame_rate(settings.fps, rate)) {
        ADD_FAILURE() << "bad frame rate " << settings.fps;
        return Frame();
    }
    // Wide enough to hold one frame wherever `ms` falls between two.
    unsigned long step = static_cast<unsigned long>(std::ceil(1000.0 / rate.fps()));
    std::vector<Frame> frames = render_range(ms, ms + step, settings);
    if (frames.empty()) {
        ADD_FAILURE() << "no frame at " << ms << " ms";
        return Frame();
    }
    return std::move(frames.front());
}

Frame render_part_time(const std::string &part, unsigned long ms, const Settings &settings,
                       const std::string &prelude, unsigned long start_ms)
{
    std::string script = prelude;
    // Keeps the last prelude command and the start_part command on separate lines.
    if (!script.empty() && script.back() != '\n')
        script += '\n';
    // With start_ms 2000 and ms 500 the part starts at 2000, the frame is taken at 2500 and the
    // script ends at 62500.
    script += std::to_string(start_ms) + " start_part " + part + "\n";
    // The end of the script file ends the demo: keep it going well past the frame asked for.
    script += std::to_string(start_ms + ms + 60000) + " end.\n";
    Settings s = settings;
    // The folder is named after the part alone, so another call for the same part replaces the
    // earlier show.
    s.show = make_show("part_show_" + part, script);
    if (s.show.empty())
        return Frame();
    return render_demo_time(start_ms + ms, s);
}

Picture render_loading_screen(const Settings &settings)
{
    std::string file =
        (fs::current_path() / ("loading_" + std::to_string(getpid()) + ".png")).string();
    std::vector<std::string> args = settings_args(settings);
    args.insert(args.end(), {"--loading", file});
    RunResult run = run_capture(args, run_dir(settings));
    last_err = run.err;
    if (run.status != 0)
        ADD_FAILURE() << "brakmoor-capture exited with " << run.status << "; stderr:\n" << run.err;
    // If the tool wrote nothing, this gives an empty picture.
    Picture p = read_png(file);
    std::remove(file.c_str());
    return p;
}

const std::string &last_stderr()
{
    return last_err;
}

bool part_missing(const std::string &err, const std::string &part)
{
    // The closing bracket is part of the search, so a part whose name merely begins with the given
    // one does not match.
    return err.find("start_part(" + part + ") ERROR") != std::string::npos;
}

}  // namespace capture_test
