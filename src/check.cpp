// The script check: walks the script's lines as the demo's reader parses them and follows the
// part names through it, reporting instead of running; and the configuration the show refuses.
#include "check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "dsys/musicdecoder.h"
#include "dsys/script.h"
#include "orvalis/config.h"
#include "orvalis/contentfile.h"
#include "orvalis/log.h"
#include "orvalis/platform.h"
#include "orvalis/printable.h"
#include "showcontent.h"

namespace {

// What the script has done to the part names so far.
struct Names {
    // Renames rewrite both sets, so they hold the names as they stand at the line being checked. A
    // name enters running once it is known to be registered and leaves it when the part ends or is
    // renamed, so running stays a subset of registered.
    std::set<std::string> registered;
    std::set<std::string> running;

    bool known(const std::string &n) const { return registered.count(n) != 0; }
};

// Takes one script: line() for the lines in file order, then finish() once. The time and name
// checks depend on what earlier lines left behind, so a checker can't be reused for a second
// script.
class Checker {
public:
    Checker(const std::vector<std::string> &names)
    {
        state.registered.insert(names.begin(), names.end());
    }

    void line(long number, const char *text, bool cut);
    ScriptCheck finish();

private:
    // Files the finding under `current`, which line() and finish() must set before anything is
    // reported. `invalid` marks lines the reader skips or drops.
    void problem(const std::string &message, bool invalid = false)
    {
        result.problems.push_back({current, message, invalid});
    }
    void command(const dsys::ScriptLine &line);
    // Reports an unknown name as a side effect, so commands that change no state here call it for
    // the report alone and ignore the result.
    bool needs_part(const std::string &name)
    {
        if (state.known(name))
            return true;
        problem("no part is named '" + name + "' here");
        return false;
    }

    Names state;
    ScriptCheck result;
    long current = 0;
    bool seen_command = false;
    // The latest command time so far, not the time of the line before.
    unsigned long last_ms = 0;
};

void Checker::line(long number, const char *text, bool cut)
{
    current = number;
    // Counted before the comment test, so comment lines are part of the total and of the numbers
    // in the messages.
    result.lines = number;
    const dsys::ScriptLine line = dsys::parse_script_line(text);
    if (line.comment)
        return;  // the rest of a long comment is comment too

    if (cut)
        problem("line longer than " + std::to_string(dsys::SCRIPT_LINE_SIZE - 1) +
                    " characters: the rest of it is skipped",
                true);
    if (line.command < 0) {
        problem("invalid line: " + line.problem, true);
        return;
    }
    // Tested after the syntax check: an unreadable line past "end." is still reported as invalid.
    // Returning here keeps the end time and the name sets as "end." left them.
    if (result.has_end) {
        problem("'" + line.word + "' after \"end.\" never runs");
        return;
    }
    const unsigned long ms = line.time.ms;
    // With times 1000, 500 and 800, both 500 and 800 are reported against 1000, because an earlier
    // time never lowers last_ms. The command is still followed below, since it runs late rather
    // than not at all.
    if (seen_command && ms < last_ms)
        problem("time " + std::to_string(ms) + " comes before the previous command's " +
                std::to_string(last_ms) + ": it waits for that one");
    if (!seen_command || ms > last_ms)
        last_ms = ms;
    seen_command = true;
    command(line);
}

void Checker::command(const dsys::ScriptLine &line)
{
    // "end." records its own time and needs no argument check. Other commands record last_ms, so a
    // script with 1000 then 500 and no "end." ends at 1000.
    if (line.command == dsys::CMD_END) {
        result.has_end = true;
        result.end_ms = line.time.ms;
        return;
    }
    result.end_ms = last_ms;
    // The command word was recognised but its arguments were not accepted. The cases below index
    // a[0] and a[1] without looking at the size, so a faulty line must not reach them.
    if (line.fault != dsys::LINE_OK) {
        problem("invalid line: " + line.problem, true);
        return;
    }
    const std::vector<std::string> &a = line.args;
    switch (line.command) {
    case dsys::CMD_START_PART:
        if (needs_part(a[0]))
            state.running.insert(a[0]);
        break;
    case dsys::CMD_END_PART:
        // erase() gives 0 when the part was not running. An unknown name stops at needs_part, so
        // it gets one message and not two.
        if (needs_part(a[0]) && !state.running.erase(a[0]))
            problem("part '" + a[0] + "' is ended before it is started");
        break;
    case dsys::CMD_FADE: {
        const float to = std::strtof(a[1].c_str(), nullptr);
        if (to < 0.0f || to > 1.0f)
            problem("fade darkness " + a[1] + " is outside 0 to 1 and is taken as " +
                    (to < 0.0f ? "0" : "1"));
        break;
    }
    case dsys::CMD_RENAME_PART: {
        if (!needs_part(a[0]))
            break;
        // The old name goes before the new one is looked up, so renaming a part to its own name is
        // no clash: it is erased, found free and put back, still running if it was.
        state.registered.erase(a[0]);
        const bool was_running = state.running.erase(a[0]) != 0;
        // On a clash the old name stays out of both sets, so later lines that use it are reported
        // as well. The entries of the part that already has the new name are untouched.
        if (state.known(a[1])) {
            problem("rename onto '" + a[1] + "', which another part has: '" + a[0] +
                    "' can no longer be reached");
            break;
        }
        state.registered.insert(a[1]);
        if (was_running)
            state.running.insert(a[1]);
        break;
    }
    case dsys::CMD_SET_RTARGET:
        // The number is read after the first letter: "t3" gives 3 and passes, "t4" gives 4 and is
        // reported. The part name is checked afterwards either way, so one line can yield two
        // findings.
        if (a[1] != "fb" && std::strtol(a[1].c_str() + 1, nullptr, 10) > 3)
            problem("there is no render target '" + a[1] + "' (t0-t3)");
        needs_part(a[0]);
        break;
    case dsys::CMD_SET_CLEAR:
        needs_part(a[0]);
        break;
    }
}

ScriptCheck Checker::finish()
{
    if (!result.has_end) {
        // An empty file has its first line, where the "end." is missing, all the same.
        current = result.lines > 0 ? result.lines : 1;
        problem("no \"end.\": the demo ends when the file runs out");
    }
    return result;
}

// Reads `f` line by line as the reader does: CR LF as LF, long lines cut, no further than its
// size limit.
ScriptCheck check_stream(std::FILE *f, const std::vector<std::string> &names)
{
    Checker checker(names);
    char line[dsys::SCRIPT_LINE_SIZE];
    long number = 0;
    bool cut = false;
    while (dsys::read_script_line(f, line, &cut)) {
        ++number;
        checker.line(number, line, cut);
    }
    return checker.finish();
}

}  // namespace

bool ScriptCheck::has_invalid_lines() const
{
    for (const ScriptProblem &p : problems)
        if (p.invalid_line)
            return true;
    return false;
}

const std::vector<std::string> &show_part_names()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const showcontent::PartContent &p : showcontent::SHOW_PARTS)
            n.push_back(p.name);
        return n;
    }();
    return names;
}

ScriptCheck check_script_text(const std::string &text, const std::vector<std::string> &names)
{
    // The stream is given a writable buffer, so the const text is copied; the copy must outlive
    // the stream closed below.
    std::string copy = text;
    std::FILE *f = open_memory_stream(&copy[0], copy.size());
    if (!f)
        return Checker(names).finish();
    ScriptCheck result = check_stream(f, names);
    std::fclose(f);
    return result;
}

// On failure `result` is left as the caller passed it, and `why` is handed on to the opening call.
bool check_script_file(const std::string &path, const std::vector<std::string> &names,
                       ScriptCheck &result, std::string *why)
{
    std::FILE *f = open_content_file(path.c_str(), "rb", MAX_SCRIPT_FILE_BYTES, why);
    if (!f)
        return false;
    result = check_stream(f, names);
    std::fclose(f);
    return true;
}

std::string format_problems(const std::string &file, const ScriptCheck &check)
{
    // Messages quote words from the script, so they go through printable() just as the file name
    // does.
    std::string out;
    for (const ScriptProblem &p : check.problems)
        out += printable(file) + ":" + std::to_string(p.line) + ": " + printable(p.message) + "\n";
    return out;
}

namespace {

// The values of orvalis.conf the show refuses before it opens a window, and a music file it
// cannot play, as "PATH:LINE: reason" lines on the line of each key, in line order.
std::vector<std::pair<long, std::string>> config_problems(const char *path,
                                                          const GraphicsInitParameters &gip)
{
    std::vector<std::pair<long, std::string>> found;
    const auto add = [&](const char *key, const std::string &reason) {
        found.emplace_back(config_key_line(path, key), reason);
    };
    int red = 0, green = 0, blue = 0;
    // A window takes the desktop's depth, whatever bpp says; full screen takes bpp.
    const bool own_depth = gip.fullscreen || gip.desktop;
    if (own_depth && !channel_bits_for_bpp(gip.bpp, red, green, blue))
        add("bpp", "Tried to set unsupported pixel format: " + std::to_string(gip.bpp) + " bpp");
    // "desktop" takes the screen's own size, which only the screen knows.
    if (!gip.desktop) {
        GraphicsInitParameters asked = gip;
        // The desktop's depth is not known here: the deepest (32 bits) gives the narrowest
        // row a window may have.
        if (!own_depth)
            asked.bpp = 32;
        const std::string reason = resolution_failure(asked);
        if (!reason.empty())
            add("resolution", reason);
    }
    if (!gip.music.empty()) {
        std::string why;
        if (!dsys::open_music(gip.music, why))
            add("music", "music: " + why + "; the show plays silently");
    }
    // Findings were added in the order of the checks. The sort compares line numbers alone, and
    // being stable it keeps that order for keys on the same line.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return found;
}

}  // namespace

// A problem in the configuration doesn't stop the script from being checked, so one run shows
// both. An unreadable script ends the run at once with 1.
int run_check()
{
    int status = 0;
    const char *config = showcontent::CONFIG_FILE;
    try {
        const GraphicsInitParameters gip = LoadGraphicsContextConfig(config);
        for (const auto &p : config_problems(config, gip)) {
            std::printf("%s:%ld: %s\n", printable(config).c_str(), p.first,
                        printable(p.second).c_str());
            status = 1;
        }
    } catch (const EngineException &e) {
        std::printf("%s: %s\n", config, e.reason.c_str());
        status = 1;
    }
    // Asked even when loading threw above, so it must not depend on the loaded settings.
    const std::string stop = config_stop_problem(config);
    if (!stop.empty()) {
        std::printf("%s\n", stop.c_str());
        status = 1;
    }
    const char *script = showcontent::SCRIPT_FILE;
    ScriptCheck check;
    std::string why;
    if (!check_script_file(script, show_part_names(), check, &why)) {
        std::printf("%s: cannot be read: %s\n", script, why.c_str());
        return 1;
    }
    std::fputs(format_problems(script, check).c_str(), stdout);
    if (!check.clean())
        return 1;
    // A clean script prints this line only if the configuration was clean too.
    if (status == 0)
        std::printf("%s: no problems\n", script);
    return status;
}
