// The milliseconds both programs take, the show (--from, --to, --loop) and the capture tool
// (--from, --to): the same values accepted and refused by each, and the value read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "support/capture_helpers.h"

namespace {

struct Case {
    const char *text;
    bool good;
    unsigned long ms;  // when good
};

const Case CASES[] = {
    {"0", true, 0},
    {"150000", true, 150000},
    {"4294967295", true, 4294967295ul},  // the clock's last millisecond
    {"00000000001", true, 1},  // leading zeros past ten digits still fit
    {"0000000000004294967295", true, 4294967295ul},
    {"4294967296", false, 0},
    {"18446744073709551617", false, 0},  // wraps a 64-bit value
    {"99999999999999999999999999", false, 0},
    {"", false, 0},
    {"-1", false, 0},
    {"+1", false, 0},
    {" 1", false, 0},
    {"1 ", false, 0},
    {"1e3", false, 0},
    {"0x10", false, 0},
    {"1.5", false, 0},
};

std::string parse_show(const std::vector<std::string> &args, ShowOptions &o)
{
    std::vector<std::string> words = {"brakmoor"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    return parse_show_options(int(argv.size()), argv.data(), o);
}

}  // namespace

TEST(OptionValues, BothProgramsReadMillisecondsAlike)
{
    for (const Case &c : CASES) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        ShowOptions from, to, loop;
        const std::string show_from = parse_show({"--from", c.text}, from);
        const std::string show_to = parse_show({"--to", c.text}, to);
        const std::string show_loop =
            parse_show({"--loop", std::string(c.text) + ":4294967295"}, loop);
        EXPECT_EQ(show_from.empty(), c.good) << show_from;
        EXPECT_EQ(show_to.empty(), c.good) << show_to;
        if (c.good) {
            EXPECT_EQ(from.from_ms, c.ms);
            EXPECT_EQ(to.to_ms, c.ms);
            if (c.ms < 4294967295ul) {
                EXPECT_EQ(loop.loop_from, c.ms) << show_loop;
            }
        } else {
            EXPECT_EQ(show_from, std::string("bad --from '") + c.text + "' (want milliseconds)");
            EXPECT_NE(show_loop.find("bad --loop"), std::string::npos) << show_loop;
        }

        // The capture tool says the same of the value, before anything else: --help makes a
        // good command line end at once, with status 0.
        for (const char *option : {"--from", "--to"}) {
            capture_test::RunResult r =
                capture_test::run_capture({option, c.text, "--help"}, capture_test::show_dir());
            EXPECT_EQ(r.status, c.good ? 0 : 2) << option << "\n" << r.err;
            if (!c.good) {
                EXPECT_NE(r.err.find(std::string("bad ") + option + " '" + c.text + "'"),
                          std::string::npos)
                    << r.err;
            }
        }
    }
}
