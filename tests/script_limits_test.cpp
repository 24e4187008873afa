// Script times at the edge of 32 bits, lines of any length, blanks of every kind and CR LF: the
// runner (as the show runs it, its clock moving on to each pending time) and the check give every
// line the same verdict, and the capture tool takes the script's end from the same grammar.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "check.h"
#include "dsys/part.h"
#include "dsys/script.h"
#include "orvalis/contentfile.h"
#include "support/capture_helpers.h"
#include "support/glcontext.h"

namespace {

// Per line: "at MS" (it ran with the clock at MS), "range" (time out of range), "cut" (longer
// than the buffer: the rest skipped), "invalid" (any other invalid line, also one the runner
// drops without a word).
using Verdicts = std::map<long, std::set<std::string>>;

void write_file(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string kind_of(const std::string &message)
{
    if (message.find("time out of range") != std::string::npos)
        return "range";
    if (message.find("longer than 1023 characters") != std::string::npos)
        return "cut";
    return "invalid";
}

// The verdicts of the reader's messages in `said`.
void add_message_verdicts(const std::string &said, Verdicts &v)
{
    static const std::regex line_message(
        "^Skipping (invalid line|the rest of line) ([0-9]+): (.*)$");
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        if (end == std::string::npos)
            end = said.size();
        const std::string text = said.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(text, m, line_message))
            v[std::stol(m[2])].insert(m[1] == "the rest of line" ? "cut" : kind_of(m[3]));
        start = end + 1;
    }
}

// The reader's verdicts. Whenever nothing is due the clock moves on to the pending line's time,
// so a line runs at its own time unless a line above holds it back.
Verdicts reader_verdicts(const std::string &path, std::string &said)
{
    Verdicts v;
    dsys::ScriptStream *s = dsys::open_script(path.c_str());
    if (!s) {
        ADD_FAILURE() << "the reader refused " << path;
        return v;
    }
    StderrCapture capture;
    unsigned long now = 0;
    for (int step = 0; step < 100000; ++step) {
        dsys::ScriptCommand cmd;
        const int r = dsys::read_command(s, &cmd, now);
        if (r == -1)
            break;
        if (r == 1) {
            EXPECT_GT(cmd.time, now);
            now = cmd.time;
            continue;
        }
        v[s->line_count].insert("at " + std::to_string(now));
    }
    dsys::close_script(s);
    said = capture.finish();
    add_message_verdicts(said, v);
    return v;
}

class QuietPart : public dsys::Part {
public:
    explicit QuietPart(const char *name) : Part(name) {}
    void draw() override {}
};

// The runner's verdicts, on a registry of one part "a", with the clock moved on as above. A call
// that leaves nothing pending and ran nothing has dropped a command whose arguments do not fit.
Verdicts runner_verdicts(const std::string &path, std::string &said)
{
    Verdicts v;
    dsys::ScriptStream *s = dsys::open_script(path.c_str());
    if (!s) {
        ADD_FAILURE() << "the runner refused " << path;
        return v;
    }
    dsys::remove_all_parts();
    QuietPart a("a");
    dsys::add_part(&a);
    unsigned long now = 0;
    for (int step = 0; step < 100000; ++step) {
        StderrCapture capture;
        const int r = dsys::run_next_command(s, now);
        const std::string echo = capture.finish();
        said += echo;
        const bool ended =
            r == -1 && echo.size() >= 5 && echo.compare(echo.size() - 5, 5, "end.\n") == 0;
        if (r == 0 || ended)
            v[s->line_count].insert("at " + std::to_string(now));
        if (r == -1)
            break;
        if (r == 1 && s->line[0] != '\0') {
            EXPECT_GT(s->pending.time.ms, now);
            now = s->pending.time.ms;
        } else if (r == 1) {
            v[s->line_count].insert("invalid");
        }
    }
    dsys::close_script(s);
    dsys::remove_all_parts();
    add_message_verdicts(said, v);
    return v;
}

// The check's verdicts on the invalid lines (lines that run raise no problem of this kind).
Verdicts check_verdicts(const std::string &path, ScriptCheck &check)
{
    Verdicts v;
    EXPECT_TRUE(check_script_file(path, {"a"}, check));
    for (const ScriptProblem &p : check.problems)
        if (p.invalid_line)
            v[p.line].insert(kind_of(p.message));
    return v;
}

Verdicts without_runs(Verdicts v)
{
    for (auto it = v.begin(); it != v.end();) {
        for (auto w = it->second.begin(); w != it->second.end();)
            w = w->rfind("at ", 0) == 0 ? it->second.erase(w) : std::next(w);
        it = it->second.empty() ? v.erase(it) : std::next(it);
    }
    return v;
}

struct Case {
    const char *what;
    std::string script;
    Verdicts expected;
    const char *check_says = nullptr;  // a text the check's first message carries
};

TEST(ScriptLimits, RunnerAndCheckAgreeOnEveryLine)
{
    const std::string x1011(1011, 'x');  // "0 start_part " and these: 1024 characters
    const std::string x1010(1010, 'x');  // 1023 characters, a full buffer with no room left
    const Case cases[] = {
        {"the last time there is runs; one past it is out of range, not time 0",
         "4294967295 start_part a\n4294967296 end.\n",
         {{1, {"at 4294967295"}}, {2, {"range"}}},
         "4294967296"},
        {"eleven digits do not wrap to a time that comes",
         "99999999999 start_part a\n0 end.\n",
         {{1, {"range"}}, {2, {"at 0"}}},
         "99999999999"},
        {"digits past what the conversion holds are out of range, not its largest value",
         "0 start_part a\n000099999999999999999999999999 end.\n",
         {{1, {"at 0"}}, {2, {"range"}}},
         "000099999999999999999999999999"},
        {"a negative time is an invalid line and holds nothing back",
         "-5000 start_part a\n10 end.\n",
         {{1, {"range"}}, {2, {"at 10"}}},
         "-5000"},
        {"a plus sign before too many digits is out of range too",
         "+4294967296 start_part a\n10 end.\n",
         {{1, {"range"}}, {2, {"at 10"}}},
         "+4294967296"},
        {"a 5000-character line is one line, reported once; the next is line 2",
         "0 start_part " + std::string(5000, 'y') + "\n0 bogus\n20 end.\n",
         {{1, {"at 0", "cut"}}, {2, {"invalid"}}, {3, {"at 20"}}},
         "1023"},
        {"1024 characters are one too many",
         "0 start_part " + x1011 + "\n5 bogus\n",
         {{1, {"at 0", "cut"}}, {2, {"invalid"}}},
         "longer"},
        {"1023 characters and the line break are one whole line",
         "0 start_part " + x1010 + "\n5 bogus\n7 end.\n",
         {{1, {"at 0"}}, {2, {"invalid"}}, {3, {"at 7"}}},
         "no part is named"},  // the whole name, and no word of its being cut
        {"a long comment is one quiet line",
         "#" + std::string(3000, '#') + "\n5 bogus\n7 end.\n",
         {{2, {"invalid"}}, {3, {"at 7"}}},
         "bogus"},
        {"a command past a long run of blanks is lost, and said so",
         std::string(1100, ' ') + "0 start_part a\n5 end.\n",
         {{1, {"cut", "invalid"}}, {2, {"at 5"}}},
         "longer"},
        {"a long line that is due later is reported when it comes due",
         "0 start_part a\n300 start_part " + std::string(2000, 'y') + "\n400 end.\n",
         {{1, {"at 0"}}, {2, {"at 300", "cut"}}, {3, {"at 400"}}},
         "longer"},
        {"leading zeros keep the last time there is; -0 and +0 are command words",
         "00000000000000004294967295 set_clear a true\n-0 start_part a\n+0 start_part a\n",
         {{1, {"at 4294967295"}}, {2, {"invalid"}}, {3, {"invalid"}}},
         "-0"},
        {"a cut that takes a two-word command's second word drops the line",
         "0 set_clear a" + std::string(1100, ' ') + "true\n5 end.\n",
         {{1, {"cut", "invalid"}}, {2, {"at 5"}}},
         "longer"},
        {"every blank parts time and command; only spaces and tabs part two words",
         "0\v\fset_clear\ta \ttrue\n0\rstart_part\fa\n0 set_clear a\vtrue\n"
         "0 set_clear a\ftrue\n0 rename_part a\rb\n9 end.\n",
         {{1, {"at 0"}},
          {2, {"at 0"}},
          {3, {"invalid"}},
          {4, {"invalid"}},
          {5, {"invalid"}},
          {6, {"at 9"}}},
         "set_clear"},
        {"CR LF ends a line; a CR alone stays in the word before it",
         "0 set_clear a true\r\n0 set_clear a yes\r\n0 bogus\r\n0 set_clear a true\r",
         {{1, {"at 0"}}, {2, {"invalid"}}, {3, {"invalid"}}, {4, {"invalid"}}},
         "yes"},
        {"arguments that do not fit the command's shape drop the line",
         "0 fade 800 0.5z\n0 fade x 1\n0 set_rtarget a x1\n0 rename_part a\n0 fade 800 1\n"
         "0 set_rtarget a t7\n0 end. and more\n",
         {{1, {"invalid"}},
          {2, {"invalid"}},
          {3, {"invalid"}},
          {4, {"invalid"}},
          {5, {"at 0"}},
          {6, {"at 0"}},
          {7, {"at 0"}}},
         "fade"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("limits.txt", c.script);
        std::string said;
        const Verdicts runner = runner_verdicts("limits.txt", said);
        EXPECT_EQ(runner, c.expected) << said;
        ScriptCheck check;
        const Verdicts checked = check_verdicts("limits.txt", check);
        EXPECT_EQ(checked, without_runs(c.expected)) << format_problems("limits.txt", check);
        if (check.problems.empty())
            ADD_FAILURE() << "the check found nothing";
        else
            EXPECT_NE(check.problems[0].message.find(c.check_says), std::string::npos)
                << check.problems[0].message;
    }
}

// The check of the messages' wording, once: the time as written, the line as the file counts it.
TEST(ScriptLimits, MessagesNameTheTimeAsWrittenAndTheFilesLine)
{
    write_file("words.txt", "#\n-5000 start_part a\n0 start_part " + std::string(1500, 'y') +
                                "\n4294967296 end.\n");
    std::string said;
    reader_verdicts("words.txt", said);
    EXPECT_EQ(said,
              "Skipping invalid line 2: time out of range: -5000\n"
              "Skipping the rest of line 3: longer than 1023 characters\n"
              "Skipping invalid line 4: time out of range: 4294967296\n");
    ScriptCheck check;
    ASSERT_TRUE(check_script_file("words.txt", {"a"}, check));
    EXPECT_EQ(format_problems("s", check),
              "s:2: invalid line: time out of range: -5000 (0 to 4294967295 ms)\n"
              "s:3: line longer than 1023 characters: the rest of it is skipped\n"
              "s:3: no part is named '" +
                  std::string(1023 - 13, 'y') +
                  "' here\n"
                  "s:4: invalid line: time out of range: 4294967296 (0 to 4294967295 ms)\n"
                  "s:4: no \"end.\": the demo ends when the file runs out\n");
}

// The capture tool's end of the show (here: in its refusal of a contact sheet too large for the
// range up to the end) comes from the same lines: a time out of range or negative is no end,
// and a long line is one line, however its pieces look.
TEST(ScriptLimits, TheCaptureToolsEndFollowsTheSameLines)
{
    const std::string to_the_end = "asks for 2000 thumbnails from 0 to 199900 ms";
    const std::string cases[] = {
        "4294967296 end.\n200000 end.\n",
        "-5 end.\n200000 end.\n",
        "#" + std::string(1022, 'x') + "900000 end.\n200000 end.\n",
        "0 start_part part_pic\r\n200000 end.\r\n",
    };
    int n = 0;
    for (const std::string &script : cases) {
        SCOPED_TRACE(script.substr(0, 40));
        write_file("end.txt", script);
        ScriptCheck check;
        ASSERT_TRUE(check_script_file("end.txt", show_part_names(), check));
        EXPECT_EQ(check.end_ms, 200000u);
        const std::string dir = capture_test::make_show("end" + std::to_string(n++), script);
        ASSERT_NE(dir, "");
        const capture_test::RunResult r =
            capture_test::run_capture({"--fps", "10", "--every", "0.1", "--sheet", "big.png"}, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(to_the_end), std::string::npos) << r.err;
    }
}

}  // namespace
