// The "orvalis.conf" reader: file-format edge cases and the record they give.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "orvalis/config.h"
#include "orvalis/log.h"

namespace {

// Binary mode writes "\r\n" and the byte-order mark exactly as given, and trunc replaces the
// previous case's content. The stream closes on return, so the bytes are in the file before the
// reader opens it.
void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The initial values are what the reader gives for keys that the file leaves out, so a case names
// just what differs from them.
struct Expect {
    int x = 640, y = 480, bpp = 16, depth = 16, stencil = 8;
    bool fullscreen = false;
    unsigned flags = 0;
    bool vsync = true;
};

// Leaves vsync at its initial true; a case that needs it off has to build its record itself.
Expect with(int x, int y, int bpp, int depth, int stencil, bool fullscreen, unsigned flags)
{
    Expect e;
    e.x = x;
    e.y = y;
    e.bpp = bpp;
    e.depth = depth;
    e.stencil = stencil;
    e.fullscreen = fullscreen;
    e.flags = flags;
    return e;
}

// One row of the table. With parse_error set, the loader must throw and expect is not looked at.
struct Case {
    const char *what;
    std::string text;
    bool parse_error;
    Expect expect;
};

const Expect DEFAULTS;

Case ok(const char *what, const std::string &text, Expect e)
{
    return {what, text, false, e};
}
// DEFAULTS just fills the field here, since the loop moves on before comparing.
Case bad(const char *what, const std::string &text)
{
    return {what, text, true, DEFAULTS};
}

}  // namespace

TEST(Config, FileFormatTable)
{
    // Padding for the line-length cases. "title=" is 6 characters and "xx" 2, so 91, 92 and 93
    // letters make lines of 99, 100 and 101, on both sides of the 100-character limit.
    const std::string a91(91, 'a'), a92(92, 'a'), a93(93, 'a');
    // Three outcomes are kept apart: a bad value throws, a stop line quietly ends reading with the
    // earlier keys kept, and an unknown key is passed over. "dontcare" sets its flag and also a
    // value, 32 for bpp and zbuffer, 8 for stencil, and a later number changes the value but
    // leaves the flag set. Length is judged after blanks and comments are dropped, so 300 blanks
    // before 800x600 do no harm.
    const Case cases[] = {
        ok("empty file", "", DEFAULTS),
        ok("example file",
           "; graphics settings\nfullscreen = false\nresolution = 800x600\nbpp = 32\n"
           "zbuffer = 24      ; depth bits\nstencil = dontcare\n",
           with(800, 600, 32, 24, 8, false, DONT_CARE_STENCIL)),
        ok("shipped file",
           "fullscreen = false\nresolution = 640x480\nbpp = 32\nzbuffer = 24\nstencil = 8\n",
           with(640, 480, 32, 24, 8, false, 0)),
        ok("resolution", "resolution=1024x768\n", with(1024, 768, 16, 16, 8, false, 0)),
        bad("resolution without height", "resolution=1024\n"),
        bad("resolution with x and no height", "resolution=1024x\n"),
        bad("resolution without width", "resolution=x768\n"),
        bad("resolution with capital X", "resolution=1024X768\n"),
        ok("blanks inside numbers", "resolution = 1 024 x 7 68\n",
           with(1024, 768, 16, 16, 8, false, 0)),
        ok("tabs dropped", "bpp\t=\t3\t2\n", with(640, 480, 32, 16, 8, false, 0)),
        ok("zero size passes the reader", "resolution=0x0\n", with(0, 0, 16, 16, 8, false, 0)),
        ok("bpp dontcare", "bpp=dontcare\n", with(640, 480, 32, 16, 8, false, DONT_CARE_BPP)),
        ok("zbuffer dontcare", "zbuffer=dontcare\n",
           with(640, 480, 16, 32, 8, false, DONT_CARE_DEPTH)),
        ok("stencil dontcare", "stencil=0\nstencil=dontcare\n",
           with(640, 480, 16, 16, 8, false, DONT_CARE_STENCIL)),
        bad("dontcare is case-sensitive", "bpp=DontCare\n"),
        bad("negative bpp", "bpp=-16\n"),
        ok("leading digits only", "zbuffer=24bits\n", with(640, 480, 16, 24, 8, false, 0)),
        ok("huge number saturates", "zbuffer=99999999999999999999\n",
           with(640, 480, 16, INT_MAX, 8, false, 0)),
        bad("fullscreen True", "fullscreen=True\n"),
        bad("fullscreen empty", "fullscreen=\n"),
        ok("fullscreen true", "fullscreen=true\n", with(640, 480, 16, 16, 8, true, 0)),
        ok("section header ends reading", "[video]\nbpp=32\nfullscreen=true\n", DEFAULTS),
        ok("line of blanks ends reading", "bpp=32\n  \t \nzbuffer=24\n",
           with(640, 480, 32, 16, 8, false, 0)),
        ok("empty line is skipped", "bpp=32\n\n\nzbuffer=24\n",
           with(640, 480, 32, 24, 8, false, 0)),
        ok("comment after content", "fullscreen = true ; really\nbpp=32\n",
           with(640, 480, 32, 16, 8, true, 0)),
        ok("comment line dropped", "; first\nfullscreen=true\n;second\nbpp=32\n",
           with(640, 480, 32, 16, 8, true, 0)),
        ok("indented comment ends reading", "bpp=32\n   ; note\nzbuffer=24\n",
           with(640, 480, 32, 16, 8, false, 0)),
        ok("later key wins", "bpp=16\nbpp=32\n", with(640, 480, 32, 16, 8, false, 0)),
        ok("dontcare bit stays set", "bpp=dontcare\nbpp=16\n",
           with(640, 480, 16, 16, 8, false, DONT_CARE_BPP)),
        ok("last line without line break", "zbuffer=24\nbpp=32",
           with(640, 480, 32, 24, 8, false, 0)),
        ok("unknown keys ignored", "gamma=2.2\nBPP=24\nbpp=32\n",
           with(640, 480, 32, 16, 8, false, 0)),
        ok("CRLF line ends", "fullscreen=true\r\n\r\nbpp=32\r\nzbuffer=24\r\n",
           with(640, 480, 32, 24, 8, true, 0)),
        ok("vsync off", "vsync = false\n",
           [] {
               // Built in place because with() has no argument for vsync.
               Expect e;
               e.vsync = false;
               return e;
           }()),
        ok("vsync on", "vsync=false\nvsync=true\n", DEFAULTS),
        bad("vsync takes only true or false", "vsync = 1\n"),
        bad("error stops at the bad entry", "bpp=32\nfullscreen=yes\nzbuffer=24\n"),
        // Lines longer than the reader's 100-character line.
        ok("100-character line is taken", "title=" + a92 + "xx\nbpp=32\n",
           with(640, 480, 32, 16, 8, false, 0)),
        ok("101-character line ends reading", "bpp=32\ntitle=" + a93 + "xx\nzbuffer=24\n",
           with(640, 480, 32, 16, 8, false, 0)),
        ok("5000-character line ends reading",
           "bpp=32\ntitle=" + std::string(5000, 'z') + "\nzbuffer=24\n",
           with(640, 480, 32, 16, 8, false, 0)),
        ok("99-character line does not swallow the next", "title=" + a91 + "xx\nbpp=32\n",
           with(640, 480, 32, 16, 8, false, 0)),
        ok("long line that is short without blanks",
           "resolution = " + std::string(300, ' ') + "800x600\nbpp=32\n",
           with(800, 600, 32, 16, 8, false, 0)),
        ok("comment past the 99th column", "bpp=32" + std::string(120, ' ') + ";c\nzbuffer=24\n",
           with(640, 480, 32, 24, 8, false, 0)),
        // A UTF-8 byte-order mark is skipped at the start of the file.
        ok("byte-order mark before a comment", "\xEF\xBB\xBF; settings\nbpp=32\nzbuffer=24\n",
           with(640, 480, 32, 24, 8, false, 0)),
        ok("byte-order mark before a key", "\xEF\xBB\xBFzbuffer=24\r\nbpp=32\r\n",
           with(640, 480, 32, 24, 8, false, 0)),
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("table.conf", c.text);
        if (c.parse_error) {
            // The failure line is reached just when the loader returns normally; a thrown
            // EngineException jumps past it to the checks of its two texts.
            try {
                LoadGraphicsContextConfig("table.conf");
                ADD_FAILURE() << "no exception";
            } catch (const EngineException &e) {
                EXPECT_EQ(e.source, "LoadGraphicsContextConfig");
                EXPECT_EQ(e.reason, "error parsing config file table.conf");
            }
            continue;
        }
        // Declared outside the try block so that the fields can be compared after it. An
        // unexpected exception is reported for this case and the table goes on.
        GraphicsInitParameters g;
        try {
            g = LoadGraphicsContextConfig("table.conf");
        } catch (const EngineException &e) {
            ADD_FAILURE() << e.panic_text();
            continue;
        }
        const Expect &e = c.expect;
        // Non-fatal checks, so one run shows each field that is wrong and not just the first.
        EXPECT_EQ(g.x, e.x);
        EXPECT_EQ(g.y, e.y);
        EXPECT_EQ(g.bpp, e.bpp);
        EXPECT_EQ(g.depth_bits, e.depth);
        EXPECT_EQ(g.stencil_bits, e.stencil);
        EXPECT_EQ(g.fullscreen, e.fullscreen);
        EXPECT_EQ(g.dont_care_flags, e.flags);
        EXPECT_EQ(g.vsync, e.vsync);
    }
}

// defaulted_flags uses the same bits as dont_care_flags but answers another question: whether the
// file was silent about the key. "zbuffer=dontcare" therefore clears the depth bit here, although
// it sets it in the other field. A missing resolution has no bit, as the row with all three keys
// gives 0.
TEST(Config, KeysLeftOutAreMarkedAsDefaults)
{
    // The result when the reader meets none of the three keys, which includes keys that stand
    // below a stop line.
    const unsigned ALL = DONT_CARE_BPP | DONT_CARE_DEPTH | DONT_CARE_STENCIL;
    const struct {
        const char *what;
        std::string text;
        unsigned defaulted;
    } cases[] = {
        {"empty file", "", ALL},
        {"a section line hides every key", "[video]\nbpp=32\nzbuffer=24\nstencil=8\n", ALL},
        {"all three given", "bpp=32\nzbuffer=24\nstencil=8\n", 0},
        {"dontcare is given too", "zbuffer=dontcare\n", DONT_CARE_BPP | DONT_CARE_STENCIL},
        {"no zbuffer key", "bpp=16\nstencil=8\nresolution=800x600\n", DONT_CARE_DEPTH},
        {"a key after a line of blanks is not given", "stencil=8\n \nzbuffer=24\n",
         DONT_CARE_BPP | DONT_CARE_DEPTH},
    };
    for (const auto &c : cases) {
        write_file("defaults.conf", c.text);
        EXPECT_EQ(LoadGraphicsContextConfig("defaults.conf").defaulted_flags, c.defaulted)
            << c.what;
    }
    // A record made in code asks for exactly what it says.
    EXPECT_EQ(GraphicsInitParameters().defaulted_flags, 0);
}

TEST(Config, StopLineIsWhereKeysBelowAreIgnored)
{
    const struct {
        const char *what;
        std::string text;
        long line;  // 0: nothing is ignored
    } cases[] = {
        {"every line read", "bpp=32\nzbuffer=24\n", 0},
        {"a section line first", "[video]\nbpp=32\n", 1},
        {"numbered by the file's lines", "; c\n\n;d\nbpp=32\r\n\r\n[x]\r\nzbuffer=24\r\n", 6},
        {"a line of blanks", "bpp=32\n \t\nzbuffer=24\n", 2},
        {"an indented comment", "bpp=32\n  ; later\nzbuffer=24\n", 2},
        {"an over-long line", "bpp=32\ntitle=" + std::string(200, 'a') + "\nzbuffer=24\n", 2},
        {"a byte-order mark is no stop", "\xEF\xBB\xBF; c\nbpp=32\n", 0},
        {"only blanks and comments below", "bpp=32\n  \n\n; end\n   ; indented\n", 0},
        {"a last line of blanks", "bpp=32\n   ", 0},
        {"a stop on the last line", "bpp=32\n[end]", 0},
        {"content below without a line break", "bpp=32\n\t\nzbuffer=24", 2},
    };
    for (const auto &c : cases) {
        write_file("stop.conf", c.text);
        EXPECT_EQ(config_stop_line("stop.conf"), c.line) << c.what;
    }
    write_file("stop.conf", "[video]\nbpp=32\n");
    EXPECT_EQ(config_stop_problem("stop.conf"),
              "stop.conf:1: reading stops here: the keys below are ignored");
    write_file("stop.conf", "bpp=32\n");
    EXPECT_EQ(config_stop_problem("stop.conf"), "");
    // A file that cannot be opened has no stop line, so this gives 0 where
    // LoadGraphicsContextConfig throws.
    EXPECT_EQ(config_stop_line("no_such_file.conf"), 0);
}

TEST(Config, UnreadableFileIsReported)
{
    // The result is not checked, since the folder may be left from an earlier run. A folder exists
    // but cannot be read as text, so a mere test for existence would not catch it.
    mkdir("a_folder.conf", 0755);
    for (const char *path : {"no_such_file.conf", "a_folder.conf"}) {
        SCOPED_TRACE(path);
        try {
            LoadGraphicsContextConfig(path);
            ADD_FAILURE() << "no exception";
        } catch (const EngineException &e) {
            EXPECT_EQ(e.source, "LoadGraphicsContextConfig");
            // A different reason from the one for a bad entry, and without the file's name.
            EXPECT_EQ(e.reason, "could not load config file");
        }
    }
    // The lower-level reader reports failure by its return value and not by an exception.
    EXPECT_EQ(cfg_load(nullptr), -1);
}

// Works on the reader below LoadGraphicsContextConfig. It keeps its state between calls, so the
// order matters: cfg_load, then cfg_next_entry until it gives null, then cfg_free.
TEST(Config, ReaderSplitsAtTheFirstSeparator)
{
    // Holds one entry for each special form, then a line of blanks with a key below it that must
    // not be reached.
    write_file("entries.conf", "a = 1 = 2\nb=\n=5\nc=x7\n  \nd=4\n");
    ASSERT_EQ(cfg_load("entries.conf"), 0);

    const ConfigEntry *e = cfg_next_entry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, "a");
    // Just the first "=" separates; the second stays in the value, with the blanks around it
    // dropped. The number is read from the leading digits, so "1=2" counts as numeric with the
    // value 1.
    EXPECT_EQ(e->value, "1=2");
    EXPECT_EQ(e->flags, CFG_NUMERIC);
    EXPECT_EQ(e->numeric_value, 1);

    e = cfg_next_entry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, "b");
    // An empty value still makes an entry, without the numeric flag, which tells it apart from a
    // real 0.
    EXPECT_EQ(e->value, "");
    EXPECT_EQ(e->flags, 0);

    e = cfg_next_entry();
    ASSERT_NE(e, nullptr);
    // A line that starts with the separator is an entry with an empty key, and its value is still
    // read as a number.
    EXPECT_EQ(e->key, "");
    EXPECT_EQ(e->numeric_value, 5);

    e = cfg_next_entry();
    ASSERT_NE(e, nullptr);
    // Digits after a letter do not count: the value has to begin with one to be marked numeric.
    EXPECT_EQ(e->value, "x7");
    EXPECT_EQ(e->flags, 0);

    EXPECT_EQ(cfg_next_entry(), nullptr);  // the line of blanks ends the entries
    cfg_free();
    // After cfg_free the reader gives null and does not start again from the first entry.
    EXPECT_EQ(cfg_next_entry(), nullptr);
}

// The path goes through the same reader as the other keys, so the same rules hold: blanks are
// dropped even inside a file name, a later key replaces an earlier one, and a line of blanks hides
// what follows.
TEST(Config, MusicNamesTheSoundtracksFile)
{
    struct MusicCase {
        const char *what;
        std::string text;
        std::string music;
    };
    const MusicCase cases[] = {
        {"no music key: a silent show", "bpp = 32\n", ""},
        {"a path", "music = data/brakmoor.xm\nbpp = 32\n", "data/brakmoor.xm"},
        {"blanks dropped, a comment after it", "music = data/my song.ogg ; the piece\n",
         "data/mysong.ogg"},
        {"empty value: none", "music =\n", ""},
        {"a later key wins", "music = a.xm\nmusic = b.it\n", "b.it"},
        {"after a line of blanks: not read", "bpp = 32\n  \nmusic = a.xm\n", ""},
    };
    for (const MusicCase &c : cases) {
        write_file("music.conf", c.text);
        // None of these texts is an error. A missing key and an empty value both give an empty
        // name, so the two cannot be told apart afterwards.
        GraphicsInitParameters gip = LoadGraphicsContextConfig("music.conf");
        EXPECT_EQ(gip.music, c.music) << c.what;
    }
}
