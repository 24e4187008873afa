// The script check: reads the script line by line as the demo's reader does and follows the
// part names through it, reporting instead of running.
#include "check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "dsys/script.h"
#include "orvalis/config.h"
#include "orvalis/contentfile.h"
#include "orvalis/log.h"
#include "orvalis/platform.h"
#include "orvalis/printable.h"
#include "showcontent.h"

namespace {

bool is_blank(char c)
{
    return c != '\n' && std::isspace(static_cast<unsigned char>(c));
}
bool is_digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool is_line_end(char c)
{
    return c == '\0' || c == '\n';
}

// What the script has done to the part names so far.
struct Names {
    std::set<std::string> registered;
    std::set<std::string> running;

    bool known(const std::string &n) const { return registered.count(n) != 0; }
};

class Checker {
public:
    Checker(const std::vector<std::string> &names)
    {
        state.registered.insert(names.begin(), names.end());
    }

    void line(long number, const char *text, bool cut);
    // A line the reader skips unread (it starts with a NUL byte): counted, nothing to check.
    void unread_line(long number) { current = result.lines = number; }
    ScriptCheck finish();

private:
    void problem(const std::string &message, bool invalid = false)
    {
        result.problems.push_back({current, message, invalid});
    }
    void command(const std::string &word, const char *argument);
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
    unsigned long last_ms = 0;
    unsigned long ms = 0;
};

void Checker::line(long number, const char *text, bool cut)
{
    current = number;
    result.lines = number;
    const char *p = text;
    while (is_blank(*p))
        ++p;
    if (*p == '#' || *p == '\n')
        return;  // the rest of a long comment is comment too

    if (cut)
        problem("line longer than " + std::to_string(dsys::SCRIPT_LINE_SIZE - 1) +
                    " characters: the rest of it is skipped",
                true);
    const dsys::ScriptTime time = dsys::parse_script_time(p);
    if (!time.in_range) {
        problem("invalid line: time out of range: " + time.written + " (0 to " +
                    std::to_string(dsys::MAX_SCRIPT_TIME) + " ms)",
                true);
        return;
    }
    ms = time.ms;
    while (is_digit(*p) || is_blank(*p))
        ++p;
    if (is_line_end(*p)) {
        problem("invalid line: no command after the time", true);
        return;
    }
    const char *word = p;
    while (!is_line_end(*p) && !is_blank(*p))
        ++p;
    const std::string w(word, std::size_t(p - word));
    static const char *const commands[] = {"start_part",  "end_part",  "end.", "rename_part",
                                           "set_rtarget", "set_clear", "fade"};
    bool found = false;
    for (const char *c : commands)
        found = found || w == c;
    if (!found) {
        problem("invalid line: unknown command '" + w + "'", true);
        return;
    }
    if (result.has_end) {
        problem("'" + w + "' after \"end.\" never runs");
        return;
    }
    if (seen_command && ms < last_ms)
        problem("time " + std::to_string(ms) + " comes before the previous command's " +
                std::to_string(last_ms) + ": it waits for that one");
    if (!seen_command || ms > last_ms)
        last_ms = ms;
    seen_command = true;

    while (is_blank(*p))
        ++p;
    command(w, is_line_end(*p) ? nullptr : p);
}

void Checker::command(const std::string &w, const char *arg_text)
{
    std::string arg;
    if (arg_text) {
        arg = arg_text;
        if (!arg.empty() && arg.back() == '\n')
            arg.pop_back();
    }
    const std::vector<std::string> words = dsys::split_script_words(arg);
    if (w == "end.") {
        result.has_end = true;
        result.end_ms = ms;
        return;
    }
    result.end_ms = last_ms;
    if (w == "start_part" || w == "end_part") {
        if (!arg_text) {
            problem("invalid line: " + w + " without a part name", true);
            return;
        }
        if (!needs_part(arg))
            return;
        if (w == "start_part")
            state.running.insert(arg);
        else if (!state.running.erase(arg))
            problem("part '" + arg + "' is ended before it is started");
        return;
    }
    if (w == "fade") {
        // "fade MS DARKNESS", as the reader takes it: digits first, then a whole number.
        char *end = nullptr;
        if (words.size() < 2 || !is_digit(words[0][0]) ||
            (std::strtof(words[1].c_str(), &end), end == words[1].c_str() || *end != '\0')) {
            problem("invalid line: fade needs a duration in ms and a darkness (0 to 1)", true);
            return;
        }
        const float to = std::strtof(words[1].c_str(), nullptr);
        if (to < 0.0f || to > 1.0f)
            problem("fade darkness " + words[1] + " is outside 0 to 1 and is taken as " +
                    (to < 0.0f ? "0" : "1"));
        return;
    }
    if (words.size() < 2) {
        problem("invalid line: " + w + " needs a part name and a value", true);
        return;
    }
    if (w == "rename_part") {
        if (!needs_part(words[0]))
            return;
        state.registered.erase(words[0]);
        const bool was_running = state.running.erase(words[0]) != 0;
        if (state.known(words[1])) {
            problem("rename onto '" + words[1] + "', which another part has: '" + words[0] +
                    "' can no longer be reached");
            return;
        }
        state.registered.insert(words[1]);
        if (was_running)
            state.running.insert(words[1]);
    } else if (w == "set_rtarget") {
        const std::string &t = words[1];
        const bool well_formed = t == "fb" || (t.size() >= 2 && t[0] == 't' && is_digit(t[1]));
        if (!well_formed) {
            problem("invalid line: render target '" + t + "' is neither fb nor t0-t3", true);
            return;
        }
        if (t != "fb" && std::strtol(t.c_str() + 1, nullptr, 10) > 3)
            problem("there is no render target '" + t + "' (t0-t3)");
        needs_part(words[0]);
    } else if (w == "set_clear") {
        if (words[1] != "true" && words[1] != "false") {
            problem("invalid line: set_clear takes true or false, not '" + words[1] + "'", true);
            return;
        }
        needs_part(words[0]);
    }
}

ScriptCheck Checker::finish()
{
    if (!result.has_end) {
        current = result.lines;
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
        if (line[0] == '\0')
            checker.unread_line(number);
        else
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
    std::string copy = text;
    std::FILE *f = open_memory_stream(&copy[0], copy.size());
    if (!f)
        return Checker(names).finish();
    ScriptCheck result = check_stream(f, names);
    std::fclose(f);
    return result;
}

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
    std::string out;
    for (const ScriptProblem &p : check.problems)
        out += printable(file) + ":" + std::to_string(p.line) + ": " + printable(p.message) + "\n";
    return out;
}

int run_check()
{
    int status = 0;
    try {
        LoadGraphicsContextConfig(showcontent::CONFIG_FILE);
    } catch (const EngineException &e) {
        std::printf("%s: %s\n", showcontent::CONFIG_FILE, e.reason.c_str());
        status = 1;
    }
    const std::string stop = config_stop_problem(showcontent::CONFIG_FILE);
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
    return check.clean() ? status : 1;
}
