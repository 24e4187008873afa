// The show run with options and the working mode: keys, reload on change, the time display.
#include "devmode.h"

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "app.h"
#include "check.h"
#include "dsys/part.h"
#include "orvalis/contentfile.h"
#include "orvalis/platform.h"
#include "orvalis/renderstate.h"
#include "playback.h"
#include "timedisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

// The session the flip hook draws the display for; set while a session with --dev exists.
ShowSession *displayed = nullptr;
std::vector<std::string> display_lines;
FlipHook earlier_hook = nullptr;  // the hook that was set before, run after the display

void draw_display_before_flip()
{
    if (displayed && displayed->display_on())
        draw_time_display(display_lines);
    if (earlier_hook)
        earlier_hook();
}

// The script as the reader would take it: a regular file within the reader's size limit.
std::string read_script(const std::string &path, bool &ok, std::string &why)
{
    std::string text;
    std::FILE *f = open_content_file(path.c_str(), "rb", MAX_SCRIPT_FILE_BYTES, &why);
    ok = f != nullptr;
    if (!f)
        return text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

}  // namespace

ShowSession::ShowSession(const ShowOptions &o) : options(o)
{
    if (o.has_loop) {
        loop_on = true;
        loop_from = o.loop_from;
        loop_to = o.loop_to;
    }
    ScriptCheck check;
    if (check_script_file(script_path, show_part_names(), check))
        end_ms = check.end_ms;
    if (!o.has_loop) {
        loop_from = 0;
        loop_to = end_ms;
    }
    if (o.dev) {
        app_use_pausable_clock();
        // The demo plays a private copy, so that a broken edit leaves the last good one running.
        char name[] = "/tmp/brakmoor-script-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            snapshot = name;
            take_script(false);
        }
        displayed = this;
        earlier_hook = set_flip_hook(draw_display_before_flip);
    }
    unsigned long start = o.has_from ? o.from_ms : (o.has_loop ? o.loop_from : 0);
    if (start > 0 || o.dev)
        over = app_seek(start) == -1;
    last_check = last_frame = Clock::now();
}

ShowSession::~ShowSession()
{
    if (displayed == this) {
        displayed = nullptr;
        set_flip_hook(earlier_hook);
        earlier_hook = nullptr;
    }
    if (!snapshot.empty()) {
        std::remove(snapshot.c_str());
        dsys::set_script_name(script_path.c_str());
    }
}

unsigned long ShowSession::now() const
{
    return dsys::demo_time();
}

bool ShowSession::take_script(bool report)
{
    std::string why;
    bool ok = false;
    const std::string text = read_script(script_path, ok, why);
    struct stat st;
    if (stat(script_path.c_str(), &st) == 0) {
        seen_mtime = stat_modified(st);
        seen_size = st.st_size;
    }
    if (!ok) {
        std::fprintf(stderr, "%s: cannot be read: %s; the last good script goes on\n",
                     script_path.c_str(), why.c_str());
        return false;
    }
    ScriptCheck check = check_script_text(text, show_part_names());
    if (report)
        std::fputs(format_problems(script_path, check).c_str(), stderr);
    if (check.has_invalid_lines()) {
        std::fprintf(stderr, "%s: invalid lines; the last good script goes on\n",
                     script_path.c_str());
        return false;
    }
    std::ofstream out(snapshot, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: could not be written; the last good script goes on\n",
                     snapshot.c_str());
        return false;
    }
    dsys::set_script_name(snapshot.c_str());
    end_ms = check.end_ms;
    if (!options.has_loop && loop_to == 0)
        loop_to = end_ms;
    return true;
}

bool ShowSession::reload()
{
    if (snapshot.empty())
        return false;
    const unsigned long at = now();
    if (!take_script(true))
        return false;
    go_to(at);
    return true;
}

void ShowSession::watch_file()
{
    Clock::time_point t = Clock::now();
    if (t - last_check < std::chrono::seconds(1))
        return;
    last_check = t;
    struct stat st;
    if (stat(script_path.c_str(), &st) != 0)
        return;
    if (stat_modified(st).tv_sec != seen_mtime.tv_sec ||
        stat_modified(st).tv_nsec != seen_mtime.tv_nsec || st.st_size != seen_size)
        reload();
}

void ShowSession::go_to(unsigned long ms)
{
    // The frame at the script's end draws nothing: the last one to show is just before it.
    if (end_ms > 0 && ms >= end_ms)
        ms = end_ms - 1;
    over = app_seek(ms) == -1;
}

bool ShowSession::handle_key(SDLKey key)
{
    const unsigned long t = now();
    const auto back = [t](unsigned long d) { return t > d ? t - d : 0; };
    switch (key) {
    case SDLK_SPACE:
        app_set_paused(!app_paused());
        return true;
    case SDLK_LEFT:
        go_to(back(1000));
        return true;
    case SDLK_RIGHT:
        go_to(t + 1000);
        return true;
    case SDLK_PAGEUP:
        go_to(back(10000));
        return true;
    case SDLK_PAGEDOWN:
        go_to(t + 10000);
        return true;
    case SDLK_HOME:
        go_to(loop_on ? loop_from : 0);
        return true;
    case SDLK_LEFTBRACKET:
        loop_from = t;
        if (loop_to <= loop_from)
            loop_to = end_ms > loop_from ? end_ms : loop_from + 1000;
        return true;
    case SDLK_RIGHTBRACKET:
        loop_to = t;
        if (loop_from >= loop_to)
            loop_from = 0;
        return true;
    case SDLK_l:
        loop_on = !loop_on;
        return true;
    case SDLK_r:
        reload();
        return true;
    case SDLK_F1:
        display = !display;
        return true;
    default:
        return false;
    }
}

bool ShowSession::pass()
{
    bool go_on = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (app_handle_event(event) == -1)
            go_on = false;
        else if (options.dev && event.type == SDL_KEYDOWN)
            handle_key(event.key.keysym.sym);
    }
    if (options.dev)
        watch_file();

    unsigned long t = now();
    if (options.has_to && t >= options.to_ms && dsys::demo_running())
        return false;
    if (loop_on && t >= loop_to) {
        over = app_seek(loop_from) == -1;
        t = now();
    }
    if (over)
        return false;

    if (displayed == this && display) {
        std::vector<std::string> names;
        for (dsys::Part *p : dsys::running_parts())
            names.push_back(p->get_name() ? p->get_name() : "(unnamed)");
        display_lines =
            time_display_lines(t, names, fps, frame_ms, app_paused(), loop_on, loop_from, loop_to);
    }
    if (!app_frame())
        go_on = false;

    Clock::time_point f = Clock::now();
    frame_ms = std::chrono::duration<double, std::milli>(f - last_frame).count();
    last_frame = f;
    // Smoothed, so the number can be read.
    const double rate = frame_ms > 0.0 ? 1000.0 / frame_ms : 0.0;
    fps = fps == 0.0 ? rate : 0.9 * fps + 0.1 * rate;
    return go_on;
}

int app_run_with(const ShowOptions &options)
{
    if (app_startup() == -1)
        return -1;
    // The music follows every seek and pause of the show.
    app_set_seek_hook(app_music_seek);
    app_set_pause_hook(app_music_pause);
    {
        ShowSession session(options);
        while (session.pass()) {
            // As in the plain show: without a running demo nothing changes until an event comes.
            // The working mode goes on passing, to see a script that appears.
            if (!options.dev && !dsys::demo_running())
                SDL_WaitEvent(nullptr);
        }
    }
    app_shutdown();
    return 0;
}
