// The show's command line and the script check: the option parser, what the program says to
// unknown options and to --help, and brakmoor --check on broken scripts and on the show's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "check.h"
#include "orvalis/contentfile.h"
#include "options.h"
#include "support/capture_helpers.h"
#include "support/glcontext.h"

namespace {

// What one finished run leaves behind: how it ended and everything it wrote to each stream, kept
// apart so that a test can demand that one of them stays empty.
struct ShowRun {
    // No exit status is negative, so -1 can't be mistaken for a status the program returned.
    int status = -1;
    std::string out, err;
};

// build/brakmoor with `args` in `dir`. Only the runs of the show itself may open a window.
ShowRun run_show(const std::string &args, const std::string &dir)
{
    // The command changes into `dir` before the shell opens these two files, so `dir` has to be
    // absolute or ".": a relative "sub" would be looked up as sub/sub/.out.
    const std::string out = dir + "/.out", err = dir + "/.err";
    // The folder and program paths are quoted and may hold blanks. `args` is left bare on purpose,
    // so the shell splits it: "--from 10 --bogus" arrives as three arguments, and "" as none.
    const std::string cmd = "cd '" + dir + "' && '" + ORVALIS_BUILD_DIR + "/brakmoor' " + args +
                            " >'" + out + "' 2>'" + err + "'";
    ShowRun r;
    int s = std::system(cmd.c_str());
    // system() gives a wait status, not an exit code. When the shell could not be started or did
    // not exit by itself, there is no code to take and -1 stands for that.
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.out = glcontext::read_text_file(out);
    r.err = glcontext::read_text_file(err);
    return r;
}

// Calls the parser the way main would. `args` is taken by value because argv needs writable
// characters that stay in place during the call. `why` is overwritten each time, with "" on
// success, so the tests can share one string; the options come back even when the parse failed.
ShowOptions parse(std::vector<std::string> args, std::string &why)
{
    std::vector<char *> argv;
    static std::string name = "brakmoor";
    // The program's name takes slot 0 as in a real argv. No null pointer closes the array, so the
    // parser has to go by the count.
    argv.push_back(&name[0]);
    for (std::string &a : args)
        argv.push_back(&a[0]);
    ShowOptions o;
    why = parse_show_options(int(argv.size()), argv.data(), o);
    return o;
}

// Goes from options that must be accepted, through the optional address of --sync, to a table of
// refusals. Limits are tested from both sides, an accepted value here having its refused neighbour
// in the table.
TEST(ShowOptions, ParsesEveryOptionAndNamesWhatIsWrong)
{
    std::string why;
    // Mixes both spellings, the value as the next word and the value after "=", in one command
    // line, so each has to leave the words after it intact.
    ShowOptions o = parse({"--from", "140000", "--to=150000", "--loop", "1000:2500", "--dev"}, why);
    EXPECT_EQ(why, "");
    EXPECT_TRUE(o.has_from && o.has_to && o.has_loop && o.dev);
    EXPECT_FALSE(o.check || o.help);
    EXPECT_EQ(o.from_ms, 140000ul);
    EXPECT_EQ(o.to_ms, 150000ul);
    EXPECT_EQ(o.loop_from, 1000ul);
    EXPECT_EQ(o.loop_to, 2500ul);
    // The largest time that fits in 32 bits. One more, 4294967296, is in the table of refusals
    // below, so a value too large must be refused and not wrap round to 0.
    EXPECT_EQ(parse({"--from=4294967295"}, why).from_ms, 4294967295ul);
    EXPECT_EQ(why, "");
    // Ending where it starts is allowed (nothing is played); so is a loop one millisecond long.
    o = parse({"--from", "5000", "--to", "5000"}, why);
    EXPECT_EQ(why, "");
    EXPECT_TRUE(o.has_from && o.has_to);
    EXPECT_EQ(o.to_ms, 5000ul);
    o = parse({"--loop=0:1", "--from=0"}, why);
    EXPECT_EQ(why, "");
    EXPECT_EQ(o.loop_to, 1ul);

    // --sync's address may be left out; it brings the working mode with it.
    struct Linked {
        std::vector<std::string> args;
        const char *host;
        int port;
    };
    // The word after --sync is its address only if it isn't an option itself: in the second row
    // --from must stay an option. A number alone is the port and leaves the host at localhost,
    // while "ed:5" sets both.
    const Linked linked[] = {{{"--sync"}, "localhost", 1338},
                             {{"--sync", "--from", "5"}, "localhost", 1338},
                             {{"--sync", "4000"}, "localhost", 4000},
                             {{"--sync=ed:5", "--dev"}, "ed", 5}};
    for (const Linked &l : linked) {
        o = parse(l.args, why);
        EXPECT_EQ(why, "") << l.args[0];
        EXPECT_TRUE(o.sync && o.dev) << l.args[0];
        EXPECT_EQ(o.sync_host, l.host);
        EXPECT_EQ(o.sync_port, l.port);
    }
    // The link works one way only: --sync turns on dev, but dev alone must not turn on sync.
    EXPECT_FALSE(parse({"--dev"}, why).sync);

    struct Bad {
        std::vector<std::string> args;
        const char *names;  // what the reason must mention
    };
    // Times must be bare digits, so a sign, a leading blank or a unit is refused. The range is
    // judged whatever the order of the options: with --to 5000 given first and --from 5001 after
    // it, the reason still names --to. Equal times pass for --from and --to, as above, but not for
    // --loop.
    const Bad bad[] = {
        {{"--frm", "5"}, "--frm"},
        {{"-x"}, "-x"},
        {{"extra"}, "extra"},
        {{"--from"}, "--from"},
        {{"--from", "-5"}, "--from"},
        {{"--from", "5s"}, "--from"},
        {{"--to", "4294967296"}, "--to"},
        {{"--loop", "3000"}, "--loop"},
        {{"--loop", "3000:1000"}, "--loop"},
        {{"--loop", "3000:3000"}, "--loop"},  // a loop of no length would seek every frame
        {{"--loop", "3000:"}, "--loop"},
        {{"--from", "+5"}, "--from"},
        {{"--from", " 5"}, "--from"},
        {{"--to", "5000", "--from", "5001"}, "--to"},
        {{"--loop", ":1000"}, "--loop"},
        {{"--dev=1"}, "--dev"},
        {{"--from", "9", "--to", "8"}, "--to"},
        {{"--sync", "0"}, "--sync"},
        {{"--sync=host:"}, "--sync"},
        {{"--sync", "ed:port"}, "--sync"},
    };
    for (const Bad &b : bad) {
        parse(b.args, why);
        EXPECT_NE(why.find(b.names), std::string::npos) << b.args[0] << ": " << why;
        // The reason must not bring its own line break, because the program prints it as a single
        // line with the usage after it, which the next test compares exactly.
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

TEST(ShowOptions, UnknownOptionsGetOneLineAndTheUsageHelpListsEverything)
{
    // A good option comes first, to show that one bad word refuses the whole command line. Status
    // 2 marks a wrong command line; a check that finds problems gives 1.
    ShowRun r = run_show("--from 10 --bogus", ".");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "brakmoor: unknown option '--bogus'\n" + std::string(show_usage()) + "\n");
    EXPECT_EQ(r.out, "");

    r = run_show("--help", ".");
    EXPECT_EQ(r.status, 0);
    // The blank in "L " and "R " matters: the bare letters would already be found in "Left" and
    // "Right", and a missing key would go unnoticed.
    for (const char *item :
         {"--from", "--to", "--loop", "--dev", "--check", "--help", "Escape", "Space", "Left",
          "Right", "PgUp", "PgDn", "Home", "[", "]", "L ", "R ", "F1", "m:ss.mmm", "--sync"})
        EXPECT_NE(r.out.find(item), std::string::npos) << item;
}

// One broken thing per script; each problem is reported on its line, and nothing else is.
TEST(ScriptCheck, ReportsEachProblemOnItsLine)
{
    struct Case {
        const char *what;
        std::string script;
        std::vector<long> lines;  // the lines problems are reported on
        const char *says;  // a word the (first) message carries
    };
    // Times are held against the latest one reached, not against the line before. In "two lines
    // back" the script reaches 1000, so 500 is reported and 600 as well, although 600 is later
    // than 500. A missing "end." is reported on the last line, and each command after "end." gets
    // its own report.
    const Case cases[] = {
        {"clean", "0 start_part part_pic\n# note\n\n1000 end_part part_pic\n2000 end.\n", {}, ""},
        {"no command", "0 start_part part_pic\n500\n2000 end.\n", {2}, "invalid"},
        {"unknown command", "0 begin_part part_pic\n2000 end.\n", {1}, "begin_part"},
        {"plus sign", "+500 start_part part_pic\n2000 end.\n", {1}, "+500"},
        {"start without name", "0 start_part\n2000 end.\n", {1}, "name"},
        {"rename missing word", "0 rename_part volsph\n2000 end.\n", {1}, "invalid"},
        {"bad target", "0 set_rtarget part_pic x1\n2000 end.\n", {1}, "x1"},
        {"target out of range", "0 set_rtarget part_pic t7\n2000 end.\n", {1}, "t7"},
        {"bad clear", "0 set_clear part_pic yes\n2000 end.\n", {1}, "yes"},
        {"unknown part", "0 start_part part_pix\n2000 end.\n", {1}, "part_pix"},
        {"trailing blank", "0 start_part part_pic \n2000 end.\n", {1}, "part_pic "},
        {"old name after rename",
         "0 rename_part volsph bg\n10 start_part volsph\n20 start_part bg\n2000 end.\n",
         {2},
         "volsph"},
        {"rename onto a taken name",
         "0 rename_part volsph part_pic\n10 start_part volsph\n2000 end.\n",
         {1, 2},
         "part_pic"},
        {"time backwards",
         "1000 start_part part_pic\n500 end_part part_pic\n2000 end.\n",
         {2},
         "500"},
        {"negative time", "-5 start_part part_pic\n2000 end.\n", {1}, "-5"},
        {"ended before started",
         "0 end_part part_pic\n10 start_part part_pic\n2000 end.\n",
         {1},
         "before"},
        {"ended twice",
         "0 start_part part_pic\n10 end_part part_pic\n20 end_part part_pic\n2000 end.\n",
         {3},
         "part_pic"},
        {"no end", "0 start_part part_pic\n# last\n", {2}, "end."},
        {"after end",
         "0 start_part part_pic\n2000 end.\n3000 end_part part_pic\n4000 end.\n",
         {3, 4},
         "after"},
        // One line however long, as the reader counts it; a comment's rest is comment too.
        {"long comment is one line",
         "#" + std::string(1500, 'x') + "\n0 start_part nope\n2000 end.\n",
         {2},
         "nope"},
        {"two lines back",
         "1000 start_part part_pic\n500 set_clear part_pic true\n"
         "600 end_part part_pic\n2000 end.\n",
         {2, 3},
         "500"},
        {"blanks other than space and tab do not part two words",
         "0\tset_clear\tpart_pic\ttrue\n0 set_clear part_pic\vtrue\n2000 end.\n",
         {2},
         "invalid"},
        {"a last line the reader skips unread (a NUL first) still counts",
         "0 start_part part_pic\n" + std::string(1, '\0') + "2000 end.\n",
         {2},
         "end."},
        {"target t4", "0 set_rtarget part_pic t4\n2000 end.\n", {1}, "t4"},
        {"fade", "0 fade 800 1\n10 fade 0 0.5\n2000 end.\n", {}, ""},
        {"fade without darkness", "0 fade 800\n2000 end.\n", {1}, "invalid"},
        {"fade with a word", "0 fade 800 dark\n2000 end.\n", {1}, "invalid"},
        {"fade beyond black", "0 fade 800 2\n2000 end.\n", {1}, "outside"},
        {"CR LF line ends", "0 start_part part_pic\r\n\r\n2000 end.\r\n", {}, ""},
        {"CR LF after a wrong name", "0 start_part part_pix\r\n2000 end.\r\n", {1}, "'part_pix' "},
        {"blank last line without break", "0 start_part part_pic\n2000 end.\n   ", {3}, "invalid"},
    };
    for (const Case &c : cases) {
        // The script is checked as text against the show's real part names, which is why part_pic
        // passes and part_pix doesn't.
        ScriptCheck check = check_script_text(c.script, show_part_names());
        std::vector<long> lines;
        for (const ScriptProblem &p : check.problems)
            lines.push_back(p.line);
        // Comparing whole lists also catches a problem too many, one reported twice on a line, or
        // reports out of order.
        EXPECT_EQ(lines, c.lines) << c.what << "\n" << format_problems("s", check);
        // A clean script has no first message to look at, and indexing the empty list would be
        // undefined. If problems were expected and none came, the comparison above has already
        // failed.
        if (!check.problems.empty()) {
            EXPECT_NE(check.problems[0].message.find(c.says), std::string::npos)
                << c.what << ": " << check.problems[0].message;
        }
    }
}

// A script of exactly the reader's size bound is read to its last line; one byte more is refused
// as a file, and as text it ends where the reader would stop.
TEST(ScriptCheck, ReadsAScriptExactlyAtTheSizeBound)
{
    const std::string last = "2000 end.\n";
    // The comment lines that follow pad this up to the bound. A line of 1000 bytes is taken only
    // while at least 2000 are left, so the one that closes the gap is never shorter than 1000 and
    // its `room - 2` can't wrap below zero.
    std::string text = "0 start_part part_pic\n";
    // Comment lines of 1000 bytes, the last one taking up what is left (at most 1001 bytes).
    for (std::size_t room; (room = MAX_SCRIPT_FILE_BYTES - last.size() - text.size()) > 0;)
        text += "#" + std::string((room >= 2000 ? 1000 : room) - 2, '-') + "\n";
    // The padding stopped exactly 10 bytes short of the bound, the length of this line, so its
    // line break is the last byte allowed.
    text += last;
    // Everything below rests on this size: one byte off and the test would no longer sit on the
    // limit.
    ASSERT_EQ(text.size(), MAX_SCRIPT_FILE_BYTES);
    std::ofstream("bound.txt", std::ios::binary | std::ios::trunc) << text;
    ScriptCheck check;
    ASSERT_TRUE(check_script_file("bound.txt", show_part_names(), check));
    EXPECT_TRUE(check.clean()) << format_problems("bound.txt", check);
    // The "end." stands on the last line, so finding it, with its time of 2000, proves that the
    // reader got through the whole file.
    EXPECT_TRUE(check.has_end);
    EXPECT_EQ(check.end_ms, 2000u);

    // The dash lands in front of the last line, not at the end of the text. That line becomes
    // "-2000 end." and its line break is now the single byte past the bound.
    text.insert(text.size() - last.size(), "-");
    std::ofstream("bound.txt", std::ios::binary | std::ios::trunc) << text;
    std::string why;
    EXPECT_FALSE(check_script_file("bound.txt", show_part_names(), check, &why));
    EXPECT_NE(why.find("more than"), std::string::npos) << why;
    check = check_script_text(text, show_part_names());
    EXPECT_FALSE(check.has_end);
    // The text has as many lines as line breaks, and the last line, which crosses the bound, must
    // not be counted: hence one less.
    EXPECT_EQ(check.lines, long(std::count(text.begin(), text.end(), '\n')) - 1);
}

// The program: the show's own folder is clean, and says so in one line; a broken one prints FILE:LINE lines, status 1,
// and never opens a window (the runs here have no display).
TEST(ScriptCheck, TheShowsOwnScriptIsCleanAndTheProgramSaysSo)
{
    ShowRun clean = run_show("--check", capture_test::show_dir());
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out, "data/demoscript: no problems\n");

    // Two faulty lines and no "end." at all, which makes three problems.
    const std::string dir = capture_test::make_show("broken_show", "0 start_part part_pix\n500\n");
    ASSERT_NE(dir, "");
    ShowRun broken = run_show("--check", dir);
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out.find("data/demoscript:1: "), 0u) << broken.out;
    EXPECT_NE(broken.out.find("data/demoscript:2: "), std::string::npos) << broken.out;
    EXPECT_EQ(std::count(broken.out.begin(), broken.out.end(), '\n'), 3) << broken.out;

    std::ofstream(dir + "/orvalis.conf", std::ios::trunc) << "resolution = big\n";
    ShowRun bad_conf = run_show("--check", dir);
    EXPECT_EQ(bad_conf.status, 1);
    EXPECT_EQ(bad_conf.out.find("orvalis.conf: error parsing config file orvalis.conf\n"), 0u)
        << bad_conf.out;
    // One line for the configuration and the same three for the script: a configuration that can't
    // be parsed doesn't keep the script from being checked.
    EXPECT_EQ(std::count(bad_conf.out.begin(), bad_conf.out.end(), '\n'), 4) << bad_conf.out;
}

// What the show would refuse before it opens a window, or play without, is named on the line of
// its key, in line order, before the script's problems; a clean folder says so in one line.
TEST(ScriptCheck, NamesWhatTheShowRefusesInItsConfiguration)
{
    const std::string clean = "data/demoscript: no problems\n";
    struct Case {
        const char *what;
        std::string conf;
        std::string script;
        int status;
        std::string out;
    };
    // The outputs are complete texts, so they fix wording and order alike. At 32 bpp a pixel takes
    // 4 bytes: 16383 of them make a row of 65532 bytes, one more makes 65536. A bad bpp counts
    // only in full screen or at the desktop's size. Where a key is repeated only the last is
    // judged, so 0x480 followed by 800x600 is clean.
    const Case cases[] = {
        {"a side of 0", "bpp = 32\nresolution = 0x480\n", "0 end.\n", 1,
         "orvalis.conf:2: Resolution 0x480 has no pixels\n"},
        {"a side past what X can make", "resolution = 640x70000\n", "0 end.\n", 1,
         "orvalis.conf:1: Resolution 640x70000 is larger than a window can be (at most "
         "65535x65535)\n"},
        {"a row longer than SDL keeps, at the desktop's depth", "resolution = 20000x480\n",
         "0 end.\n", 1,
         "orvalis.conf:1: Resolution 20000x480 is wider than a window can be at 32 bpp (at most "
         "16383 pixels)\n"},
        {"an unknown bpp in full screen", "fullscreen = true\nbpp = 24\n", "0 end.\n", 1,
         "orvalis.conf:2: Tried to set unsupported pixel format: 24 bpp\n"},
        {"the screen's own size takes bpp too", "resolution = desktop\nbpp = 15\n", "0 end.\n", 1,
         "orvalis.conf:2: Tried to set unsupported pixel format: 15 bpp\n"},
        {"a window takes the desktop's depth, whatever bpp says", "bpp = 24\n", "0 end.\n", 0,
         clean},
        {"a missing music file", "music = data/none.xm\n", "0 end.\n", 1,
         "orvalis.conf:1: music: data/none.xm: No such file or directory; the show plays "
         "silently\n"},
        {"a music file that is a folder", "music = data\n", "0 end.\n", 1,
         "orvalis.conf:1: music: data: not a regular file; the show plays silently\n"},
        {"the key that takes effect is the last one", "resolution = 0x480\nresolution = 800x600\n",
         "0 end.\n", 0, clean},
        {"in line order, the stop after the keys, then the script",
         "resolution = 800x600\nmusic = data/none.xm\nresolution = 0x0\n[more]\nbpp = 32\n",
         "0 bogus\n0 end.\n", 1,
         "orvalis.conf:2: music: data/none.xm: No such file or directory; the show plays "
         "silently\n"
         "orvalis.conf:3: Resolution 0x0 has no pixels\n"
         "orvalis.conf:4: reading stops here: the keys below are ignored\n"
         "data/demoscript:1: invalid line: unknown command 'bogus'\n"},
        {"an empty script misses its end. on line 1", "bpp = 32\n", "", 1,
         "data/demoscript:1: no \"end.\": the demo ends when the file runs out\n"},
        {"a script of comments misses it on its last line", "bpp = 32\n", "# a\n\n# b\n", 1,
         "data/demoscript:3: no \"end.\": the demo ends when the file runs out\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a folder of its own, so no configuration, script or captured
        // output is left over from the case before.
        const std::string dir =
            capture_test::make_show("conf_check" + std::to_string(n++), c.script, c.conf);
        ASSERT_NE(dir, "");
        const ShowRun r = run_show("--check", dir);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(r.out, c.out);
        // Problems found by a check are its result and go to standard output, so standard error
        // has to stay empty even when the status is 1.
        EXPECT_EQ(r.err, "");
        // One problem of orvalis.conf: the show itself says the same (and its script ends it
        // at once when it plays).
        const std::size_t text = c.out.find(": ", std::strlen("orvalis.conf:"));
        // Only outputs that start with the configuration's name and whose first line break is also
        // their last character are compared with a real run. Clean folders and the case with
        // several lines are passed over.
        if (c.out.rfind("orvalis.conf:", 0) == 0 && c.out.find('\n') + 1 == c.out.size()) {
            const ShowRun show = run_show("", dir);
            // Cuts the bare message out of the report, without file name, line number and final
            // break. For "orvalis.conf:2: Resolution 0x480 has no pixels" `text` is 14, so the
            // piece starts at 16 with "Resolution"; the 3 taken off are the colon, the blank and
            // the line break.
            EXPECT_NE(show.err.find(c.out.substr(text + 2, c.out.size() - text - 3)),
                      std::string::npos)
                << show.err;
        }
    }
}

}  // namespace
