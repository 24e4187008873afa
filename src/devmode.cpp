// The show run with options and the working mode: keys, reload on change, the time display.
#include "devmode.h"

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "check.h"
#include "dsys/part.h"
#include "orvalis/contentfile.h"
#include "timedisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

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

ShowSession::ShowSession(Show &show, const ShowOptions &o) : ShowLayer(show), options(o)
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
        // The demo plays a private copy, so that a broken edit leaves the last good one running.
        char name[] = "/tmp/brakmoor-script-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            snapshot = name;
            take_script(false, o.has_from ? o.from_ms : (o.has_loop ? o.loop_from : 0));
        }
        content = std::make_unique<ContentReload>(
            show.parts(), [this](const std::string &file, const std::string &line) {
                if (line.empty())
                    problem_fixed(file);
                else
                    problem(file, line);
            });
    }
    unsigned long start = o.has_from ? o.from_ms : (o.has_loop ? o.loop_from : 0);
    if (start > 0 || o.dev)
        over = show.seek(start) == -1;
    last_check = last_frame = Clock::now();
}

ShowSession::~ShowSession()
{
    if (!snapshot.empty()) {
        std::remove(snapshot.c_str());
        dsys::set_script_name(script_path.c_str());
    }
}

unsigned long ShowSession::now() const
{
    return dsys::demo_time();
}

bool ShowSession::take_script(bool report, unsigned long at)
{
    std::string why;
    bool ok = false;
    const std::string text = read_script(script_path, ok, why);
    struct stat st;
    if (stat(script_path.c_str(), &st) == 0) {
        seen_mtime = st.st_mtim;
        seen_size = st.st_size;
    }
    if (!ok) {
        // At start-up the show has said it already.
        if (report)
            problem(script_path,
                    script_path + ": cannot be read: " + why + "; the last good script goes on");
        return false;
    }
    ScriptCheck check = check_script_text(text, show_part_names());
    const std::string problems = format_problems(script_path, check);
    if (report)
        std::fputs(problems.c_str(), stderr);
    if (check.has_invalid_lines()) {
        // The first of them, with its line, is the one to see on the picture.
        problem(script_path, script_path + ": invalid lines; the last good script goes on");
        problem_line = problems.substr(0, problems.find('\n'));
        return false;
    }
    // Editors often empty a file before they write it: a script that would end the session
    // under the maker's hands is not taken. Only the maker ends a working session.
    if (!check.has_end) {
        problem(script_path, script_path + ": no \"end.\"; the last good script goes on");
        return false;
    }
    if (check.end_ms <= at) {
        problem(script_path, script_path + ": ends at " + format_demo_time(check.end_ms) +
                                 ", before " + format_demo_time(at) +
                                 "; the last good script goes on");
        return false;
    }
    std::ofstream out(snapshot, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        problem(snapshot, snapshot + ": could not be written; the last good script goes on");
        return false;
    }
    problem_fixed(script_path);
    dsys::set_script_name(snapshot.c_str());
    end_ms = check.end_ms;
    if (!options.has_loop && loop_to == 0)
        loop_to = end_ms;
    return true;
}

void ShowSession::problem(const std::string &file, const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    problem_file = file;
    problem_line = line;
    problem_since = Clock::now();
}

void ShowSession::problem_fixed(const std::string &file)
{
    if (file == problem_file)
        problem_line.clear();
}

std::string ShowSession::shown_problem() const
{
    if (problem_line.empty() ||
        Clock::now() - problem_since > std::chrono::seconds(PROBLEM_SECONDS))
        return "";
    return problem_line;
}

bool ShowSession::reload()
{
    if (snapshot.empty())
        return false;
    const unsigned long at = now();
    if (!take_script(true, at))
        return false;
    go_to(at);
    return true;
}

void ShowSession::watch_file()
{
    Clock::time_point t = Clock::now();
    // Called on every pass, but looks at the file at most once a second.
    if (t - last_check < std::chrono::seconds(1))
        return;
    last_check = t;
    struct stat st;
    if (stat(script_path.c_str(), &st) != 0)
        return;
    // Any difference counts, not only a newer time, so putting an older file back also reloads.
    if (st.st_mtim.tv_sec != seen_mtime.tv_sec || st.st_mtim.tv_nsec != seen_mtime.tv_nsec ||
        st.st_size != seen_size)
        reload();
}

void ShowSession::hold_at_end()
{
    over = false;
    if (end_ms == 0)
        return;  // nothing to hold but the frame on screen
    // The frame at the end draws nothing: the one to hold is just before it. Paused first, so
    // the clock cannot run on into the end between the seek and the pause.
    show.pause(true);
    if (show.seek(end_ms - 1) == -1)
        return;
    held = true;
}

void ShowSession::go_to(unsigned long ms)
{
    // Held at the end, a seek plays on.
    if (held) {
        held = false;
        show.pause(false);
    }
    // The frame at the script's end draws nothing: the last one to show is just before it.
    if (end_ms > 0 && ms >= end_ms)
        ms = end_ms - 1;
    over = show.seek(ms) == -1;
}

bool ShowSession::handle_key(SDLKey key)
{
    const unsigned long t = now();
    const auto back = [t](unsigned long d) { return t > d ? t - d : 0; };
    switch (key) {
    case SDLK_SPACE:
        held = false;
        show.pause(!show.paused());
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

void ShowSession::key(SDLKey key)
{
    if (options.dev)
        handle_key(key);
}

bool ShowSession::before_frame()
{
    if (options.dev) {
        watch_file();
        // What a part was built from is brought in between frames, the show kept at its time.
        content->apply(now(), [this](unsigned long ms) { over = show.seek(ms) == -1; });
    }

    unsigned long t = now();
    if (options.has_to && t >= options.to_ms && dsys::demo_running())
        return false;
    if (loop_on && t >= loop_to) {
        over = show.seek(loop_from) == -1;
        t = now();
    }
    if (over) {
        if (!options.dev)
            return false;
        hold_at_end();
    }

    if (options.dev && display) {
        std::vector<std::string> names;
        for (dsys::Part *p : dsys::running_parts())
            names.push_back(p->get_name() ? p->get_name() : "(unnamed)");
        display_lines =
            time_display_lines(t, names, fps, frame_ms, show.paused(), loop_on, loop_from, loop_to);
    }
    return true;
}

bool ShowSession::at_end()
{
    // The frame ran the script's "end.". The loop goes round (its end may lie at the script's
    // end, and a frame reads the clock a moment after the loop's check); a working session holds
    // its last frame; otherwise the show is over.
    if (loop_on && show.seek(loop_from) != -1)
        return true;
    if (!options.dev)
        return false;
    hold_at_end();
    return true;
}

void ShowSession::after_frame()
{
    Clock::time_point f = Clock::now();
    frame_ms = std::chrono::duration<double, std::milli>(f - last_frame).count();
    last_frame = f;
    // Smoothed, so the number can be read.
    const double rate = frame_ms > 0.0 ? 1000.0 / frame_ms : 0.0;
    fps = fps == 0.0 ? rate : 0.9 * fps + 0.1 * rate;
}

void ShowSession::before_flip()
{
    if (!options.dev)
        return;
    if (display)
        draw_time_display(display_lines);
    const std::string shown = shown_problem();
    if (!shown.empty())
        draw_problem_display(wrap_display_text(shown));
}

int check_range(ShowOptions &options)
{
    ScriptCheck check;
    if (!check_script_file(showcontent::SCRIPT_FILE, show_part_names(), check))
        return 0;  // the show says why, and keeps its loading screen
    if (!check.has_end && check.end_ms == 0)
        return 0;
    const std::string end = format_demo_time(check.end_ms);
    if (options.has_from && options.from_ms >= check.end_ms) {
        std::fprintf(stderr, "brakmoor: the show ends at %s, before --from\n", end.c_str());
        return 1;
    }
    if (options.has_loop && options.loop_from >= check.end_ms) {
        std::fprintf(stderr, "brakmoor: the show ends at %s, before the start of --loop\n",
                     end.c_str());
        return 2;
    }
    if (options.has_loop && options.loop_to > check.end_ms) {
        std::fprintf(stderr, "brakmoor: the show ends at %s: the loop ends there\n", end.c_str());
        options.loop_to = check.end_ms;
    }
    return 0;
}
