// Demo script: lines come due on the demo clock, run in file order and are echoed on stderr.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/script.h"
#include "dsys/timer.h"
#include "support/glcontext.h"
#include "support/faketick.h"

namespace {

// Every start of a part is appended here as "name;".
std::string start_log;

// Logs its name before handing on to Part::start, so start_log shows which parts were really
// started and in which order, apart from what the echo claims.
class LogPart : public dsys::Part {
public:
    explicit LogPart(const char *n) : Part(n) {}
    void draw() override {}
    void start() override
    {
        start_log += std::string(get_name()) + ";";
        Part::start();
    }
};

// The binary mode keeps CR and LF bytes as the cases spell them. A failed open ends only this
// helper, since ASSERT_NE returns from the function it stands in; the caller goes on.
void write_file(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// One call of run_due_commands and all that it may be seen to do. Steps run in order on the same
// open script, so each one continues where the last stopped.
struct Step {
    uint32_t at;  // ms of the demo clock
    // 0 while the script goes on, -1 from the call that reaches "end." or the end of the file, 1
    // once the demo is no longer running.
    int result;  // of run_due_commands
    std::string echo;  // everything written to stderr in this step
    std::string starts;  // parts started in this step
};

struct Case {
    const char *what;
    std::string script;
    std::vector<Step> steps;
};

// "0 start_part " is 13 characters, so 1010 more make 1023.
const std::string long_name(1023 - 13, 'y');  // fills the line buffer after "0 start_part "
// Brings that line to 2000 characters, 977 of them past the buffer.
const std::string long_tail(2000 - 1023, 'z');
// With its CR, this line fills the line buffer exactly; its LF comes after.
const std::string cr_name(1023 - 13 - 1, 'w');

// Each step's time counts from the start of the demo. A two-word command or fade that lacks a
// usable argument is dropped without a message and ends the frame with 0, so the lines after it
// need another step at the same time: in the t7 and x1 case, the first call stops at x1 and only
// the second starts b. An invalid line, by contrast, is reported and the same call reads on. When
// the file runs out, the call that ran its last line already returns -1.
std::vector<Case> cases()
{
    return {
        {"same time runs in one frame, in file order",
         "0 start_part b\n0   start_part a\n10 end.\n",
         {{0, 0, "start_part(b)\nstart_part(a)\n", "b;a;"},
          {9, 0, "", ""},
          {10, -1, "end.\n", ""}}},
        {"a later time blocks an earlier one below it",
         "100 start_part a\n50 start_part b\n",
         {{60, 0, "", ""}, {100, -1, "start_part(a)\nstart_part(b)\n", "a;b;"}}},
        {"a negative time is an invalid line and blocks nothing",
         "-5 start_part a\n0 start_part b\n",
         {{0, -1, "Skipping invalid line 1: time out of range: -5\nstart_part(b)\n", "b;"}}},
        {"a plus sign makes the time the command word",
         "+500 start_part a\n600 start_part b\n",
         {{499, 0, "", ""},
          {500, 0, "Skipping invalid line 1: Unrecognized command +500\n", ""},
          {600, -1, "start_part(b)\n", "b;"}}},
        {"a second number is skipped with the blanks",
         "1000 2000 start_part a\n",
         {{999, 0, "", ""}, {1000, -1, "start_part(a)\n", "a;"}}},
        {"a trailing blank is part of the name",
         "0 start_part a \n0 start_part a\n",
         {{0, -1, "start_part(a ) ERROR\nstart_part(a)\n", "a;"}}},
        {"t7 is echoed with ERROR, x1 is dropped and ends the frame",
         "0 set_rtarget a t7\n0 set_rtarget a x1\n0 start_part b\n",
         {{0, 0, "set_rtarget(a, t7) ERROR\n", ""}, {0, -1, "start_part(b)\n", "b;"}}},
        {"a 2000-character line is one line: its rest is skipped with one message",
         "0 start_part " + long_name + long_tail + "\n0 bogus\n",
         {{0, -1,
           "Skipping the rest of line 1: longer than 1023 characters\n"
           "start_part(" +
               long_name +
               ") ERROR\n"
               "Skipping invalid line 2: Unrecognized command bogus\n",
           ""}}},
        {"a last line of blanks without a line break is reported",
         "0 start_part a\n \t ",
         {{0, -1, "start_part(a)\nSkipping invalid line 2:  \t \n", "a;"}}},
        {"end of file without end. ends silently",
         "0 start_part a\n",
         {{0, -1, "start_part(a)\n", "a;"}, {5, 1, "", ""}}},
        {"end. ends the demo before the lines after it",
         "0 end. trailing words\n0 start_part a\n",
         {{0, -1, "end.\n", ""}, {1, 1, "", ""}}},
        {"comments and empty lines are counted but not reported",
         "# intro\n\n   \n\t# indented\n5\n7 bogus\n",
         {{10, -1,
           "Skipping invalid line 5: 5\n\nSkipping invalid line 6: Unrecognized command bogus\n",
           ""}}},
        {"a command word is case-sensitive and needs its full stop",
         "0 END.\n0 end\n0 Start_part a\n",
         {{0, -1,
           "Skipping invalid line 1: Unrecognized command END.\n"
           "Skipping invalid line 2: Unrecognized command end\n"
           "Skipping invalid line 3: Unrecognized command Start_part\n",
           ""}}},
        {"start_part and end_part without a name fail without a lookup",
         "0 start_part\n0 end_part \t \n0 start_part a\n0 end_part a\n",
         {{0, -1, "start_part() ERROR\nend_part() ERROR\nstart_part(a)\nend_part(a)\n", "a;"}}},
        {"two-word commands: extra words ignored, missing words drop the line",
         "0 rename_part a  c extra\n0 set_clear c true\n0 set_rtarget c fb\n0 rename_part c\n"
         "0 set_clear c yes\n0 set_clear c\n0 set_rtarget c\n0 start_part c\n",
         {{0, 0, "rename_part(a, c)\nset_clear(c, true)\nset_rtarget(c, fb)\n", ""},
          {0, 0, "", ""},
          {0, 0, "", ""},
          {0, 0, "", ""},
          {0, -1, "start_part(c)\n", "c;"}}},
        {"fade takes a duration and a darkness; a line without both is dropped",
         "0 fade 800 1\n0 fade x 1\n0 fade 800\n0 fade 0 0.5z\n0 fade 0 0\n0 start_part a\n",
         {{0, 0, "fade(800, 1)\n", ""},
          {0, 0, "", ""},
          {0, 0, "", ""},
          {0, -1, "fade(0, 0)\nstart_part(a)\n", "a;"}}},
        {"CR LF line ends read as LF line ends",
         "# intro\r\n0 start_part a\r\n\r\n0 set_clear a true\r\n0 rename_part a c\r\n0 bogus\r\n"
         "0 end_part c\r\n",
         {{0, -1,
           "start_part(a)\nset_clear(a, true)\nrename_part(a, c)\n"
           "Skipping invalid line 6: Unrecognized command bogus\nend_part(c)\n",
           "a;"}}},
        {"a CR LF after a full buffer is one line end; other CRs stay (escaped in the echo)",
         "0 start_part " + cr_name + "\r\n0 bogus\n0 start_part a\rb\r\n0 start_part b\r",
         {{0, -1,
           "start_part(" + cr_name +
               ") ERROR\n"
               "Skipping invalid line 2: Unrecognized command bogus\n"
               "start_part(a\\x0db) ERROR\nstart_part(b\\x0d) ERROR\n",
           ""}}},
        {"every blank kind parts time, word and argument; only spaces and tabs part two words",
         "0\tset_clear\ta\ttrue\n0\v\fstart_part\ra\n0 rename_part a\t \tc\n0 set_rtarget\tc\tfb\n"
         "0 start_part\ta\tb\n0 set_clear c\vtrue\n0 set_clear c\ftrue\n0 set_clear c\rtrue\n"
         "0 start_part b\n",
         {{0, 0,
           "set_clear(a, true)\nstart_part(a)\nrename_part(a, c)\nset_rtarget(c, fb)\n"
           "start_part(a\tb) ERROR\n",
           "a;"},
          {0, 0, "", ""},
          {0, 0, "", ""},
          {0, -1, "start_part(b)\n", "b;"}}},
        {"commands on unknown parts are echoed with ERROR",
         "0 end_part b\n0 rename_part x y\n0 set_clear x false\n0 set_rtarget x t0\n",
         {{0, -1,
           "end_part(b) ERROR\nrename_part(x, y) ERROR\nset_clear(x, false) ERROR\n"
           "set_rtarget(x, t0) ERROR\n",
           ""}}},
    };
}

// Gives every case a fresh registry, an empty log and the fake clock, with the script name set to
// the path that the test body writes before it starts the demo.
class Script : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        dsys::use_time_source(&faketick::source);
        faketick::now = 0xFFFFF000u;  // the demo clock also runs across the tick counter's wrap
        dsys::remove_all_parts();
        start_log.clear();
        // The result is ignored because the directory may be there already from an earlier case;
        // if it cannot be made, write_file reports the failed open.
        mkdir("data", 0755);
        dsys::set_script_name("data/demoscript");
    }
    void TearDown() override
    {
        if (dsys::demo_running())
            dsys::end_demo();
        dsys::remove_all_parts();
        dsys::use_time_source(nullptr);
    }
};

// Starts the demo once, then for each step moves the clock, makes a single call and compares its
// result, its stderr text and the parts it started.
TEST_P(Script, RunsDueLinesAndEchoes)
{
    const Case &c = GetParam();
    write_file("data/demoscript", c.script);
    // "a" and "b" exist; a part with the empty name catches a missing name reaching the lookup.
    LogPart a("a"), b("b"), empty("");
    dsys::add_part(&a);
    dsys::add_part(&b);
    dsys::add_part(&empty);

    // The clock does not move between here and start_demo, so base is the demo's zero and base +
    // s.at is s.at milliseconds into it.
    uint32_t base = faketick::now;
    ASSERT_TRUE(dsys::start_demo());
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &s = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(s.at));
        faketick::now = base + s.at;
        // Emptied for each step, so starts from earlier steps do not count in this one.
        start_log.clear();
        StderrCapture capture;
        int r = dsys::run_due_commands();
        // Finished before the checks, so the text holds only what the call wrote.
        std::string err = capture.finish();
        EXPECT_EQ(r, s.result);
        EXPECT_EQ(err, s.echo);
        EXPECT_EQ(start_log, s.starts);
    }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, Script, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out the descriptions. The number is the position in cases(),
                             // so a case put in the middle renumbers those after it.
                             return "case" + std::to_string(info.index);
                         });

// The reader itself: a line that is not due stays pending and is not counted twice.
TEST(ScriptReader, PendingLineIsParsedAgainAndCountedOnce)
{
    write_file("reader.txt", "# c\n20 set_clear a true\n30 nonsense\n");
    dsys::ScriptStream *s = dsys::open_script("reader.txt");
    ASSERT_NE(s, nullptr);
    dsys::ScriptCommand cmd;
    // 1 means that the next command is not due; its time is filled in all the same.
    EXPECT_EQ(dsys::read_command(s, &cmd, 10), 1);
    EXPECT_EQ(cmd.time, 20u);
    EXPECT_EQ(dsys::read_command(s, &cmd, 19), 1);
    // The comment and the pending line make 2, though the pending line has been read twice by now.
    EXPECT_EQ(s->line_count, 2);
    // A line is due at its own time: 19 was too early, 20 is enough.
    ASSERT_EQ(dsys::read_command(s, &cmd, 20), 0);
    EXPECT_EQ(cmd.type, dsys::CMD_SET_CLEAR);
    ASSERT_TRUE(cmd.argument);
    // The reader hands over both words as one string and does not split them.
    EXPECT_EQ(*cmd.argument, "a true");
    StderrCapture capture;
    // The bad line is reported and skipped, and since nothing follows it, the same call returns
    // -1.
    EXPECT_EQ(dsys::read_command(s, &cmd, 100), -1);
    EXPECT_EQ(capture.finish(), "Skipping invalid line 3: Unrecognized command nonsense\n");
    dsys::close_script(s);
    EXPECT_EQ(dsys::open_script("no/such/script"), nullptr);
}

// The owning form reads as the plain one and closes its file when the owner lets go.
TEST(ScriptReader, OwnedStreamClosesItsFileWhenDropped)
{
    // Counts the process's open descriptors through Linux's /proc. The listing itself holds one
    // open while it counts, but that is in every count alike, so differences between counts are
    // exact.
    auto open_files = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    write_file("owned.txt", "5 end.\n");
    const auto before = open_files();
    std::unique_ptr<dsys::ScriptStream> s = dsys::ScriptStream::open("owned.txt");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->file_name, "owned.txt");
    EXPECT_EQ(open_files(), before + 1);
    dsys::ScriptCommand cmd;
    // The reader takes a plain pointer, so the stream still belongs to s afterwards.
    ASSERT_EQ(dsys::read_command(s.get(), &cmd, 5), 0);
    EXPECT_EQ(cmd.type, dsys::CMD_END);
    // Dropping the owner must close the file without a call to close_script; the count then
    // returns to its old value.
    s.reset();
    EXPECT_EQ(open_files(), before);
    EXPECT_EQ(dsys::ScriptStream::open("no/such/script"), nullptr);
    // A null name gives a null stream, just as a missing file does.
    EXPECT_EQ(dsys::ScriptStream::open(nullptr), nullptr);
}

// The command table is the grammar's one list: each row stands at its type's index, and the
// README's table of commands holds its rows (in an order of its own) and no others, so a new
// command is documented too.
TEST(ScriptCommands, TheReadmeTableIsTheCommandTable)
{
    const std::string readme = glcontext::read_text_file(ORVALIS_SOURCE_DIR "/README.md");
    // Searched for byte for byte, so a change to the README's heading row or its rule has to be
    // made here too.
    const std::string head = "| command | arguments | what it does |\n|---|---|---|\n";
    const std::size_t start = readme.find(head);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = readme.find("\n\n", start);
    // Takes the rows up to and including the last one's line break. With start at 100 and the 53
    // characters of head, rows begin at 153; an end of 400 gives a length of 248, through position
    // 400. If no empty line follows, end is npos, the unsigned sum wraps to a huge length and
    // substr stops at the end of the file.
    const std::string documented =
        readme.substr(start + head.size(), end + 1 - start - head.size());
    // A multiset ignores the order of the rows but still counts them, so a row documented twice
    // does not match.
    std::multiset<std::string> rows;
    for (int i = 0; i < dsys::SCRIPT_COMMAND_COUNT; ++i) {
        const dsys::ScriptCommandInfo &c = dsys::script_commands()[i];
        EXPECT_EQ(c.type, i) << c.name;
        // Comparing addresses shows that the lookup finds this very row; two rows with the same
        // name could not both pass.
        EXPECT_EQ(dsys::find_script_command(c.name), &c) << c.name;
        // Spells the row as the README does. A command without arguments has a single blank in
        // that cell, hence the space added only after a non-empty text.
        rows.insert(std::string("| `") + c.name + "` | " + c.arguments + (*c.arguments ? " " : "") +
                    "| " + c.does + " |");
    }
    std::multiset<std::string> documented_rows;
    std::istringstream lines(documented);
    for (std::string line; std::getline(lines, line);)
        documented_rows.insert(line);
    EXPECT_EQ(documented_rows, rows);
}

}  // namespace
