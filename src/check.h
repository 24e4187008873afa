// The script check: every problem of the demo script (and of orvalis.conf) found without playing
// it, without a window and without GL.
#ifndef BRAKMOOR_CHECK_H
#define BRAKMOOR_CHECK_H

#include <string>
#include <vector>

// One finding: the script line it is on and what is wrong.
struct ScriptProblem {
    long line = 0;
    std::string message;
    bool invalid_line = false;  // a line the reader skips or drops, not only a doubtful one
};

struct ScriptCheck {
    std::vector<ScriptProblem> problems;  // in line order
    long lines = 0;  // lines as the reader counts them
    bool has_end = false;  // an "end." line
    unsigned long end_ms = 0;  // its time; without one, the last command's time

    bool clean() const { return problems.empty(); }
    bool has_invalid_lines() const;
};

// The names the show's parts register under (showcontent::SHOW_PARTS), in construction order.
const std::vector<std::string> &show_part_names();

// Checks the script text as the reader would read it against parts registered under `names`:
// invalid lines, names no part answers to (renames followed through the script), times that go
// backwards, parts ended before they are started, a missing "end.", commands after "end.".
ScriptCheck check_script_text(const std::string &text, const std::vector<std::string> &names);
// The same for a file, opened as the reader opens it; false (and nothing checked, the reason in
// `why` when given) when it cannot be read.
bool check_script_file(const std::string &path, const std::vector<std::string> &names,
                       ScriptCheck &result, std::string *why = nullptr);

// "FILE:LINE: message" lines of a check.
std::string format_problems(const std::string &file, const ScriptCheck &check);

// brakmoor --check in the working folder: prints every problem of orvalis.conf (values the show
// refuses before it opens a window, a music file it cannot play, where reading stops) and of
// data/demoscript on stdout, one line each, and 1; when both are clean, one line saying so, and 0.
int run_check();

#endif
