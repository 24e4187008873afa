// Names and lines from files and the command line reach the terminal with their control bytes and
// broken UTF-8 escaped (\x1b), whoever prints them: the script reader and its echo, the check,
// the loaders and the option parser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "check.h"
#include "dsys/part.h"
#include "dsys/script.h"
#include "orvalis/ase/ase.h"
#include "orvalis/image.h"
#include "orvalis/printable.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "support/glcontext.h"

namespace {

// The length is passed explicitly, so NUL bytes in the text are written too. A failed ASSERT here
// leaves only this helper; the calling test goes on.
void write_file(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(MessageEscaping, PrintableEscapesWhatATerminalWouldActOnOrCouldNotShow)
{
    const struct {
        const char *what;
        // Inputs with a NUL inside are built with a length, since the plain constructor would stop
        // at it: a, LF, b, CR, c, NUL, d, DEL make 8. Some literals are split in two because a \x
        // escape swallows every hex digit after it: "\x9b2J" would read 9b2 as one number.
        std::string in, out;
    } cases[] = {
        {"plain text and the tab stay", "part_pic 0\t~", "part_pic 0\t~"},
        {"escape sequences", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"line breaks, CR, NUL and DEL", std::string("a\nb\rc\0d\x7f", 8),
         "a\\x0ab\\x0dc\\x00d\\x7f"},
        {"well-formed UTF-8 of every length stays",
         "Zo\xc3\xab \xe6\x97\xa5 \xf0\x9f\x98\x80 \xc2\xa0",
         "Zo\xc3\xab \xe6\x97\xa5 \xf0\x9f\x98\x80 \xc2\xa0"},
        {"C1 controls (U+009B is a CSI)",
         "a\xc2\x9b"
         "2J\xc2\x80",
         "a\\xc2\\x9b"
         "2J\\xc2\\x80"},
        {"Latin-1 and UTF-16 bytes", std::string("\xff\xfen\0", 4), "\\xff\\xfen\\x00"},
        {"a lone continuation byte and a cut sequence", "\x80x\xe6\x97", "\\x80x\\xe6\\x97"},
        {"overlong forms, a surrogate, past U+10FFFF",
         "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80",
         "\\xc0\\xaf\\xe0\\x80\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},
        {"a PNG's signature", "\x89PNG\r\n\x1a\n", "\\x89PNG\\x0d\\x0a\\x1a\\x0a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(printable(c.in), c.out) << c.what;
    // Whole lines keep their breaks; only what stands between them is escaped.
    EXPECT_EQ(printable_lines("a\x1b\n\rb\n\n"), "a\\x1b\n\\x0db\n\n");
}

// Everything `run` writes on stderr.
std::string said_by(const std::function<void()> &run)
{
    StderrCapture capture;
    run();
    return capture.finish();
}

// Runs the script in `path` to its end with every line due; the parts are the registry's.
void run_script(const char *path)
{
    dsys::ScriptStream *s = dsys::open_script(path);
    ASSERT_NE(s, nullptr);
    // The bound of 1000 commands keeps a script that never reports its end from hanging the test.
    for (int i = 0; i < 1000 && dsys::run_next_command(s, 0xFFFFFFFFul) != -1; ++i) {
    }
    dsys::close_script(s);
}

TEST(MessageEscaping, EveryMessageWithANameFromAFileEscapesIt)
{
    const std::string esc = "\x1b[2J";  // clears the screen when printed raw
    // 16 bytes: the 8-byte signature, three NULs, CR and IHDR. The signature's own line feeds cut
    // it into two lines, \x89PNG and \x1a, which are the two complaints expected below; the
    // NUL-led rest yields none.
    write_file("png_as_script", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    write_file("names_script", "0 start_part a" + esc +
                                   "\n0 rename_part \x1b]0;x\x07 b\n5\x0b\x0c\n0 \xff"
                                   "end\n");
    write_file("bad" + esc + ".ase", "no ase here\n");
    // A folder exists but is not a regular file, so the script reader and the 3DS and picture
    // loaders all fail on it and have to print its name. The result is not checked, so a folder
    // left by an earlier run does no harm.
    mkdir(("dir" + esc).c_str(), 0755);
    // With the registry empty no part can be found, which is why start_part and rename_part echo
    // ERROR below.
    dsys::remove_all_parts();

    const struct {
        const char *what;
        std::function<void()> run;
        std::string says;
    } cases[] = {
        {"a PNG given as the script", [] { run_script("png_as_script"); },
         "Skipping invalid line 1: Unrecognized command \\x89PNG\n"
         "Skipping invalid line 2: Unrecognized command \\x1a\n"},
        {"the script's echo and its invalid lines", [] { run_script("names_script"); },
         "start_part(a\\x1b[2J) ERROR\n"
         "rename_part(\\x1b]0;x\\x07, b) ERROR\n"
         "Skipping invalid line 3: 5\\x0b\\x0c\n\n"
         "Skipping invalid line 4: Unrecognized command \\xffend\n"},
        {"a script that cannot be read", [&] { dsys::ScriptStream::open(("dir" + esc).c_str()); },
         "dir\\x1b[2J: cannot be read: not a regular file\n"},
        {"a 3DS scene that cannot be read", [&] { LoadScene(("dir" + esc).c_str()); },
         "(3DS) dir\\x1b[2J: cannot be read: not a regular file\n"},
        {"a picture that cannot be read",
         [&] {
             unsigned w = 0, h = 0;
             free_image(load_image(("dir" + esc).c_str(), &w, &h));
         },
         "Image loading error: dir\\x1b[2J: not a regular file\n"},
        {"a file that is no ASE",
         [&] {
             // Only the message is compared, but a file that did open would still be closed.
             if (AseFile *f = ase_open(("bad" + esc + ".ase").c_str()))
                 ase_close(f);
         },
         "(keldASE) bad\\x1b[2J.ase is not an ASE file\n"},
    };
    // A non-fatal check, so one wrong message does not hide the others.
    for (const auto &c : cases)
        EXPECT_EQ(said_by(c.run), c.says) << c.what;
    dsys::remove_all_parts();
}

TEST(MessageEscaping, TheCheckEscapesNamesAndTheFileName)
{
    // The text is checked directly and the file name is handed only to format_problems(), so no
    // such file has to exist. The third line is valid and adds no problem, leaving two for the
    // first two lines.
    ScriptCheck check = check_script_text(
        "0 start_part \x1b]0;x\x07\n0 \x9b"
        "6n part_pic\n2000 end.\n",
        show_part_names());
    EXPECT_EQ(format_problems("data/\x1b[1mscript", check),
              "data/\\x1b[1mscript:1: no part is named '\\x1b]0;x\\x07' here\n"
              "data/\\x1b[1mscript:2: invalid line: unknown command '\\x9b6n'\n");
}

// The programs' complaints name what was given on the command line, escaped: an unknown option,
// and an output path the capture tool cannot create (tried before anything is drawn).
TEST(MessageEscaping, TheProgramsEscapeWhatTheCommandLineGave)
{
    struct Case {
        std::string program, args, said;
    };
    // The shell's printf turns \033 into a real escape byte, so the programs receive it raw. In
    // the first case the dashes come through %s, because a format that itself began with them
    // could be taken for an option.
    const Case cases[] = {
        {"brakmoor", "\"$(printf '%s\\033[2J' --)\"", "brakmoor: unknown option '--\\x1b[2J'\n"},
        {"brakmoor-capture", "--sheet \"$(printf '/nonexistent\\033[2J/s.png')\"",
         "brakmoor-capture: --sheet: cannot create /nonexistent\\x1b[2J/s.png: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        // The order of the redirections matters: stderr is first pointed at the pipe, then stdout
        // alone is discarded. The other way round both would go to /dev/null and nothing would be
        // read.
        const std::string command = std::string("'") + ORVALIS_BUILD_DIR + "/" + c.program + "' " +
                                    c.args + " 2>&1 >/dev/null";
        // pclose as the deleter closes the pipe and waits for the program even when an ASSERT
        // leaves the loop early.
        std::unique_ptr<FILE, int (*)(FILE *)> out(popen(command.c_str(), "r"), pclose);
        ASSERT_TRUE(out);
        std::string said;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out.get())) > 0;)
            said.append(buffer, n);
        // rfind() from position 0 can match only at the start, so this is a prefix test. The
        // capture tool's message goes on with a reason that is not compared.
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        // Searches everything the program said, including the part the prefix test leaves out.
        EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    }
}

}  // namespace
