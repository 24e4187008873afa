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
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app.h"
#include "audio.h"
#include "bench.h"
#include "dsys/part.h"
#include "dsys/timer.h"
#include "framestep.h"
#include "glcount.h"
#include "leakcheck.h"
#include "options.h"
#include "outfile.h"
#include "orvalis/config.h"
#include "orvalis/platform.h"
#include "orvalis/renderstate.h"
#include "playback.h"
#include "pngout.h"
#include "sheet.h"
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

// The demo's only clock during a capture: advanced by the main loop, one frame at a time.
std::uint32_t current_tick = 0;

std::uint32_t fixed_tick()
{
    return current_tick;
}

// Everything the flip hook needs. Written by main and by the hook, both on the main thread.
struct Capture {
    capture::Options options;
    bool starting = true;  // the flip during start-up shows the loading screen
    bool write_frame = false;  // the frame being drawn lies in the range
    std::uint64_t frame = 0;
    double frame_ms = 0.0;
    capture::RgbPicture picture;
    std::vector<std::uint8_t> scratch;
    capture::VideoPipe video;
    capture::ContactSheet sheet;
    double next_thumb_ms = 0.0;
    std::uint64_t frames_written = 0;
    std::string error;  // the first failure to write; ends the capture
    std::string music;  // the show's music (orvalis.conf): rendered offline, never played
    std::string
        video_target;  // where ffmpeg writes the pictures: beside --video when sound follows
};
Capture cap;

void fail(const std::string &why)
{
    if (cap.error.empty())
        cap.error = why;
}

// The back buffer as a top-down RGB picture of the screen's size.
void read_back(capture::RgbPicture &picture)
{
    const GraphicsInitParameters &gip = get_graphics_init_parameters();
    int w = gip.x, h = gip.y;
    if (picture.width != w || picture.height != h)
        picture.resize(w, h);
    cap.scratch.resize(picture.rgb.size());
    GLint old_alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &old_alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, cap.scratch.data());
    glPixelStorei(GL_PACK_ALIGNMENT, old_alignment);
    std::size_t row = std::size_t(w) * 3;
    for (int y = 0; y < h; ++y)  // GL's rows run from the bottom up
        std::memcpy(picture.pixel(0, y), &cap.scratch[std::size_t(h - 1 - y) * row], row);
}

std::string frame_path(std::uint64_t frame)
{
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(frame));
    return cap.options.out_dir + name;
}

// Runs just before every buffer swap.
void on_flip()
{
    if (!cap.error.empty())
        return;
    const capture::Options &o = cap.options;
    if (cap.starting) {
        if (!o.loading_file.empty()) {
            capture::RgbPicture loading;
            read_back(loading);
            std::string why = capture::write_png(o.loading_file, loading);
            if (!why.empty())
                fail(why);
        }
        return;
    }
    if (!cap.write_frame || !o.reads_back())
        return;
    bool thumb_due =
        !o.sheet_file.empty() && cap.frame_ms + capture::TIME_SLACK_MS >= cap.next_thumb_ms;
    // A sheet alone needs only the frames its thumbnails are taken from.
    if (o.out_dir.empty() && o.video_file.empty() && !thumb_due) {
        ++cap.frames_written;
        return;
    }
    read_back(cap.picture);
    if (!o.out_dir.empty()) {
        std::string why = capture::write_png(frame_path(cap.frame), cap.picture);
        if (!why.empty())
            fail(why);
    }
    if (!o.video_file.empty() && !cap.video.write(cap.picture)) {
        // The encoder has gone: its end says why (a full disk, say).
        std::string why = cap.video.close();
        fail(cap.video.system_fault().empty() ? "ffmpeg stopped taking frames" : why);
    }
    if (thumb_due) {
        if (!cap.sheet.add(cap.picture, cap.frame_ms))
            fail("the contact sheet is full at " +
                 std::to_string(capture::ContactSheet::max_thumbs()) +
                 " thumbnails: give a larger --every or a shorter range");
        double every_ms = o.every_s * 1000.0;
        while (cap.next_thumb_ms <= cap.frame_ms + capture::TIME_SLACK_MS)
            cap.next_thumb_ms += every_ms;
    }
    ++cap.frames_written;
}

void apply_size(GraphicsInitParameters &gip)
{
    if (cap.options.width > 0) {
        gip.x = cap.options.width;
        gip.y = cap.options.height;
    }
    // A capture never takes the whole screen, and its clock is its own: waiting for the
    // screen's refresh at every swap would only slow it down.
    gip.fullscreen = false;
    gip.vsync = false;
    gip.desktop = false;  // nor its size, with "resolution = desktop"
    // The sound is rendered for the captured frames afterwards; the show, on the capture's
    // clock, does not play it.
    cap.music = gip.music;
}

// The range's sound, `frames` video frames long: into --audio, and into --video when the show
// has music.
void add_sound(const std::string &ffmpeg, std::uint64_t frames)
{
    const capture::Options &o = cap.options;
    if (o.audio_file.empty() && (o.video_file.empty() || cap.music.empty()))
        return;
    if (cap.music.empty()) {
        fail("no music is named in orvalis.conf: --audio has nothing to write");
        return;
    }
    std::uint64_t first = capture::first_frame_at_or_after(o.rate, double(o.from_ms));
    std::string why =
        capture::finish_sound(ffmpeg, cap.music, capture::sound_range(o.rate, first, frames),
                              o.audio_file, cap.video_target, o.video_file);
    if (!why.empty())
        fail(why);
}

// The time of the script's "end." (or of its last line): only to tell how far a capture has
// got. -1 when the script cannot be read.
double script_end_ms(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return -1.0;
    char line[1024];
    double last = 0.0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long t;
        char command[16];
        if (std::sscanf(line, "%lu %15s", &t, command) != 2)
            continue;
        last = std::max(last, double(t));
        if (std::strcmp(command, "end.") == 0) {
            last = double(t);
            break;
        }
    }
    std::fclose(f);
    return last;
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
// by the handler below, read by the main loop between frames.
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

// Every file the capture is to write, tried before the show starts: a name that cannot be
// written is told now, not after the whole range has been drawn. "" when all can be.
std::string check_outputs()
{
    const capture::Options &o = cap.options;
    struct Output {
        const char *option;
        const std::string &path;
    };
    for (const Output &out : {Output{"--loading", o.loading_file}, Output{"--sheet", o.sheet_file},
                              Output{"--audio", o.audio_file}}) {
        if (out.path.empty())
            continue;
        std::string why = capture::check_can_write(out.path);
        if (!why.empty())
            return std::string(out.option) + ": " + why;
    }
    if (!o.video_file.empty()) {
        std::string why = capture::check_can_take_video(o.video_file);
        if (!why.empty())
            return "--video: " + why;
    }
    if (!o.out_dir.empty()) {
        // The folder is there; its first frame's name stands for all of them.
        std::string why = capture::check_can_write(
            frame_path(capture::first_frame_at_or_after(o.rate, double(o.from_ms))));
        if (!why.empty())
            return "--out: " + why;
    }
    return "";
}

// "" when the contact sheet of the range stays within its bound, else why not. `end_ms` is the
// script's end (-1 when unknown: the sheet then stops at its bound while it is made).
std::string check_sheet_size(double end_ms)
{
    const capture::Options &o = cap.options;
    if (o.sheet_file.empty() || (!o.has_to && end_ms < 0.0))
        return "";
    const std::uint64_t first = capture::first_frame_at_or_after(o.rate, double(o.from_ms));
    const std::uint64_t frames =
        capture::frames_in_range(o.rate, o.from_ms, o.has_to, o.to_ms, o.has_to ? -1.0 : end_ms);
    if (frames == 0)
        return "";
    const std::uint64_t past = first + frames;
    const double every_ms = o.every_s * 1000.0;
    const double last_ms = capture::frame_time_ms(o.rate, past - 1);
    const double steps = std::floor(last_ms / every_ms + 1e-9) -
                         std::ceil(double(o.from_ms) / every_ms - 1e-9) + 1.0;
    // A thumbnail at every step that has a frame of its own, at most one per frame.
    const double thumbs = std::min(double(frames), std::max(steps, 0.0));
    const std::uint64_t most = capture::ContactSheet::max_thumbs();
    if (thumbs <= double(most))
        return "";
    char text[256];
    std::snprintf(text, sizeof text,
                  "--every %g at --fps %s asks for %.0f thumbnails from %lu to %.0f ms, more than "
                  "a contact sheet holds (%llu): give a larger --every or a shorter range",
                  o.every_s, o.rate.text.c_str(), thumbs, o.from_ms, last_ms,
                  static_cast<unsigned long long>(most));
    return text;
}

// Why a range that only the sound needs holds no frame. `end_ms` as for check_sheet_size.
std::string empty_range_reason(double end_ms)
{
    const capture::Options &o = cap.options;
    const std::uint64_t first = capture::first_frame_at_or_after(o.rate, double(o.from_ms));
    if (end_ms >= 0.0 && (!capture::frame_fits_clock(o.rate, first) ||
                          double(capture::frame_tick(o.rate, first)) >= end_ms))
        return "no frame falls in the range: it lies past the script's end (" +
               std::to_string(std::llround(end_ms)) + " ms)";
    if (o.has_to)
        return "no frame falls in the range: no frame time at this rate lies between --from and "
               "--to";
    return "no frame falls in the range: give --to, or a script that ends after --from";
}

std::vector<std::string> running_names()
{
    std::vector<std::string> names;
    for (dsys::Part *p : dsys::running_parts())
        names.push_back(p->get_name() ? p->get_name() : "(unnamed)");
    return names;
}

}  // namespace

int main(int argc, char *argv[])
{
    capture::Options &o = cap.options;
    std::string why = capture::parse_options(argc, argv, o);
    if (!why.empty()) {
        std::fprintf(stderr, "brakmoor-capture: %s; %s\n", why.c_str(),
                     capture::usage_text().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(capture::help_text().c_str(), stdout);
        return 0;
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
                         o.out_dir.c_str(), ec ? ec.message().c_str() : "it is not a folder");
            return 1;
        }
    }

    std::string cannot = check_outputs();
    if (!cannot.empty()) {
        std::fprintf(stderr, "brakmoor-capture: %s\n", cannot.c_str());
        return 1;
    }

    // How many frames the run will take, for the progress and interruption messages; 0 when
    // that cannot be told (no --to and no readable script).
    double end_ms = o.has_to ? double(o.to_ms) : script_end_ms("data/demoscript");
    std::uint64_t total = 0;
    if (o.has_to)
        total = std::uint64_t(std::floor(end_ms * o.rate.fps() / 1000.0 + 1e-9)) + 1;
    else if (end_ms >= 0.0)
        total = capture::first_frame_at_or_after(o.rate, end_ms);

    std::string too_large = check_sheet_size(end_ms);
    if (!too_large.empty()) {
        std::fprintf(stderr, "brakmoor-capture: %s; %s\n", too_large.c_str(),
                     capture::usage_text().c_str());
        return 2;
    }

    // Before SDL starts: SDL keeps a handler that is already there instead of turning the signal
    // into a quit event, which would end the capture as if it had finished. Calls restart: a
    // frame being written is finished, not cut by EINTR.
    catch_stop_signals(on_stop_signal, true);
    keep_gl_driver_loaded();
    dsys::set_tick_function(fixed_tick);
    app_set_config_hook(apply_size);
    set_flip_hook(on_flip);

    // The show's own start-up, failures and all.
    if (app_startup() == -1)
        return -1;
    cap.starting = false;
    capture::count_extension_calls();

    int status = 0;
    if (!cap.error.empty()) {
        status = 1;
    } else if (!o.runs_frames()) {
        // Only the loading screen or the sound was asked for: no frame needs drawing.
        if (stop_signal) {
            fail("interrupted during start-up");
        } else if (!o.audio_file.empty()) {
            std::uint64_t frames = capture::frames_in_range(o.rate, o.from_ms, o.has_to, o.to_ms,
                                                            script_end_ms("data/demoscript"));
            if (frames == 0)
                fail(empty_range_reason(script_end_ms("data/demoscript")));
            else
                add_sound(ffmpeg, frames);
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
            cap.video_target =
                cap.music.empty() ? o.video_file : capture::silent_video_name(o.video_file);
            std::string open_why =
                cap.video.open(ffmpeg, cap.video_target, gip.x, gip.y, o.rate, o.video_file);
            if (!open_why.empty())
                fail(open_why);
        }
        if (!o.sheet_file.empty()) {
            double every_ms = o.every_s * 1000.0;
            cap.next_thumb_ms = std::ceil(double(o.from_ms) / every_ms - 1e-9) * every_ms;
        }

        capture::BenchReport report;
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
            current_tick = capture::frame_tick(o.rate, first);
            ended = app_seek(current_tick, dsys::FrameGrid{o.rate.num, o.rate.den}) != 0;
        }
        std::uint64_t k = first;  // frames run so far, those before `first` by the seek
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
            current_tick = capture::frame_tick(o.rate, k);
            cap.frame = k;
            cap.frame_ms = t;
            cap.write_frame = capture::frame_in_range(o.rate, k, double(o.from_ms),
                                                      o.has_to ? double(o.to_ms) : 1e300);

            SDL_Event event;
            bool quit = false;
            while (SDL_PollEvent(&event)) {
                if (app_handle_event(event) == -1)
                    quit = true;
            }
            if (k == first)
                report.set_load_ms(ms_since(process_start));
            Clock::time_point frame_start = Clock::now();
            std::uint64_t calls_before = capture::gl_calls();
            int result = dsys::update_graphics();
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

        // Finished whatever stopped the loop, so that the video written so far plays.
        if (!o.video_file.empty()) {
            std::string close_why = cap.video.close();
            if (!close_why.empty())
                fail(close_why);
        }
        if (stop == Stop::SIGNAL) {
            // What was written stays; the sheet and the report, which sum up the whole range,
            // are not made from a part of it.
            std::string at = "interrupted at frame " + std::to_string(k);
            if (total > 0)
                at += " of " + std::to_string(total);
            fail(at);
        } else if (cap.error.empty() && cap.frames_written == 0) {
            if (stop == Stop::SCRIPT_END)
                fail("no frame fell in the range: the demo ends before --from");
            else if (stop == Stop::QUIT)
                fail("no frame fell in the range: the window was closed before --from");
            else
                fail(
                    "no frame fell in the range: no frame time at this rate lies between --from "
                    "and --to");
        } else if (cap.error.empty() && !o.sheet_file.empty()) {
            std::string sheet_why = cap.sheet.write(o.sheet_file);
            if (!sheet_why.empty())
                fail(sheet_why);
        }
        if (cap.error.empty())
            add_sound(ffmpeg, cap.frames_written);
        if (!cap.error.empty() && !o.video_file.empty() && cap.video_target != o.video_file) {
            std::error_code ec;
            std::filesystem::rename(cap.video_target, o.video_file,
                                    ec);  // what was written, silent
        }
        if (cap.error.empty() && o.bench)
            std::fputs(o.json ? report.json(o.rate.text).c_str() : report.table().c_str(), stdout);
        if (!cap.error.empty())
            status = 1;
    }

    if (!cap.error.empty())
        std::fprintf(stderr, "brakmoor-capture: %s\n", cap.error.c_str());
    app_shutdown();
    // The shell's convention for a program ended by a signal: 128 + its number.
    if (stop_signal)
        return 128 + stop_signal;
    return status;
}
