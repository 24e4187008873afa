// brakmoor-capture: the show's start-up, script and parts driven by a fixed-step clock, so every
// frame is the one the show would draw at that moment, written out as pictures, video, a contact
// sheet or a frame-time report.
#include <SDL.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio.h"
#include "bench.h"
#include "check.h"
#include "dsys/part.h"
#include "dsys/sync/synclink.h"
#include "dsys/timer.h"
#include "framestep.h"
#include "glcount.h"
#include "jobs.h"
#include "leakcheck.h"
#include "options.h"
#include "outfile.h"
#include "outputs.h"
#include "orvalis/config.h"
#include "orvalis/printable.h"
#include "orvalis/platform.h"
#include "orvalis/renderstate.h"
#include "pngout.h"
#include "sheet.h"
#include "show.h"
#include "showcontent.h"
#include "showtracks.h"
#include "video.h"

namespace {

using Clock = std::chrono::steady_clock;

// Taken while the program's statics are set up: as close to the start of the process as the
// program itself can see.
const Clock::time_point process_start = Clock::now();

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The time of the script's "end." (or of its last command): only to tell how far a capture has
// got. Read by the script's own grammar, as the show's range options read it. -1 when the
// script cannot be read.
double script_end_ms(const char *path)
{
    ScriptCheck check;
    if (!check_script_file(path, show_part_names(), check))
        return -1.0;
    return double(check.end_ms);
}

void print_progress(std::uint64_t done, std::uint64_t total, Clock::time_point loop_start)
{
    double secs = ms_since(loop_start) / 1000.0;
    double rate = secs > 0.0 ? double(done) / secs : 0.0;
    if (total > 0) {
        std::fprintf(stderr, "brakmoor-capture: frame %llu of %llu (%.0f%%), %.1f frames/s\n",
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                     100.0 * double(done) / double(total), rate);
    } else {
        std::fprintf(stderr, "brakmoor-capture: frame %llu, %.1f frames/s\n",
                     static_cast<unsigned long long>(done), rate);
    }
}

// The signal (SIGINT or SIGTERM) that asked the capture to stop; 0 while none has. Written only
// by the handler below, read by the main loop between frames. Not in main's state: a signal
// handler reaches no object.
volatile std::sig_atomic_t stop_signal = 0;

// The first request counts. Later ones change nothing: a wrapper that hands a signal on to the
// process group it shares with the tool delivers it twice, and the video must still be finished.
void on_stop_signal(int sig)
{
    if (!stop_signal)
        stop_signal = sig;
}

// Why the frame loop ended.
enum class Stop { SCRIPT_END, PAST_TO, QUIT, SIGNAL, WRITE_FAILED };

std::vector<std::string> running_names()
{
    std::vector<std::string> names;
    for (dsys::Part *p : dsys::running_parts())
        names.push_back(p->get_name() ? p->get_name() : "(unnamed)");
    return names;
}

// Draws the range's frames, one step of the show at each frame's tick, into `cap`; `k` ends as
// the number of frames run (those before the range by a seek). Why the frames stopped.
Stop run_frames(Show &show, capture::Outputs &cap, dsys::FixedStep &fixed_step, std::uint64_t total,
                capture::BenchReport &report, std::uint64_t &k)
{
    const capture::Options &o = cap.options;
    Clock::time_point loop_start = Clock::now();
    Clock::time_point last_progress = loop_start;
    // On a terminal every second; into a log file less often.
    const double progress_period_ms = isatty(2) ? 1000.0 : 5000.0;
    Stop stop = Stop::SCRIPT_END;
    // Straight to the first frame written: the frames before it are not drawn.
    const std::uint64_t first = capture::first_frame_at_or_after(o.rate, double(o.from_ms));
    bool ended = false;
    if (first > 0 && !capture::frame_fits_clock(o.rate, first)) {
        ended = true;  // past the clock's last millisecond, where the demo ends
    } else if (first > 0) {
        ended = show.seek(capture::frame_tick(o.rate, first),
                          dsys::FrameGrid{o.rate.num, o.rate.den}) != 0;
    }
    k = first;  // frames run so far, those before `first` by the seek
    for (; !ended; ++k) {
        if (!cap.error.empty()) {
            stop = Stop::WRITE_FAILED;
            break;
        }
        if (stop_signal) {
            stop = Stop::SIGNAL;
            break;
        }
        double t = capture::frame_time_ms(o.rate, k);
        if (o.has_to && t > double(o.to_ms) + capture::TIME_SLACK_MS) {
            stop = Stop::PAST_TO;
            break;
        }
        // A later tick would wrap the clock back to an earlier time: the demo ends here.
        if (!capture::frame_fits_clock(o.rate, k))
            break;
        fixed_step.set(capture::frame_tick(o.rate, k));
        cap.frame = k;
        cap.frame_ms = t;
        cap.write_frame = capture::frame_in_range(o.rate, k, double(o.from_ms),
                                                  o.has_to ? double(o.to_ms) : 1e300);

        SDL_Event event;
        bool quit = false;
        while (SDL_PollEvent(&event)) {
            if (Show::handle_event(event) == -1)
                quit = true;
        }
        if (k == first)
            report.set_load_ms(ms_since(process_start));
        Clock::time_point frame_start = Clock::now();
        std::uint64_t calls_before = capture::gl_calls();
        int result = show.step(fixed_step.now());
        double frame_ms = ms_since(frame_start);
        double frame_calls = double(capture::gl_calls() - calls_before);
        if (result != 0)
            break;  // the script said "end." (nothing drawn), or the demo stopped
        if (o.bench && cap.write_frame) {
            report.add_frame(frame_ms, running_names(), frame_calls);
            ++cap.frames_written;
        }
        if (ms_since(last_progress) >= progress_period_ms) {
            print_progress(k + 1, total, loop_start);
            last_progress = Clock::now();
        }
        if (quit) {
            // The frame of this pass is drawn, as the show draws it, before the window goes.
            ++k;
            stop = Stop::QUIT;
            break;
        }
    }
    return stop;
}

// How long the capture waits for an editor to answer at start.
constexpr std::chrono::seconds EDITOR_WAIT{10};

// The editor's keys into the show's tracks, once: every frame is then made with them. The link's
// lines from its connection on say what happened (its retries are the fetch's, not every 2 s);
// false when no editor answered.
bool take_editor_keys(const capture::Options &o)
{
    const dsys::sync::SyncLink *linked = nullptr;
    bool heard = false;
    dsys::sync::SyncLink link(o.sync_host, o.sync_port, &showtracks::show_tracks(), {},
                              [&linked, &heard](const std::string &line) {
                                  heard = heard || (linked && linked->connected());
                                  if (heard)
                                      std::fprintf(stderr, "brakmoor-capture: %s\n",
                                                   printable(line).c_str());
                              });
    linked = &link;
    return link.fetch(std::chrono::milliseconds(500), EDITOR_WAIT);
}

}  // namespace

int main(int argc, char *argv[])
{
    // What the capture writes, fed from the show's flip; the demo's only clock, advanced by the
    // frame loop one frame at a time.
    capture::Outputs cap;
    dsys::FixedStep fixed_step;
    capture::Options &o = cap.options;
    std::string why = capture::parse_options(argc, argv, o);
    if (!why.empty()) {
        std::fprintf(stderr, "brakmoor-capture: %s; %s\n", printable(why).c_str(),
                     capture::usage_text().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(capture::help_text().c_str(), stdout);
        return 0;
    }
    // One piece of a capture split with --jobs: its own frames into its folder, for the join.
    capture::PieceRun piece_run;
    if (o.piece > 0) {
        std::string why =
            capture::enter_piece(o, script_end_ms(showcontent::SCRIPT_FILE), piece_run);
        if (why.empty() && piece_run.piece.count == 0)
            why = capture::finish_piece(piece_run, cap, capture::BenchReport());
        if (!why.empty())
            std::fprintf(stderr, "brakmoor-capture: %s\n", printable(why).c_str());
        if (!why.empty() || piece_run.piece.count == 0)
            return why.empty() ? 0 : 1;
    }

    std::string ffmpeg;
    if (!o.video_file.empty()) {
        ffmpeg = capture::find_program("ffmpeg");
        if (ffmpeg.empty()) {
#ifdef _WIN32
            std::fprintf(stderr,
                         "brakmoor-capture: --video needs ffmpeg.exe, which is not on the PATH\n");
#else
            std::fprintf(stderr,
                         "brakmoor-capture: --video needs ffmpeg, which is not installed "
                         "(apt-get install ffmpeg)\n");
#endif
            return 1;
        }
    }
    if (!o.out_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.out_dir, ec);
        if (ec || !std::filesystem::is_directory(o.out_dir)) {
            std::fprintf(stderr, "brakmoor-capture: could not make the folder %s: %s\n",
                         printable(o.out_dir).c_str(),
                         ec ? ec.message().c_str() : "it is not a folder");
            return 1;
        }
    }

    std::string cannot = cap.check();
    if (!cannot.empty()) {
        std::fprintf(stderr, "brakmoor-capture: %s\n", printable(cannot).c_str());
        return 1;
    }

    // How many frames the run will take, for the progress and interruption messages; 0 when
    // that cannot be told (no --to and no readable script).
    double end_ms = o.has_to ? double(o.to_ms) : script_end_ms(showcontent::SCRIPT_FILE);
    std::uint64_t total = 0;
    if (o.has_to)
        total = std::uint64_t(std::floor(end_ms * o.rate.fps() / 1000.0 + 1e-9)) + 1;
    else if (end_ms >= 0.0)
        total = capture::first_frame_at_or_after(o.rate, end_ms);

    std::string too_large = cap.check_sheet_size(end_ms);
    if (!too_large.empty()) {
        std::fprintf(stderr, "brakmoor-capture: %s; %s\n", printable(too_large).c_str(),
                     capture::usage_text().c_str());
        return 2;
    }

    if (o.piece == 0 && (o.jobs > 1 || o.join)) {
        if (o.join && !o.runs_frames()) {
            std::fprintf(stderr,
                         "brakmoor-capture: --join joins frames: give --out, --video, "
                         "--sheet or --bench; %s\n",
                         capture::usage_text().c_str());
            return 2;
        }
        const std::vector<capture::Piece> pieces =
            o.runs_frames() ? capture::plan_capture(o, script_end_ms(showcontent::SCRIPT_FILE))
                            : std::vector<capture::Piece>();
        if (o.join) {
            std::string why = capture::join_pieces(cap, pieces, ffmpeg);
            if (!why.empty())
                std::fprintf(stderr, "brakmoor-capture: %s\n", printable(why).c_str());
            return why.empty() ? 0 : 1;
        }
        // A range of one piece (or of none, or one that cannot be told) runs here, as without
        // --jobs, and says what one run says; where there is no display its one piece still
        // gets an X server of its own.
        const auto drawn = std::count_if(pieces.begin(), pieces.end(),
                                         [](const capture::Piece &p) { return p.count > 0; });
#ifdef _WIN32
        const bool display = true;
#else
        const bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
#endif
        if (drawn > 1 || (drawn == 1 && !display)) {
            catch_stop_signals(on_stop_signal, true);
            return capture::run_pieces(argc, argv, cap, pieces, ffmpeg, &stop_signal);
        }
    }

    // Before SDL starts: SDL keeps a handler that is already there instead of turning the signal
    // into a quit event, which would end the capture as if it had finished. Calls restart: a
    // frame being written is finished, not cut by EINTR.
    catch_stop_signals(on_stop_signal, true);
    keep_gl_driver_loaded();
    ShowDesc desc;
    desc.time = &fixed_step;
    desc.configure = [&cap](GraphicsInitParameters &gip) { cap.apply_size(gip); };
    desc.before_flip = [&cap] { cap.on_flip(); };
    Show show(desc);

    // The show's own start-up, failures and all.
    if (show.start() == -1)
        return -1;
    cap.starting = false;
    capture::count_extension_calls();
    if (o.sync && !take_editor_keys(o))
        cap.fail("--sync: no sync-tracker editor answered at " + o.sync_host + ":" +
                 std::to_string(o.sync_port) + " within " + std::to_string(EDITOR_WAIT.count()) +
                 " s");

    int status = 0;
    if (!cap.error.empty()) {
        status = 1;
    } else if (!o.runs_frames()) {
        // Only the loading screen or the sound was asked for: no frame needs drawing.
        if (stop_signal) {
            cap.fail("interrupted during start-up");
        } else if (!o.audio_file.empty()) {
            std::uint64_t frames = capture::frames_in_range(
                o.rate, o.from_ms, o.has_to, o.to_ms, script_end_ms(showcontent::SCRIPT_FILE));
            if (frames == 0)
                cap.fail(cap.empty_range_reason(script_end_ms(showcontent::SCRIPT_FILE)));
            else
                cap.add_sound(ffmpeg, frames);
        }
        if (!cap.error.empty())
            status = 1;
    } else if (!dsys::demo_running()) {
        std::fprintf(stderr,
                     "brakmoor-capture: the demo is not running (is data/demoscript there?)\n");
        status = 1;
    } else {
        const GraphicsInitParameters &gip = get_graphics_init_parameters();
        if (!o.video_file.empty()) {
            // A piece's video stays silent: the join adds the sound of the whole range.
            cap.video_target = cap.music.empty() || o.piece
                                   ? o.video_file
                                   : capture::silent_video_name(o.video_file);
            std::string open_why =
                cap.video.open(ffmpeg, cap.video_target, gip.x, gip.y, o.rate, o.video_file);
            if (!open_why.empty())
                cap.fail(open_why);
        }
        if (!o.sheet_file.empty()) {
            double every_ms = o.every_s * 1000.0;
            cap.next_thumb_ms = o.piece ? piece_run.next_thumb_ms
                                        : std::ceil(double(o.from_ms) / every_ms - 1e-9) * every_ms;
        }

        capture::BenchReport report;
        std::uint64_t k = 0;
        const Stop stop = run_frames(show, cap, fixed_step, total, report, k);

        // Finished whatever stopped the loop, so that the video written so far plays.
        if (!o.video_file.empty()) {
            std::string close_why = cap.video.close();
            if (!close_why.empty())
                cap.fail(close_why);
        }
        if (stop == Stop::SIGNAL) {
            // What was written stays; the sheet and the report, which sum up the whole range,
            // are not made from a part of it.
            std::string at = "interrupted at frame " + std::to_string(k);
            if (total > 0)
                at += " of " + std::to_string(total);
            cap.fail(at);
        } else if (cap.error.empty() && cap.frames_written == 0) {
            if (stop == Stop::SCRIPT_END)
                cap.fail("no frame fell in the range: the demo ends before --from");
            else if (stop == Stop::QUIT)
                cap.fail("no frame fell in the range: the window was closed before --from");
            else
                cap.fail(
                    "no frame fell in the range: no frame time at this rate lies between --from "
                    "and --to");
        } else if (cap.error.empty() && !o.sheet_file.empty() && !o.piece) {
            std::string sheet_why = cap.sheet.write(o.sheet_file);
            if (!sheet_why.empty())
                cap.fail(sheet_why);
        }
        if (cap.error.empty() && o.piece) {
            std::string piece_why = capture::finish_piece(piece_run, cap, report);
            if (!piece_why.empty())
                cap.fail(piece_why);
        } else if (cap.error.empty()) {
            cap.add_sound(ffmpeg, cap.frames_written);
        }
        if (!cap.error.empty() && !o.video_file.empty() && cap.video_target != o.video_file) {
            std::error_code ec;
            std::filesystem::rename(cap.video_target, o.video_file,
                                    ec);  // what was written, silent
        }
        if (cap.error.empty() && o.bench && !o.piece)
            std::fputs(o.json ? report.json(o.rate.text).c_str() : report.table().c_str(), stdout);
        if (!cap.error.empty())
            status = 1;
    }

    if (!cap.error.empty())
        std::fprintf(stderr, "brakmoor-capture: %s\n", printable(cap.error).c_str());
    show.shut_down();
    if (o.piece > 0 && status == 0 && !stop_signal)
        capture::drop_piece_logs();
    // The shell's convention for a program ended by a signal: 128 + its number.
    if (stop_signal)
        return 128 + stop_signal;
    return status;
}
