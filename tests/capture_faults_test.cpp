// The capture tool where its outputs fail: names that cannot be written and requests it cannot
// meet are refused before the first frame, and a full disk is told with the file and the
// system's reason, leaving no file that looks finished and is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include "support/capture_helpers.h"

namespace fs = std::filesystem;
using namespace capture_test;

namespace {

int count_lines(const std::string &text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

bool have_ffmpeg()
{
    return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") ==
           0;
}

// Frames ffprobe decodes from a video's first stream; -1 when it cannot read the file.
long probe_frames(const std::string &file)
{
    std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames -of csv=p=0 '" +
        file + "' 2>&1";
    FILE *probe = popen(command.c_str(), "r");
    if (!probe)
        return -1;
    char line[256] = {0};
    std::string text = fgets(line, sizeof line, probe) ? line : "";
    int status = pclose(probe);
    if (status != 0 || text.empty() || text[0] < '0' || text[0] > '9')
        return -1;
    return std::stol(text);
}

std::uint32_t le32(const std::string &bytes, std::size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) |
           std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

// "" when `path` is a whole file of its kind (a PNG that decodes, a WAV as long as its header
// says, a video a player reads), else what is wrong with it.
std::string broken(const fs::path &path)
{
    const std::string ext = path.extension().string();
    if (ext == ".png")
        return read_png(path.string()).empty() ? "a PNG that does not decode" : "";
    if (ext == ".wav") {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 ||
            le32(bytes, 4) + 8 != bytes.size() || le32(bytes, 40) + 44 != bytes.size())
            return "a WAV shorter than its header says";
        return "";
    }
    if (ext == ".mp4" || ext == ".mkv")
        return probe_frames(path.string()) > 0 ? "" : "a video that does not play";
    return "a file of an unknown kind";
}

// A tmpfs of its own, mounted for one case and gone with it.
class SmallDisk {
public:
    SmallDisk(const std::string &dir, std::size_t bytes) : dir(fs::absolute(dir).string())
    {
        std::error_code ec;
        fs::create_directories(this->dir, ec);
        const std::string options = "size=" + std::to_string(bytes);
        mounted = mount("tmpfs", this->dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted)
            why_not = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted)
            umount2(dir.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Fills the disk with one file until about `left` bytes are free.
    void leave(std::size_t left)
    {
        struct statvfs st;
        if (statvfs(dir.c_str(), &st) != 0)
            return;
        std::size_t free_bytes = std::size_t(st.f_bavail) * st.f_frsize;
        if (free_bytes <= left)
            return;
        std::ofstream filler(dir + "/" + FILLER, std::ios::binary);
        const std::vector<char> zeros(free_bytes - left, 0);
        filler.write(zeros.data(), std::streamsize(zeros.size()));
    }

    static constexpr const char *FILLER = "filler";
    const std::string dir;
    bool mounted = false;
    std::string why_not;
};

}  // namespace

TEST(CaptureFaults, RequestsThatCannotBeMetAreRefusedBeforeTheFirstFrame)
{
    const std::string show = make_show("refused_show",
                                       "0 start_part part_start\n"
                                       "200000 end.\n");
    ASSERT_FALSE(show.empty());
    fs::create_directories(show + "/a_folder");
    std::ofstream(show + "/a_file") << "not a folder\n";
    fs::create_directories(show + "/frames/frame_000000.png");  // where the first frame goes
    // The demo's clock ends at its 4294967295th millisecond.
    const std::string late_show = make_show("late_end_show",
                                            "0 start_part part_start\n"
                                            "4294967295 end.\n");
    ASSERT_FALSE(late_show.empty());
    const bool ffmpeg = have_ffmpeg();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
        std::string not_made;  // a file the run must not leave ("" for none)
        bool needs_ffmpeg = false;
        const std::string *in = nullptr;  // the show folder, when not `show`
    };
    const std::string no_folder = "/nonexistent_capture_folder";
    const std::vector<Case> cases = {
        // Names that cannot be written.
        {{"--to", "500", "--sheet", no_folder + "/s.png"},
         1,
         "--sheet: cannot create " + no_folder + "/s.png: No such file or directory",
         ""},
        {{"--to", "500", "--audio", no_folder + "/a.wav"},
         1,
         "--audio: cannot create " + no_folder + "/a.wav: No such file or directory",
         ""},
        {{"--to", "500", "--loading", no_folder + "/l.png"},
         1,
         "--loading: cannot create " + no_folder + "/l.png: No such file or directory",
         ""},
        {{"--to", "500", "--sheet", "a_folder"}, 1, "--sheet: a_folder is a folder", ""},
        {{"--to", "500", "--out", "frames"}, 1, "--out: frames/frame_000000.png is a folder", ""},
        {{"--to", "500", "--out", "a_file/frames"},
         1,
         "could not make the folder a_file/frames: Not a directory",
         ""},
        {{"--to", "500", "--video", no_folder + "/v.mp4"},
         1,
         "--video: cannot create " + no_folder + "/v.mp4: No such file or directory",
         "",
         true},
        {{"--to", "500", "--video", "/dev/full"},
         1,
         "--video: /dev/full cannot take a video: it is not a regular file",
         "/dev/full.pictures",
         true},
        {{"--to", "500", "--video", "video"},
         1,
         "--video: video cannot take a video: its name has no extension",
         "video",
         true},
        // Rates whose second frame would wrap the 32-bit clock.
        {{"--fps", "1/4294967296", "--bench"}, 2, "frame rate '1/4294967296' is too slow", ""},
        {{"--fps", "1/4294968", "--bench"}, 2, "frame rate '1/4294968' is too slow", ""},
        {{"--fps", "0.0000001", "--bench"}, 2, "frame rate '0.0000001' is too slow", ""},
        // Contact sheets past their bound, with --to and up to the script's end.
        {{"--fps", "1000", "--to", "3000", "--every", "0.001", "--sheet", "big.png"},
         2,
         "--every 0.001 at --fps 1000 asks for 3001 thumbnails from 0 to 3000 ms, more than a "
         "contact sheet holds (1338)",
         "big.png"},
        {{"--fps", "10", "--size", "64x48", "--every", "0.1", "--sheet", "big.png"},
         2,
         "--every 0.1 at --fps 10 asks for 2000 thumbnails from 0 to 199900 ms",
         "big.png"},
        // A range for the sound alone that lies past the script's end.
        {{"--from", "4294967295", "--to", "4294967295", "--audio", "late.wav"},
         1,
         "no frame falls in the range: it lies past the script's end (200000 ms)",
         "late.wav"},
        // The last frame the clock can show lasts 4294967 s: far more sound than a WAV holds.
        {{"--fps", "1/4294967", "--audio", "slow.wav"},
         1,
         "slow.wav: too long for a WAV file",
         "slow.wav",
         false,
         &late_show},
    };
    for (const Case &c : cases) {
        std::string shown;
        for (const std::string &a : c.args)
            shown += " " + a;
        SCOPED_TRACE(shown);
        if (c.needs_ffmpeg && !ffmpeg) {
            std::printf("skipped (ffmpeg is not installed):%s\n", shown.c_str());
            continue;
        }
        const std::string dir = c.in ? *c.in : show;
        RunResult r = run_capture(c.args, dir, {}, 60);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("brakmoor-capture: " + c.said), std::string::npos) << r.err;
        // One line, and no part was started: no frame was drawn.
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_EQ(r.out, "");
        if (!c.not_made.empty()) {
            EXPECT_FALSE(fs::exists(fs::path(dir) / c.not_made)) << c.not_made;
        }
    }
    // Nothing was left where the names were tried.
    EXPECT_TRUE(fs::is_empty(show + "/frames/frame_000000.png"));
}

TEST(CaptureFaults, NoFrameRunsPastTheClocksLastMillisecond)
{
    const std::string show = make_show("clock_end_show",
                                       "0 start_part part_start\n"
                                       "4294967295 end.\n");
    ASSERT_FALSE(show.empty());
    // At the slowest rate, frame 1 is at 4294967000 ms and frame 2 would read 4294966704.
    RunResult all =
        run_capture({"--fps", "1/4294967", "--size", "64x48", "--bench", "--json"}, show, {}, 60);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("\"all\": {\"name\": \"all frames\", \"frames\": 2,"), std::string::npos)
        << all.out;
    // A range that starts past it holds no frame.
    RunResult late = run_capture(
        {"--fps", "1/4294967", "--size", "64x48", "--from", "4294967001", "--bench"}, show, {}, 60);
    EXPECT_EQ(late.status, 1) << late.err;
    EXPECT_NE(late.err.find("no frame fell in the range: the demo ends before --from"),
              std::string::npos)
        << late.err;
}

TEST(CaptureFaults, AFullDiskIsToldWithItsReasonAndLeavesNoBrokenFile)
{
    {
        SmallDisk probe("disk_probe", 1 << 20);
        if (!probe.mounted)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << probe.why_not
                         << "): the full-disk cases are skipped";
    }
    const std::string show = make_show("full_disk_show",
                                       "0 start_part part_start\n"
                                       "90000 end.\n");
    ASSERT_FALSE(show.empty());
    const bool ffmpeg = have_ffmpeg();
    const std::string disk = fs::absolute("small_disk").string();
    struct Case {
        const char *what;
        std::vector<std::string> args;  // "DISK" stands for the disk's folder
        std::size_t left;  // bytes free when the capture starts; 0: the whole 2 MB
        std::string said;  // after "could not write DISK/"
        std::vector<std::string> gone;  // files that must not be there afterwards
        std::string kept = "";  // a file that must be there (whole); "" for none
        bool needs_ffmpeg = false;
    };
    const std::vector<Case> cases = {
        {"frames", {"--fps", "10", "--to", "3000", "--out", "DISK/frames"}, 0, "frames/frame_", {}},
        {"sheet",
         {"--fps", "10", "--size", "320x240", "--to", "2000", "--every", "1", "--sheet",
          "DISK/s.png"},
         8 << 10,
         "s.png",
         {"s.png"}},
        {"loading screen", {"--loading", "DISK/l.png"}, 8 << 10, "l.png", {"l.png"}},
        {"sound", {"--to", "1000", "--audio", "DISK/a.wav"}, 64 << 10, "a.wav", {"a.wav"}},
        // The encoder runs out of room: no video at all, rather than one no player opens.
        {"video",
         {"--fps", "30", "--size", "320x240", "--to", "60000", "--video", "DISK/v.mp4"},
         0,
         "v.mp4",
         {"v.mp4", "v.mp4.pictures.mp4", "v.mp4.sound.wav"},
         "",
         true},
        // The pictures fit, their sound does not: the video keeps its pictures, and says so.
        {"video's sound",
         {"--fps", "10", "--size", "160x120", "--to", "15000", "--video", "DISK/v.mkv"},
         0,
         "v.mkv.sound.wav: No space left on device; " + disk +
             "/v.mkv has the pictures without "
             "the sound",
         {"v.mkv.pictures.mkv", "v.mkv.sound.wav"},
         "v.mkv",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_ffmpeg && !ffmpeg) {
            std::printf("skipped (ffmpeg is not installed): %s\n", c.what);
            continue;
        }
        SmallDisk small(disk, 2 << 20);
        ASSERT_TRUE(small.mounted) << small.why_not;
        if (c.left)
            small.leave(c.left);
        std::vector<std::string> args = c.args;
        for (std::string &a : args) {
            if (a.rfind("DISK", 0) == 0)
                a = disk + a.substr(4);
        }
        RunResult r = run_capture(args, show, {}, 120);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("brakmoor-capture: could not write " + disk + "/" + c.said),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(": No space left on device"), std::string::npos) << r.err;
        for (const std::string &name : c.gone)
            EXPECT_FALSE(fs::exists(disk + "/" + name)) << name;
        if (!c.kept.empty()) {
            EXPECT_TRUE(fs::exists(disk + "/" + c.kept)) << c.kept;
        }
        // What is left is whole.
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(disk)) {
            if (!e.is_regular_file() || e.path().filename() == SmallDisk::FILLER)
                continue;
            EXPECT_EQ(broken(e.path()), "") << e.path();
        }
    }
}
