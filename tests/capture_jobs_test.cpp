// The capture tool in pieces: --jobs N on this machine and scripts/capture-farm.sh through GNU
// parallel write what one run writes (every frame file, every frame of the video and its sound,
// the contact sheet, the --bench rows), and a piece that fails fails the whole capture with its
// message, leaving no output behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/capture_helpers.h"
#include "support/runcommand.h"

namespace fs = std::filesystem;
using namespace capture_test;

namespace {

bool have(const char *program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every decoded frame of every stream (pictures and sound), with its times and hash.
std::string framemd5(const std::string &video)
{
    int status = 0;
    std::string out = run_command("ffmpeg -v error -i '" + video + "' -f framemd5 - 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// The names of the files in `dir`, in order.
std::vector<std::string> files_in(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whatever a split capture leaves beside its outputs while it runs.
bool has_pieces(const std::string &dir)
{
    for (const std::string &name : files_in(dir)) {
        if (name.rfind(".brakmoor-pieces-", 0) == 0 || name.rfind(".farm-pieces-", 0) == 0)
            return true;
    }
    return false;
}

// The logs of the pieces that drew beside the one holding orvalis.log.
int piece_logs(const std::string &dir)
{
    static const std::regex piece_log("orvalis\\.[0-9]+\\.log");
    const std::vector<std::string> names = files_in(dir);
    return int(std::count_if(names.begin(), names.end(), [](const std::string &name) {
        return std::regex_match(name, piece_log);
    }));
}

// Frames 7 to 43 at 10 fps (two parts, one of them from 2 s on): four one-second groups of
// pictures for three pieces, which start off the range's first millisecond.
const char *TWO_PARTS =
    "0 start_part part_start\n"
    "2000 start_part part_tunnel\n"
    "9000 end.\n";
const std::vector<std::string> RANGE = {"--fps",  "10",  "--size", "160x120",
                                        "--from", "700", "--to",   "4300"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string> &more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A --bench table's rows, each with its part, frame count and GL calls: the times differ from
// run to run.
std::string bench_rows(const std::string &table)
{
    std::string kept;
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);
    EXPECT_TRUE(std::regex_match(line, std::regex("load time: [0-9.]+ ms .*"))) << line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.size() < 8)
            continue;
        for (std::size_t i = 0; i + 7 < w.size(); ++i)
            kept += w[i] + " ";  // the name ("all frames": two words)
        kept += w[w.size() - 7] + " " + w[w.size() - 2] + "\n";
    }
    return kept;
}

}  // namespace

TEST(CaptureJobs, PiecesJoinIntoWhatOneRunWrites)
{
    if (!have("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string show = make_show("jobs_show", TWO_PARTS);
    ASSERT_FALSE(show.empty());
    auto outputs = [&](const std::string &name) {
        return std::vector<std::string>{
            "--out",   show + "/" + name,          "--video", show + "/" + name + ".mp4",
            "--sheet", show + "/" + name + ".png", "--every", "0.3"};
    };
    RunResult one = run_capture(with(RANGE, outputs("one")), show);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::vector<std::string> frames = files_in(show + "/one");
    ASSERT_EQ(frames.size(), 37u);
    ASSERT_EQ(frames.front(), "frame_000007.png");
    const std::string video = framemd5(show + "/one.mp4");
    ASSERT_NE(video.find("\n1,"), std::string::npos) << "the video has no sound:\n" << video;

    struct Way {
        const char *name;
        std::function<int(const std::vector<std::string> &, std::string &)> run;
    };
    const std::string farm = std::string(ORVALIS_SOURCE_DIR) + "/scripts/capture-farm.sh";
    auto run_farm = [&](const std::string &farm_args, const std::vector<std::string> &out,
                        std::string &err, const std::string &env = "") {
        if (!have("parallel"))
            return -100;
        std::string command = "cd '" + show + "' && " + env + " BRAKMOOR_CAPTURE='" +
                              capture_program() + "' XRUN='" + ORVALIS_SOURCE_DIR +
                              "/scripts/xrun' '" + farm + "' " + farm_args + " --";
        for (const std::string &a : with(RANGE, out))
            command += " '" + a + "'";
        int status = 0;
        err = run_command(command + " 2>&1", &status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::vector<Way> ways = {
        // No display: every piece starts an X server of its own.
        {"jobs",
         [&](const std::vector<std::string> &out, std::string &err) {
             RunResult r = run_capture(with(with({"--jobs", "3"}, RANGE), out), show, {"DISPLAY="});
             err = r.err;
             return r.status;
         }},
        // More pieces than processes: each process takes the next piece as it finishes one,
        // on the X server it started with.
        {"queue",
         [&](const std::vector<std::string> &out, std::string &err) {
             RunResult r = run_capture(with(with({"--jobs", "2", "--split", "4"}, RANGE), out),
                                       show, {"DISPLAY="});
             err = r.err;
             return r.status;
         }},
        // Through GNU parallel on this machine, joined by the tool.
        {"farm", [&](const std::vector<std::string> &out,
                     std::string &err) { return run_farm("--pieces 3 -j 3", out, err); }},
        // On "another machine": a show folder of its own, reached by GNU parallel's remote
        // path (the command through ssh, the pieces back by rsync), the ssh being a stand-in
        // that runs the command here.
        {"farm_other_machine",
         [&](const std::vector<std::string> &out, std::string &err) {
             if (!have("rsync"))
                 return -100;
             const std::string other = make_show("jobs_other_machine", TWO_PARTS);
             const std::string ssh = fs::absolute("stand_in_ssh").string();
             std::ofstream(ssh) << "#!/bin/bash\n"
                                   "while [ $# -gt 0 ]; do case \"$1\" in\n"
                                   "  -l|-p|-o|-i|-S|-F|-c|-m|-b|-e|-E) shift 2 ;;\n"
                                   "  -*) shift ;;\n"
                                   "  *) break ;;\n"
                                   "esac; done\n"
                                   "shift\n"
                                   "[ \"${1:-}\" = -- ] && shift\n"
                                   "exec bash -c \"$*\"\n";
             fs::permissions(ssh, fs::perms::owner_all);
             // SHELL unset, as on a bare CI runner: GNU parallel's remote jobs then ran
             // nothing and reported success, unless the farm names their shell.
             const int status =
                 run_farm("--pieces 3 -S '3/" + ssh + " other' --remote-dir '" + other + "'", out,
                          err, "env -u SHELL");
             EXPECT_FALSE(has_pieces(other)) << "pieces left on the other machine";
             EXPECT_EQ(piece_logs(other), 0) << "the pieces' logs are left on the other machine";
             return status;
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        std::string err;
        const int status = way.run(outputs(way.name), err);
        if (status == -100) {
            ADD_FAILURE()
                << "GNU parallel or rsync is not installed (scripts/deps.sh installs them)";
            continue;
        }
        ASSERT_EQ(status, 0) << err;
        const std::string dir = show + "/" + way.name;
        EXPECT_EQ(files_in(dir), frames);
        for (const std::string &f : frames)
            EXPECT_EQ(read_bytes(dir + "/" + f), read_bytes(show + "/one/" + f)) << f;
        EXPECT_EQ(framemd5(dir + ".mp4"), video);
        EXPECT_EQ(read_bytes(dir + ".png"), read_bytes(show + "/one.png"));
        EXPECT_FALSE(has_pieces(show)) << "pieces left in " << show;
        EXPECT_EQ(piece_logs(show), 0) << "the pieces' logs are left in " << show;
        EXPECT_FALSE(has_pieces(dir)) << "pieces left in " << dir;
    }
}

TEST(CaptureJobs, BenchRowsOfThePiecesAreThoseOfOneRun)
{
    const std::string show = make_show("jobs_bench_show", TWO_PARTS);
    ASSERT_FALSE(show.empty());
    const auto rows = bench_rows;
    RunResult one = run_capture(with(RANGE, {"--bench"}), show);
    ASSERT_EQ(one.status, 0) << one.err;
    RunResult three = run_capture(with(with({"--jobs", "3"}, RANGE), {"--bench"}), show);
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_NE(rows(one.out).find("part_tunnel 24 "), std::string::npos) << one.out;
    EXPECT_EQ(rows(three.out), rows(one.out)) << three.out;
}

TEST(CaptureJobs, PiecesForFewerProcessesShortenTowardsTheEndAndJoinAsOneRun)
{
    const std::string show = make_show("jobs_split_show",
                                       "0 start_part part_start\n"
                                       "2000 start_part part_tunnel\n"
                                       "20000 end.\n");
    ASSERT_FALSE(show.empty());
    // Frames 0 to 119, --bench alone: pieces of whole frames.
    const std::vector<std::string> range = {
        "--fps",  "10", "--size",  "160x120", "--to",     "11900",         "--bench",
        "--jobs", "2",  "--split", "6",       "--pieces", show + "/pieces"};
    RunResult one =
        run_capture({"--fps", "10", "--size", "160x120", "--to", "11900", "--bench"}, show);
    ASSERT_EQ(one.status, 0) << one.err;
    // Drawn one by one, as a job runner draws them; each piece's manifest names its frames.
    std::vector<unsigned long long> firsts, counts;
    for (int i = 1; i <= 6; ++i) {
        RunResult r = run_capture(with(range, {"--piece", std::to_string(i)}), show);
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream manifest(
            read_bytes(show + "/pieces/piece_00" + std::to_string(i) + "/piece.txt"));
        std::string head, word;
        unsigned long long first = 0, count = 0;
        std::getline(manifest, head);
        ASSERT_TRUE(manifest >> word >> first >> count) << i;
        firsts.push_back(first);
        counts.push_back(count);
    }
    unsigned long long next = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(firsts[i], next) << "piece " << i + 1;
        EXPECT_GT(counts[i], 0u) << "piece " << i + 1;
        if (i > 0) {
            EXPECT_LE(counts[i], counts[i - 1]) << "piece " << i + 1;
        }
        next = firsts[i] + counts[i];
    }
    EXPECT_EQ(next, 120u);
    EXPECT_LE(2 * counts.back(), counts.front());
    RunResult joined = run_capture(with(range, {"--join"}), show);
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(bench_rows(joined.out), bench_rows(one.out)) << joined.out;
}

TEST(CaptureJobs, AFailingPieceFailsTheCaptureWithItsMessageAndLeavesNoOutput)
{
    if (!have("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // What happens once piece 2 has drawn a frame: its process is killed, or the capture is
    // asked to stop.
    enum class Then { NOTHING, KILL_PIECE, STOP_CAPTURE };
    struct Case {
        const char *name;
        bool remove_conf;  // every piece fails to start, as one run would
        Then then;
        int status;
        std::string message;  // the capture's last line ("": one run's own last line)
    };
    const Case cases[] = {
        {"no_conf", true, Then::NOTHING, 255, ""},
        {"killed", false, Then::KILL_PIECE, 1,
         "brakmoor-capture: the piece was ended by signal 9\n"},
        {"stopped", false, Then::STOP_CAPTURE, 128 + SIGTERM,
         "brakmoor-capture: interrupted: the pieces are dropped, no output is written\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string show =
            make_show(std::string("jobs_fail_") + c.name, "0 start_part part_start\n60000 end.\n");
        ASSERT_FALSE(show.empty());
        std::string expected = c.message;
        if (c.remove_conf) {
            fs::remove(show + "/orvalis.conf");
            RunResult one = run_capture(with(RANGE, {"--out", show + "/one"}), show);
            ASSERT_EQ(one.status, c.status) << one.err;
            expected = one.err.substr(one.err.rfind('\n', one.err.size() - 2) + 1);
        }
        const std::vector<std::string> args = {
            "--jobs", "3",     "--fps",          "10",      "--size",          "160x120", "--to",
            "40000",  "--out", show + "/frames", "--video", show + "/show.mp4"};
        // Piece 2's process, found by its command line once its first frame is there.
        auto piece_2 = [&]() -> int {
            for (const std::string &name : files_in(show + "/frames")) {
                if (name.rfind(".brakmoor-pieces-", 0) != 0 ||
                    files_in(show + "/frames/" + name + "/piece_002/frames").empty())
                    continue;
                for (const std::string &pid : files_in("/proc")) {
                    std::string cmd = read_bytes("/proc/" + pid + "/cmdline");
                    if (cmd.find(std::string("--piece") + '\0' + "2" + '\0') != std::string::npos &&
                        cmd.find(show) != std::string::npos)
                        return std::stoi(pid);
                }
            }
            return 0;
        };
        Interrupt then;
        then.signal = c.then == Then::STOP_CAPTURE ? SIGTERM : 0;
        then.when = [&](const std::string &) {
            if (c.then == Then::NOTHING)
                return false;
            const int pid = piece_2();
            return pid > 0 && (c.then != Then::KILL_PIECE || kill(pid, SIGKILL) == 0);
        };
        RunResult r = run_capture_interrupted(args, show, then);
        EXPECT_EQ(r.status, c.status) << r.err;
        ASSERT_GE(r.err.size(), expected.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - expected.size()), expected) << r.err;
        if (c.then != Then::STOP_CAPTURE) {
            EXPECT_NE(r.err.find("brakmoor-capture: piece "), std::string::npos) << r.err;
        }
        EXPECT_TRUE(files_in(show + "/frames").empty()) << "left in frames/";
        EXPECT_FALSE(fs::exists(show + "/show.mp4"));
        EXPECT_FALSE(has_pieces(show));
        // Only the failing piece's own log may stay, to tell more.
        EXPECT_LE(piece_logs(show), 1);
    }
}
