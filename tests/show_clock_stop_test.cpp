// The real show stopped (SIGSTOP) and continued (SIGCONT) while its music plays into SDL's disk
// device: the demo time, read off the script's echo of a command every 100 ms, against the sound
// the device was handed, read off the recording's length at the moment each echo arrives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dsys/music.h"
#include "dsys/musicdecoder.h"
#include "support/musicfixture.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The tests' module, its one pattern played ORDERS times: a note at 0 and every 480 ms after.
constexpr int ORDERS = 6;
std::vector<unsigned char> long_module()
{
    std::vector<unsigned char> m = music_test::make_module();
    const std::size_t song_length = 20 + 31 * 30;  // after the title and the sample headers
    m[song_length] = ORDERS;  // the order table already names pattern 0 throughout
    return m;
}

// A command every 100 ms whose echo names its own time: a fade of that many ms to no darkness,
// which changes no picture. No part runs, so a frame takes next to nothing.
std::string marker_script(unsigned end_ms)
{
    std::string s;
    for (unsigned t = 0; t < end_ms; t += 100)
        s += std::to_string(t) + " fade " + std::to_string(t) + " 0\n";
    s += std::to_string(end_ms) + " end.\n";
    return s;
}

// One echo as it arrived: the demo time it names, when, and the recording's length then.
struct Marker {
    unsigned demo_ms;
    Clock::time_point at;
    std::uintmax_t recorded_bytes;
    bool alone;  // the only line of its read: it was not waiting in the pipe
};

struct Stop {
    unsigned at_demo_ms;  // stopped when this marker arrives
    int for_ms;
    Clock::time_point continued;
};

std::uintmax_t size_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? std::uintmax_t(st.st_size) : 0;
}

}  // namespace

TEST(ShowClockStop, AfterAStopThePicturesFollowTheSoundTheDeviceGot)
{
    const char *show = std::getenv("ORVALIS_SHOW_DIR");
    if (!show || !fs::exists(fs::path(show) / "data" / "demoscript"))
        GTEST_SKIP() << "no generated show folder (ORVALIS_SHOW_DIR)";

    // A folder of the show's content with the test's music, configuration and script.
    const fs::path dir = fs::absolute("run_stop");
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const fs::directory_entry &e : fs::directory_iterator(fs::path(show) / "data")) {
        if (e.path().filename() != "demoscript")
            fs::create_symlink(e.path(), dir / "data" / e.path().filename());
    }
    ASSERT_TRUE(music_test::write_file((dir / "data" / "markers.mod").string(), long_module()));
    std::ofstream(dir / "orvalis.conf")
        << "fullscreen = false\nresolution = 640x480\nbpp = 32\nzbuffer = 24\nstencil = 8\n"
           "music = data/markers.mod\n";
    const unsigned END_MS = 11000;
    std::ofstream(dir / "data" / "demoscript") << marker_script(END_MS);
    const std::string recorded = (dir / "sound.raw").string();

    // A short stop first, so that what the long one leaves cannot pass for the short one's.
    std::vector<Stop> stops = {{2000, 1000, {}}, {6000, 5000, {}}};

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "23", 1);
        execl(ORVALIS_BUILD_DIR "/brakmoor", "brakmoor", static_cast<char *>(nullptr));
        _exit(121);
    }
    ASSERT_GT(pid, 0);
    close(pipe_fds[1]);

    std::vector<Marker> markers;
    std::string pending, all_err;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(180);
    std::size_t next_stop = 0;
    for (;;) {
        pollfd p = {pipe_fds[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) {
            if (Clock::now() > deadline)
                break;
            continue;
        }
        char buf[4096];
        ssize_t n = read(pipe_fds[0], buf, sizeof buf);
        if (n <= 0)
            break;  // the show has ended
        const Clock::time_point at = Clock::now();
        const std::uintmax_t bytes = size_of(recorded);
        pending.append(buf, std::size_t(n));
        all_err.append(buf, std::size_t(n));
        std::vector<unsigned> got;
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            unsigned t = 0;
            if (std::sscanf(pending.c_str(), "fade(%u, 0)", &t) == 1)
                got.push_back(t);
            pending.erase(0, eol + 1);
        }
        for (unsigned t : got)
            markers.push_back({t, at, bytes, got.size() == 1});
        if (next_stop < stops.size() && !got.empty() && got.back() >= stops[next_stop].at_demo_ms) {
            kill(pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(stops[next_stop].for_ms));
            stops[next_stop].continued = Clock::now();
            kill(pid, SIGCONT);
            ++next_stop;
        }
    }
    close(pipe_fds[0]);
    int status = 0;
    if (Clock::now() > deadline)
        kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << all_err;
    ASSERT_EQ(next_stop, stops.size()) << all_err;
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers.back().demo_ms, END_MS - 100) << "every marker was echoed";

    // What the device got: silence while it waited for play, then the piece from its start
    // without a gap or a repeat, whatever was stopped.
    std::ifstream in(recorded, std::ios::binary);
    std::vector<char> sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t buffer_bytes = dsys::MUSIC_BUFFER_FRAMES * 4;
    std::size_t lead = 0;
    while (lead + buffer_bytes <= sound.size() &&
           std::all_of(sound.begin() + std::ptrdiff_t(lead),
                       sound.begin() + std::ptrdiff_t(lead + buffer_bytes),
                       [](char c) { return c == 0; }))
        lead += buffer_bytes;
    const std::size_t frames = (sound.size() - lead) / 4;
    ASSERT_GT(frames, std::size_t(dsys::MUSIC_RATE * 8)) << "at least 8 s of sound";
    std::string why;
    std::vector<std::int16_t> offline =
        dsys::render_music((dir / "data" / "markers.mod").string(), 0, frames, why);
    ASSERT_EQ(offline.size(), frames * 2) << why;
    EXPECT_EQ(std::memcmp(sound.data() + lead, offline.data(), frames * 4), 0)
        << "the device did not get the piece as it is from its start";

    // From 1 s after each continue to the next stop: the demo time minus the sound handed by
    // the moment its echo arrived. A late arrival (a busy machine) only makes that smaller, so
    // the bound above holds for every marker; below, only for markers that did not wait in the
    // pipe behind another.
    for (std::size_t s = 0; s < stops.size(); ++s) {
        double most = -1e9, least = 1e9;
        int checked = 0;
        // For the log: the most the pictures were ahead in each second after the continue.
        std::vector<double> ahead_by_second;
        for (const Marker &m : markers) {
            const double after = ms_between(stops[s].continued, m.at);
            if (after < 0.0 || (s + 1 < stops.size() && m.demo_ms >= stops[s + 1].at_demo_ms))
                continue;
            if (m.recorded_bytes <= lead)
                continue;
            const double sound_ms =
                double(m.recorded_bytes - lead) / 4.0 * 1000.0 / dsys::MUSIC_RATE;
            const double ahead = double(m.demo_ms) - sound_ms;
            const std::size_t second = std::size_t(after / 1000.0);
            if (ahead_by_second.size() <= second)
                ahead_by_second.resize(second + 1, -1e9);
            ahead_by_second[second] = std::max(ahead_by_second[second], ahead);
            if (after < 1000.0)
                continue;
            most = std::max(most, ahead);
            if (m.alone)
                least = std::min(least, ahead);
            ++checked;
        }
        std::printf(
            "after the %d ms stop: demo time minus sound %.0f to %.0f ms over %d markers "
            "from 1 s on; the most in each second from the continue:",
            stops[s].for_ms, least, most, checked);
        for (double a : ahead_by_second)
            std::printf(" %.0f", a);
        std::printf("\n");
        EXPECT_GE(checked, 10) << stops[s].for_ms << " ms stop";
        EXPECT_LE(most, 100.0) << "pictures ahead of the sound after a " << stops[s].for_ms
                               << " ms stop";
        EXPECT_GE(least, -100.0) << "pictures behind the sound after a " << stops[s].for_ms
                                 << " ms stop";
    }
}
