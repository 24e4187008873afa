// A capture in pieces: the plan, a piece's own run, the processes that draw them side by side
// and the join.
#include "jobs.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>
#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#endif

#include "audio.h"
#include "framestep.h"
#include "orvalis/config.h"
#include "orvalis/log.h"
#include "orvalis/printable.h"
#include "outfile.h"
#include "showcontent.h"
#include "video.h"

namespace fs = std::filesystem;

namespace capture {

namespace {

const char MANIFEST[] = "piece.txt";
const char THUMBS[] = "thumbs.rgb";
const char MANIFEST_HEAD[] = "brakmoor-capture piece";

std::string frames_text(const Piece &p)
{
    return std::to_string(p.first) + " to " + std::to_string(p.first + p.count - 1);
}

std::string read_text(const std::string &path, bool &ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Moves `from` to `to`, copying where they lie on different file systems. "" or why not.
std::string move_file(const std::string &from, const std::string &to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return "";
    if (ec != std::errc::cross_device_link)
        return "could not write " + to + ": " + ec.message();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        remove_unfinished(to);
        return "could not write " + to + ": " + ec.message();
    }
    fs::remove(from, ec);
    return "";
}

#ifndef _WIN32
// An X server of a piece's own, for a machine without a display.
struct XServer {
    pid_t pid = -1;
    std::string display;
};

// Starts Xvfb on a free display number of its choosing, its messages into `log`; "" or why not.
std::string start_xvfb(const std::string &xvfb, const std::string &log, int width, int height,
                       XServer &server)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::string("could not make a pipe: ") + std::strerror(errno);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        close(fds[0]);
        close(fds[1]);
        return std::string("could not start Xvfb: ") + std::strerror(e);
    }
    if (pid == 0) {
        // A session of its own: a Ctrl-C at the terminal reaches the pieces, not the server they
        // still need to finish.
        setsid();
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        if (fds[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(fds[1], 3);
        // -noreset: SDL 1.2 opens the display twice at start-up, and a server that resets when
        // its last client leaves hangs up the second connection now and then.
        execl(xvfb.c_str(), "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-noreset",
              "-nolisten", "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    server.pid = pid;
    std::string number;
    char c;
    for (;;) {
        struct pollfd p = {fds[0], POLLIN, 0};
        int ready = poll(&p, 1, 20000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        bool ok = false;
        std::string said = read_text(log, ok);
        return "Xvfb did not start" + (said.empty() ? std::string() : ": " + said);
    }
    server.display = ":" + number;
    return "";
}

void stop_xvfb(XServer &server)
{
    if (server.pid <= 0)
        return;
    kill(server.pid, SIGTERM);
    int status = 0;
    while (waitpid(server.pid, &status, 0) < 0 && errno == EINTR) {
    }
    server.pid = -1;
}

// The video's sound, rendered and encoded by a process of its own while the pieces draw, for
// the join to copy in: the encoder's seconds are no longer spent after the last piece.
class Sound {
public:
    Sound() = default;
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;
    ~Sound() { cancel(); }

    void start(const std::string &ffmpeg, const std::string &music, const SoundRange &range,
               const std::string &file, const std::string &video_file)
    {
        file_ = file;
        pid_ = fork();
        if (pid_ == 0) {
            // A group of its own with its encoder, so that cancel() ends both; the stop signals
            // are the parent's to take.
            setpgid(0, 0);
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            // Quiet: a sound that cannot be made here is made by the join, which says why.
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            _exit(encode_sound(ffmpeg, music, range, file, video_file).empty() ? 0 : 1);
        }
        if (pid_ > 0)
            setpgid(pid_, pid_);
    }

    // The encoded sound's file once it is made; "" when it could not be.
    std::string finish()
    {
        if (pid_ <= 0)
            return "";
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        std::error_code ec;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::is_regular_file(file_, ec)
                   ? file_
                   : "";
    }

    void cancel()
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string file_;
};

// How many of its frames a piece has drawn, from the last progress line in its log ("frame K
// of ...", K counted from the demo's first frame).
std::uint64_t frames_done(const std::string &log_path, const Piece &piece)
{
    bool ok = false;
    const std::string log = read_text(log_path, ok);
    const char mark[] = "brakmoor-capture: frame ";
    std::string::size_type at = log.rfind(mark);
    if (at == std::string::npos)
        return 0;
    unsigned long long k = std::strtoull(log.c_str() + at + sizeof mark - 1, nullptr, 10);
    return k > piece.first ? std::min<std::uint64_t>(k - piece.first, piece.count) : 0;
}

// A piece's messages without its progress lines: what it said about its failure.
std::string messages_of(const std::string &log)
{
    std::string kept;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("brakmoor-capture: frame ", 0) == 0)
            continue;
        kept += line + "\n";
    }
    return kept;
}
#endif

#ifndef _WIN32
// The folder the pieces of a capture go into when --pieces names none: beside its outputs, so
// that frames move into place without a copy.
std::string work_base(const Options &o)
{
    if (!o.out_dir.empty())
        return o.out_dir;
    for (const std::string *file : {&o.video_file, &o.sheet_file, &o.audio_file}) {
        if (!file->empty()) {
            fs::path parent = fs::path(*file).parent_path();
            return parent.empty() ? "." : parent.string();
        }
    }
    const char *tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}
#endif

}  // namespace

std::vector<Piece> plan_pieces(std::uint64_t first, std::uint64_t frames, int count,
                               std::uint64_t unit, int processes)
{
    count = std::max(count, 1);
    processes = std::max(processes, 1);
    unit = std::max<std::uint64_t>(unit, 1);
    const std::uint64_t units = (frames + unit - 1) / unit;
    const std::uint64_t n = std::uint64_t(count);
    // Groups a piece, each at least one while there are groups enough.
    std::vector<std::uint64_t> size(n, 0);
    if (processes >= count || units <= n) {
        for (std::uint64_t i = 0; i < n; ++i)
            size[i] = units * (i + 1) / n - units * i / n;
    } else {
        // Shares falling in a straight line from the first piece to the last.
        const double last = std::max(0.25, double(processes) / double(count));
        std::vector<double> share(n);
        double sum = 0.0;
        for (std::uint64_t i = 0; i < n; ++i) {
            share[i] = 1.0 - (1.0 - last) * double(i) / double(n - 1);
            sum += share[i];
        }
        std::uint64_t given = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            size[i] = std::max<std::uint64_t>(
                1, std::uint64_t(std::floor(double(units) * share[i] / sum)));
            given += size[i];
        }
        // What the rounding left over goes to the first (longest) pieces, what it gave too
        // much comes off them.
        for (std::uint64_t i = 0; given < units; i = (i + 1) % n, ++given)
            ++size[i];
        for (std::uint64_t i = 0; given > units; i = (i + 1) % n) {
            if (size[i] > 1) {
                --size[i];
                --given;
            }
        }
    }
    std::vector<Piece> pieces;
    std::uint64_t at = 0;  // groups before the piece
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t f0 = std::min(frames, at * unit);
        at += size[i];
        const std::uint64_t f1 = std::min(frames, at * unit);
        pieces.push_back(Piece{first + f0, f1 - f0});
    }
    return pieces;
}

int piece_count(const Options &o, std::uint64_t frames, std::uint64_t unit)
{
    if (o.split > 0)
        return o.split;
    if (o.piece > 0 || o.join || o.jobs <= 1)
        return std::max(o.jobs, 1);
    // About four a process: the costly frames, wherever they lie, end up spread over all of
    // them, and the last piece to finish is short. None under 2 s, so that a piece's start-up
    // (about 0.3 s) stays small beside its drawing.
    const std::uint64_t shortest =
        std::max<std::uint64_t>(unit, std::uint64_t(std::ceil(2.0 * o.rate.fps() - 1e-9)));
    const std::uint64_t most = std::min<std::uint64_t>(4 * std::uint64_t(o.jobs), 256);
    return int(std::max<std::uint64_t>(std::uint64_t(o.jobs), std::min(most, frames / shortest)));
}

std::vector<Piece> plan_capture(const Options &o, double script_end_ms)
{
    const std::uint64_t frames =
        frames_in_range(o.rate, o.from_ms, o.has_to, o.to_ms, script_end_ms);
    if (frames == 0)
        return {};
    const std::uint64_t first = first_frame_at_or_after(o.rate, double(o.from_ms));
    // A video is cut only where a group of pictures starts, counted from the range's first
    // frame as the one-run video counts them.
    const std::uint64_t unit = o.video_file.empty() ? 1 : gop_frames(o.rate);
    // Pieces for processes that take them one after another: as many processes as --jobs
    // says, unless --jobs counts the pieces themselves (drawn or joined elsewhere).
    const int count = piece_count(o, frames, unit);
    const bool jobs_count_pieces = o.split == 0 && (o.piece > 0 || o.join);
    return plan_pieces(first, frames, count, unit, jobs_count_pieces ? count : o.jobs);
}

bool piece_bounds(const FrameRate &rate, const Piece &piece, unsigned long &from_ms,
                  unsigned long &to_ms)
{
    if (piece.count == 0)
        return false;
    const double from = std::floor(frame_time_ms(rate, piece.first) + TIME_SLACK_MS);
    const double to = std::ceil(frame_time_ms(rate, piece.first + piece.count - 1) - TIME_SLACK_MS);
    if (from < 0.0 || to > LAST_TICK_MS)
        return false;
    from_ms = static_cast<unsigned long>(from);
    to_ms = static_cast<unsigned long>(to);
    // Settled on the capture's own counting: the bounds hold these frames and no others.
    return first_frame_at_or_after(rate, double(from_ms)) == piece.first &&
           frames_in_range(rate, from_ms, true, to_ms, -1.0) == piece.count;
}

double next_thumb_at(const FrameRate &rate, unsigned long from_ms, double every_ms,
                     std::uint64_t first, std::uint64_t at)
{
    // The run's own steps, taken only at the frames where a thumbnail falls due.
    double next = std::ceil(double(from_ms) / every_ms - 1e-9) * every_ms;
    std::uint64_t k = first;
    for (;;) {
        const std::uint64_t due = std::max(k, first_frame_at_or_after(rate, next));
        if (due >= at)
            return next;
        const double t = frame_time_ms(rate, due);
        while (next <= t + TIME_SLACK_MS)
            next += every_ms;
        k = due + 1;
    }
}

std::string piece_folder(const std::string &dir, int piece)
{
    char name[32];
    std::snprintf(name, sizeof name, "piece_%03d", piece);
    return (fs::path(dir) / name).string();
}

std::string enter_piece(Options &o, double script_end_ms, PieceRun &run)
{
    if (!o.runs_frames())
        return "--piece draws frames: give --out, --video, --sheet or --bench";
    const std::vector<Piece> pieces = plan_capture(o, script_end_ms);
    run.folder = piece_folder(o.pieces_dir, o.piece);
    std::error_code ec;
    fs::remove_all(run.folder, ec);
    fs::create_directories(run.folder, ec);
    if (ec || !fs::is_directory(run.folder))
        return "could not make the folder " + run.folder + ": " +
               (ec ? ec.message() : std::string("it is not a folder"));
    if (pieces.empty() || pieces[std::size_t(o.piece - 1)].count == 0) {
        run.piece = Piece{};
        return "";
    }
    run.piece = pieces[std::size_t(o.piece - 1)];
    const std::uint64_t first = first_frame_at_or_after(o.rate, double(o.from_ms));
    run.next_thumb_ms =
        next_thumb_at(o.rate, o.from_ms, o.every_s * 1000.0, first, run.piece.first);
    if (!piece_bounds(o.rate, run.piece, o.from_ms, o.to_ms))
        return "piece " + std::to_string(o.piece) + "'s frames " + frames_text(run.piece) +
               " cannot be told apart at whole milliseconds";
    o.has_to = true;
    const std::string dir = run.folder + "/";
    if (!o.out_dir.empty())
        o.out_dir = dir + "frames";
    if (!o.video_file.empty())
        o.video_file = dir + "video" + fs::path(o.video_file).extension().string();
    if (!o.sheet_file.empty())
        o.sheet_file = dir + "sheet.png";  // tried, never written: the join makes the sheet
    o.audio_file.clear();  // the join renders the sound once for the whole range
    o.loading_file = o.piece == 1 && !o.loading_file.empty() ? dir + "loading.png" : "";
    return "";
}

std::string finish_piece(const PieceRun &run, const Outputs &cap, const BenchReport &report)
{
    std::string text = std::string(MANIFEST_HEAD) + "\n";
    text += "frames " + std::to_string(run.piece.first) + " " +
            std::to_string(run.piece.count ? cap.frames_written : 0) + "\n";
    text += "thumbs " + std::to_string(cap.sheet.count()) + "\n";
    char line[64];
    for (std::size_t i = 0; i < cap.sheet.count(); ++i) {
        std::snprintf(line, sizeof line, "%.17g\n", cap.sheet.thumbnail_ms(i));
        text += line;
    }
    text += "bench\n" + report.raw();
    if (cap.sheet.count() > 0) {
        const std::string thumbs = run.folder + "/" + THUMBS;
        std::ofstream out(thumbs, std::ios::binary);
        for (std::size_t i = 0; i < cap.sheet.count(); ++i) {
            const RgbPicture &p = cap.sheet.thumbnail(i);
            out.write(reinterpret_cast<const char *>(p.rgb.data()), std::streamsize(p.rgb.size()));
        }
        out.close();
        if (!out)
            return "could not write " + thumbs + ": " + std::strerror(errno);
    }
    // Written whole under another name first: a piece is done only once its manifest is there.
    const std::string manifest = run.folder + "/" + MANIFEST;
    {
        std::ofstream out(manifest + ".part", std::ios::binary);
        out << text;
        out.close();
        if (!out)
            return "could not write " + manifest + ": " + std::strerror(errno);
    }
    std::error_code ec;
    fs::rename(manifest + ".part", manifest, ec);
    return ec ? "could not write " + manifest + ": " + ec.message() : "";
}

void drop_piece_logs()
{
    const std::string &engine = engine_log_path();
    if (engine.rfind("orvalis.", 0) != 0 || engine == "orvalis.log")
        return;
    const std::string pid = engine.substr(8, engine.size() - 8 - 4);
    std::remove(engine.c_str());
    std::remove(("gl_ext." + pid + ".log").c_str());
}

std::string join_pieces(Outputs &cap, const std::vector<Piece> &pieces, const std::string &ffmpeg,
                        const std::string &sound)
{
    const Options &o = cap.options;
    std::vector<std::string> made;  // outputs written so far: removed when the join fails
    auto failed = [&made](const std::string &why) {
        std::error_code ec;
        for (const std::string &file : made)
            fs::remove(file, ec);
        return why;
    };

    BenchReport report;
    std::uint64_t frames = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece &p = pieces[i];
        if (p.count == 0)
            continue;
        const int number = int(i) + 1;
        const std::string folder = piece_folder(o.pieces_dir, number);
        const std::string name = "piece " + std::to_string(number) + " of " +
                                 std::to_string(pieces.size()) + " (frames " + frames_text(p) + ")";
        bool ok = false;
        const std::string text = read_text(folder + "/" + MANIFEST, ok);
        std::istringstream in(text);
        std::string head, word;
        std::getline(in, head);
        unsigned long long first = 0, count = 0, thumbs = 0;
        if (!ok || head != MANIFEST_HEAD)
            return failed(name + " is missing or unfinished in " + o.pieces_dir);
        if (!(in >> word >> first >> count) || word != "frames" || first != p.first ||
            count != p.count)
            return failed(name + " in " + o.pieces_dir + " holds other frames (" +
                          std::to_string(first) + ", " + std::to_string(count) +
                          " of them): it was drawn for another capture");
        if (!(in >> word >> thumbs) || word != "thumbs")
            return failed(name + " in " + o.pieces_dir + " is damaged");
        std::vector<double> times(thumbs);
        for (double &t : times)
            in >> t;
        std::getline(in, word);
        std::getline(in, word);
        if (!in || word != "bench")
            return failed(name + " in " + o.pieces_dir + " is damaged");
        const std::string raw = text.substr(std::size_t(in.tellg()));
        if (o.bench && !report.append_raw(raw))
            return failed(name + " in " + o.pieces_dir + " has a damaged frame-time report");
        if (!o.sheet_file.empty() && thumbs > 0) {
            std::ifstream boxes(folder + "/" + THUMBS, std::ios::binary);
            for (double t : times) {
                RgbPicture box;
                box.resize(ContactSheet::THUMB_WIDTH, ContactSheet::THUMB_HEIGHT);
                if (!boxes.read(reinterpret_cast<char *>(box.rgb.data()),
                                std::streamsize(box.rgb.size())))
                    return failed(name + " in " + o.pieces_dir + " is missing thumbnails");
                if (!cap.sheet.add_made(std::move(box), t))
                    return failed("the contact sheet is full at " +
                                  std::to_string(ContactSheet::max_thumbs()) +
                                  " thumbnails: give a larger --every or a shorter range");
            }
        }
        if (!o.out_dir.empty()) {
            for (std::uint64_t k = p.first; k < p.first + p.count; ++k) {
                char file[64];
                std::snprintf(file, sizeof file, "/frames/frame_%06llu.png",
                              static_cast<unsigned long long>(k));
                const std::string to = cap.frame_path(k);
                std::string why = move_file(folder + file, to);
                if (!why.empty())
                    return failed(why);
                made.push_back(to);
            }
        }
        if (number == 1 && !o.loading_file.empty()) {
            std::string why = move_file(folder + "/loading.png", o.loading_file);
            if (!why.empty())
                return failed(why);
            made.push_back(o.loading_file);
        }
        frames += p.count;
    }
    cap.frames_written = frames;

    // The music, as the one run gets it, from the settings the pieces started with.
    try {
        GraphicsInitParameters gip = LoadGraphicsContextConfig(showcontent::CONFIG_FILE);
        cap.apply_size(gip);
    } catch (const EngineException &) {
        cap.music.clear();
    }

    if (!o.video_file.empty()) {
        cap.video_target = cap.music.empty() ? o.video_file : silent_video_name(o.video_file);
        // The concat demuxer's list: one piece's video a line, each name quoted.
        const std::string list = (fs::path(o.pieces_dir) / "videos.txt").string();
        std::string text = "ffconcat version 1.0\n";
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].count == 0)
                continue;
            std::string file = fs::absolute(piece_folder(o.pieces_dir, int(i) + 1)).string() +
                               "/video" + fs::path(o.video_file).extension().string();
            std::string quoted;
            for (char c : file)
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            text += "file 'file:" + quoted + "'\n";
        }
        std::ofstream out(list, std::ios::binary);
        out << text;
        out.close();
        if (!out)
            return failed("could not write " + list + ": " + std::strerror(errno));
        std::string why = run_ffmpeg({ffmpeg, "-hide_banner", "-loglevel", "error", "-nostats",
                                      "-y", "-f", "concat", "-safe", "0", "-i", "file:" + list,
                                      "-map", "0:v", "-c", "copy", "file:" + cap.video_target},
                                     cap.video_target, "join the pieces' videos");
        if (!why.empty())
            return failed(why);
        made.push_back(o.video_file);
        if (cap.video_target != o.video_file)
            made.push_back(cap.video_target);
    }
    if (!o.sheet_file.empty()) {
        std::string why = cap.sheet.write(o.sheet_file);
        if (!why.empty())
            return failed(why);
        made.push_back(o.sheet_file);
    }
    cap.add_sound(ffmpeg, frames, sound);
    if (!cap.error.empty())
        return cap.error;  // as one run leaves it: the video keeps its pictures
    if (o.bench)
        std::fputs(o.json ? report.json(o.rate.text).c_str() : report.table().c_str(), stdout);
    return "";
}

#ifdef _WIN32
int run_pieces(int, char **, Outputs &, const std::vector<Piece> &, const std::string &,
               volatile std::sig_atomic_t *)
{
    std::fprintf(stderr,
                 "brakmoor-capture: --jobs runs its pieces on Linux only; on Windows "
                 "draw them one by one with --piece and join them with --join\n");
    return 2;
}
#else
int run_pieces(int argc, char **argv, Outputs &cap, const std::vector<Piece> &pieces,
               const std::string &ffmpeg, volatile std::sig_atomic_t *stop)
{
    Options &o = cap.options;
    const bool own_folder = o.pieces_dir.empty();
    std::error_code ec;
    if (own_folder) {
        std::string pattern = (fs::path(work_base(o)) / ".brakmoor-pieces-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            std::fprintf(stderr,
                         "brakmoor-capture: could not make a folder for the pieces in %s: %s\n",
                         printable(work_base(o)).c_str(), std::strerror(errno));
            return 1;
        }
        o.pieces_dir = name.data();
    } else {
        fs::create_directories(o.pieces_dir, ec);
        if (!fs::is_directory(o.pieces_dir)) {
            std::fprintf(stderr, "brakmoor-capture: could not make the folder %s: %s\n",
                         printable(o.pieces_dir).c_str(),
                         ec ? ec.message().c_str() : "it is not a folder");
            return 1;
        }
    }
    const std::string sound_file =
        (fs::path(o.pieces_dir) / "sound").string() + fs::path(o.video_file).extension().string();
    auto clean_up = [&]() {
        if (own_folder) {
            fs::remove_all(o.pieces_dir, ec);
            return;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            fs::remove_all(piece_folder(o.pieces_dir, int(i) + 1), ec);
            fs::remove(piece_folder(o.pieces_dir, int(i) + 1) + ".log", ec);
        }
        fs::remove(fs::path(o.pieces_dir) / "videos.txt", ec);
        fs::remove(sound_file, ec);
        fs::remove(sound_file + ".wav", ec);
    };

    // Without a display every piece gets an X server of its own, as large as its window; the
    // video's sound is made from the settings' music.
    int width = o.width, height = o.height;
    std::string music;
    try {
        GraphicsInitParameters gip = LoadGraphicsContextConfig(showcontent::CONFIG_FILE);
        if (width == 0) {
            width = gip.x;
            height = gip.y;
        }
        music = gip.music;
    } catch (const EngineException &) {
        // The pieces say what is wrong with the settings.
    }
    // The pieces with frames, handed out in order: each process takes the next as it finishes
    // one, so one that drew cheap frames draws more of them.
    std::vector<std::size_t> queue;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].count > 0)
            queue.push_back(i);
    }
    const std::size_t slots = std::min<std::size_t>(std::size_t(std::max(o.jobs, 1)), queue.size());
    std::vector<XServer> servers(slots);  // one a process, kept for the pieces it draws
    std::vector<int> drawing(slots, -1);  // the piece each process draws, -1 when none
    std::size_t next = 0;  // the first piece of the queue not yet handed out
    const char *display = std::getenv("DISPLAY");
    std::string xvfb;
    if (!display || !*display) {
        xvfb = find_program("Xvfb");
        if (xvfb.empty()) {
            std::fprintf(stderr,
                         "brakmoor-capture: --jobs needs a display or Xvfb, which is not "
                         "installed (apt-get install xvfb)\n");
            clean_up();
            return 1;
        }
    }

    struct Running {
        pid_t pid = -1;
        int status = 0;
        bool done = false;
    };
    std::vector<Running> runs(pieces.size());
    // This very program, by its own name (a process list then shows it as such).
    std::error_code self_ec;
    std::string self = fs::read_symlink("/proc/self/exe", self_ec).string();
    if (self_ec || self.empty())
        self = "/proc/self/exe";
    // The pieces' environment: this one's, with the display of their process's X server.
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            environment.push_back(*e);
    }
    std::string failure;  // the first piece's messages that failed
    int failure_status = 0;
    int failed_piece = -1;
    auto stop_all = [&runs]() {
        for (Running &r : runs) {
            if (r.pid > 0 && !r.done)
                kill(r.pid, SIGTERM);
        }
    };
    // Starts piece i in process slot `slot` (its X server first, when it has none yet); "" or
    // the failure's message.
    auto start_piece = [&](std::size_t i, std::size_t slot) -> std::string {
        const std::string log = piece_folder(o.pieces_dir, int(i) + 1) + ".log";
        if (!xvfb.empty() && servers[slot].pid <= 0) {
            const std::string said = piece_folder(o.pieces_dir, int(i) + 1) + ".xvfb";
            std::string why =
                start_xvfb(xvfb, said, std::max(width, 1024), std::max(height, 768), servers[slot]);
            fs::remove(said, ec);
            if (!why.empty())
                return "brakmoor-capture: " + why + "\n";
        }
        // The count of pieces goes first: a --split of the user's own is the same count.
        std::vector<std::string> args = {
            argv[0],      "--piece", std::to_string(i + 1),        "--pieces",
            o.pieces_dir, "--split", std::to_string(pieces.size())};
        for (int a = 1; a < argc; ++a)
            args.push_back(argv[a]);
        std::vector<char *> child_argv;
        for (std::string &a : args)
            child_argv.push_back(&a[0]);
        child_argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        const std::string shown = !servers[slot].display.empty() ? servers[slot].display
                                  : display                      ? display
                                                                 : "";
        if (!shown.empty())
            env.push_back("DISPLAY=" + shown);
        std::vector<char *> child_env;
        for (std::string &e : env)
            child_env.push_back(&e[0]);
        child_env.push_back(nullptr);
        pid_t pid = fork();
        if (pid < 0)
            return std::string("brakmoor-capture: could not start a piece: ") +
                   std::strerror(errno) + "\n";
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in >= 0)
                dup2(in, 0);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execve(self.c_str(), child_argv.data(), child_env.data());
            _exit(127);
        }
        runs[i].pid = pid;
        drawing[slot] = int(i);
        return "";
    };
    // Hands the next pieces to the processes that draw none; when none is left, their X
    // servers go.
    auto hand_out = [&]() {
        for (std::size_t slot = 0; slot < slots && failure.empty(); ++slot) {
            if (drawing[slot] >= 0)
                continue;
            if (next == queue.size()) {
                stop_xvfb(servers[slot]);
                continue;
            }
            failure = start_piece(queue[next], slot);
            if (!failure.empty()) {
                failure_status = 1;
                break;
            }
            ++next;
        }
    };

    // The video's sound, rendered and encoded beside the drawing rather than after it.
    std::uint64_t total = 0;
    for (const Piece &p : pieces)
        total += p.count;
    Sound sound;
    if (!o.video_file.empty() && !music.empty() && !queue.empty())
        sound.start(ffmpeg, music,
                    sound_range(o.rate, first_frame_at_or_after(o.rate, double(o.from_ms)), total),
                    sound_file, o.video_file);

    hand_out();
    if (!failure.empty())
        stop_all();

    // Waited for together; the first failure stops the others, as does a stop signal.
    bool stopping = !failure.empty();
    const auto loop_start = std::chrono::steady_clock::now();
    auto last_progress = loop_start;
    for (;;) {
        bool left = false;
        for (std::size_t slot = 0; slot < slots; ++slot) {
            if (drawing[slot] < 0)
                continue;
            const std::size_t i = std::size_t(drawing[slot]);
            Running &r = runs[i];
            pid_t got = waitpid(r.pid, &r.status, WNOHANG);
            if (got == 0) {
                left = true;
                continue;
            }
            r.done = true;
            drawing[slot] = -1;
            const bool good = got == r.pid && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
            if (good || stopping)
                continue;
            bool ok = false;
            const std::string log = read_text(piece_folder(o.pieces_dir, int(i) + 1) + ".log", ok);
            failed_piece = int(i);
            failure = "brakmoor-capture: piece " + std::to_string(i + 1) + " of " +
                      std::to_string(pieces.size()) + " (frames " + frames_text(pieces[i]) +
                      ") failed:\n" + messages_of(log);
            if (WIFEXITED(r.status)) {
                failure_status = WEXITSTATUS(r.status);
                if (failure_status == 127)
                    failure += "brakmoor-capture: the piece could not be started\n";
            } else {
                failure_status = 1;
                failure += "brakmoor-capture: the piece was ended by signal " +
                           std::to_string(WTERMSIG(r.status)) + "\n";
            }
            stopping = true;
            stop_all();
        }
        if (*stop && !stopping) {
            stopping = true;
            stop_all();
        }
        if (!stopping) {
            hand_out();
            if (!failure.empty()) {
                stopping = true;
                stop_all();
            }
            left = left || std::any_of(drawing.begin(), drawing.end(),
                                       [](int piece) { return piece >= 0; });
        }
        if (!left)
            break;
        // The pieces tell their progress every few seconds; the sum of it, as often.
        const auto now = std::chrono::steady_clock::now();
        if (now - last_progress >= std::chrono::seconds(5)) {
            last_progress = now;
            std::uint64_t done = 0;
            int running = 0;
            for (std::size_t i = 0; i < runs.size(); ++i) {
                if (runs[i].pid <= 0)
                    continue;
                running += runs[i].done ? 0 : 1;
                done += runs[i].done ? pieces[i].count
                                     : frames_done(piece_folder(o.pieces_dir, int(i) + 1) + ".log",
                                                   pieces[i]);
            }
            const double secs = std::chrono::duration<double>(now - loop_start).count();
            std::fprintf(stderr,
                         "brakmoor-capture: %llu of %llu frames drawn (%.0f%%) by %d pieces, "
                         "%.1f frames/s\n",
                         static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(total),
                         total ? 100.0 * double(done) / double(total) : 0.0, running,
                         secs > 0.0 ? double(done) / secs : 0.0);
        }
        usleep(20000);
    }
    for (XServer &s : servers)
        stop_xvfb(s);
    // The logs of the pieces that drew beside the one holding orvalis.log go, as a piece that
    // succeeds drops its own; the failing piece's stay, to tell more.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].pid <= 0 || int(i) == failed_piece)
            continue;
        const std::string pid = std::to_string(runs[i].pid);
        std::remove(("orvalis." + pid + ".log").c_str());
        std::remove(("gl_ext." + pid + ".log").c_str());
    }

    int status = 0;
    if (*stop) {
        sound.cancel();
        std::fprintf(stderr,
                     "brakmoor-capture: interrupted: the pieces are dropped, no output is "
                     "written\n");
        status = 128 + *stop;
    } else if (!failure.empty()) {
        sound.cancel();
        std::fputs(failure.c_str(), stderr);
        status = failure_status;
    } else {
        // A sound that could not be made beside the pieces is made by the join, as one run
        // makes it, with its messages.
        std::string why = join_pieces(cap, pieces, ffmpeg, sound.finish());
        if (!why.empty()) {
            std::fprintf(stderr, "brakmoor-capture: %s\n", printable(why).c_str());
            status = 1;
        }
    }
    clean_up();
    return status;
}
#endif

}  // namespace capture
