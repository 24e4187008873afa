// The working mode: keys, the script and the content reloaded on change, the last problem.
#include "workingmode.h"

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

WorkingMode::WorkingMode(Show &show, PlayRange &r) : ShowLayer(show), range(r)
{
    // The demo plays a private copy, so that a broken edit leaves the last good one running.
    char name[] = "/tmp/brakmoor-script-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) {
        close(fd);
        snapshot = name;
        take_script(false, range.start());
    }
    content = std::make_unique<ContentReload>(
        show.parts(),
        [this](const std::string &file, const std::string &line) {
            if (line.empty())
                problem_fixed(file);
            else
                problem(file, line);
        },
        [this] { reload(); });
    // Even at 0: the snapshot plays from the top.
    show.seek(range.start());
}

WorkingMode::~WorkingMode()
{
    if (!snapshot.empty()) {
        std::remove(snapshot.c_str());
        dsys::set_script_name(script_path.c_str());
    }
}

bool WorkingMode::before_frame()
{
    // The script and what a part was built from are brought in between frames, the show kept
    // at its time; the files are looked at on the reload's own thread.
    content->apply(range.now(), [this](unsigned long ms) { show.seek(ms); });
    return true;
}

bool WorkingMode::past_end()
{
    hold_at_end();
    return true;
}

bool WorkingMode::at_end()
{
    // Only the maker ends a working session: it holds its last frame.
    hold_at_end();
    return true;
}

void WorkingMode::before_flip()
{
    const std::string shown = shown_problem();
    if (!shown.empty())
        draw_problem_display(wrap_display_text(shown));
}

bool WorkingMode::take_script(bool report, unsigned long at)
{
    std::string why;
    bool ok = false;
    const std::string text = read_script(script_path, ok, why);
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
    range.set_script_end(check.end_ms);
    return true;
}

void WorkingMode::problem(const std::string &file, const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    problem_file = file;
    problem_line = line;
    problem_since = Clock::now();
}

void WorkingMode::problem_fixed(const std::string &file)
{
    if (file == problem_file)
        problem_line.clear();
}

std::string WorkingMode::shown_problem() const
{
    if (problem_line.empty() ||
        Clock::now() - problem_since > std::chrono::seconds(PROBLEM_SECONDS))
        return "";
    return problem_line;
}

bool WorkingMode::reload()
{
    if (snapshot.empty())
        return false;
    const unsigned long at = range.now();
    if (!take_script(true, at))
        return false;
    go_to(at);
    return true;
}

void WorkingMode::hold_at_end()
{
    const unsigned long end_ms = range.script_end();
    if (end_ms == 0)
        return;  // nothing to hold but the frame on screen
    // The frame at the end draws nothing: the one to hold is just before it. Paused first, so
    // the clock cannot run on into the end between the seek and the pause.
    show.pause(true);
    if (show.seek(end_ms - 1) == -1)
        return;
    held = true;
}

void WorkingMode::go_to(unsigned long ms)
{
    // Held at the end, a seek plays on.
    if (held) {
        held = false;
        show.pause(false);
    }
    // The frame at the script's end draws nothing: the last one to show is just before it.
    const unsigned long end_ms = range.script_end();
    if (end_ms > 0 && ms >= end_ms)
        ms = end_ms - 1;
    show.seek(ms);
}

bool WorkingMode::handle_key(SDLKey key)
{
    const unsigned long t = range.now();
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
        go_to(range.looping() ? range.loop_start() : 0);
        return true;
    case SDLK_LEFTBRACKET:
        range.set_loop_start(t);
        return true;
    case SDLK_RIGHTBRACKET:
        range.set_loop_end(t);
        return true;
    case SDLK_l:
        range.set_looping(!range.looping());
        return true;
    case SDLK_r:
        reload();
        return true;
    default:
        return false;
    }
}
