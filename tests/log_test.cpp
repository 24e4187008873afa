// The engine log, the panic text and the names of GL error codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "orvalis/log.h"
#include "support/stderrcapture.h"

namespace {

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the function returns. Truncation discards whatever an earlier run left under
// that name.
void write_file_for_log(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

TEST(PanicText, FourLinesWithSourceAndReason)
{
    EngineException e("GraphicsContext::GraphicsContext()", "Could not set requested video mode");
    EXPECT_EQ(e.source, "GraphicsContext::GraphicsContext()");
    EXPECT_EQ(e.reason, "Could not set requested video mode");
    EXPECT_EQ(e.panic_text(),
              "[ORVALIS]: 3D Visualization Subsystem panicked\n"
              "   source: GraphicsContext::GraphicsContext()\n"
              "   reason: Could not set requested video mode\n"
              "           commiting suicide...\n");

    // Thrown and caught by value, the copy keeps both strings.
    try {
        throw EngineException("LoadGraphicsContextConfig", "could not load config file");
    } catch (EngineException caught) {
        EXPECT_EQ(caught.panic_text(),
                  "[ORVALIS]: 3D Visualization Subsystem panicked\n"
                  "   source: LoadGraphicsContextConfig\n"
                  "   reason: could not load config file\n"
                  "           commiting suicide...\n");
    }
}

TEST(GlErrorString, NamesAndUnknownCodes)
{
    // The known codes are 0 and the run 0x500 to 0x505. The last three rows probe one past that
    // run, one above zero and the largest 32-bit value, so a lookup that indexes without a range
    // check would show up here.
    const struct {
        unsigned code;
        const char *name;
    } table[] = {
        {0, "GL_NO_ERROR"},
        {0x500, "GL_INVALID_ENUM"},
        {0x501, "GL_INVALID_VALUE"},
        {0x502, "GL_INVALID_OPERATION"},
        {0x503, "GL_STACK_OVERFLOW"},
        {0x504, "GL_STACK_UNDERFLOW"},
        {0x505, "GL_OUT_OF_MEMORY"},
        {0x506, "[INVALID ERROR NUMBER]"},
        {1, "[INVALID ERROR NUMBER]"},
        {0xFFFFFFFFu, "[INVALID ERROR NUMBER]"},
    };
    for (const auto &t : table)
        EXPECT_STREQ(gl_error_string(t.code), t.name) << std::hex << t.code;
}

TEST(EngineLog, AppendsPrefixedTextWithoutAddingLineEnds)
{
    // The log is opened for appending, so text left by an earlier run would stand before the
    // expected lines.
    std::remove("orvalis.log");
    engine_log("first\n");
    engine_log("no line end");
    engine_log(std::string("third\n"));
    // The second call wrote no line end, so the third call's prefix follows it on the same line.
    EXPECT_EQ(glcontext::read_text_file("orvalis.log"),
              "[ORVALIS] first\n[ORVALIS] no line end[ORVALIS] third\n");
    std::remove("orvalis.log");
}

TEST(AppendText, WritesUnchangedAndSkipsUnopenableFiles)
{
    std::remove("plain.txt");
    append_text("plain.txt", "a b\n");
    append_text(std::string("plain.txt"), std::string("c"));
    EXPECT_EQ(glcontext::read_text_file("plain.txt"), "a b\nc");

    // A folder that does not exist: nothing happens, nothing is reported.
    StderrCapture err;
    append_text("no_such_folder/x.log", "lost\n");
    EXPECT_EQ(err.finish(), "");
    EXPECT_FALSE(glcontext::file_exists("no_such_folder/x.log"));
}

TEST(EngineLog, ARunBesideAnotherKeepsItsOwnLogs)
{
    // These texts mark the other run's files. Any truncation or stray append by this process
    // changes them and fails the comparisons below.
    write_file_for_log("orvalis.log", "[ORVALIS] the other run\n");
    write_file_for_log("gl_ext.log", "the other run's extensions\n");
    // Another process writing orvalis.log holds this lock for as long as it runs.
    const int other = open("orvalis.log", O_WRONLY);
    ASSERT_GE(other, 0);
    // flock() locks belong to the open file description, not to the process, so a second open() of
    // the file here conflicts with this one. That lets one process play both runs. LOCK_NB turns
    // an unexpected holder into a failure instead of a hang.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

    start_engine_logs();
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(engine_log_path(), "orvalis." + pid + ".log");
    engine_log("mine\n");
    // The caller still passes the plain name; the text lands in the file with the process id
    // before the extension.
    append_text("gl_ext.log", "my extensions\n");
    EXPECT_EQ(glcontext::read_text_file("orvalis." + pid + ".log"), "[ORVALIS] mine\n");
    EXPECT_EQ(glcontext::read_text_file("gl_ext." + pid + ".log"), "my extensions\n");
    EXPECT_EQ(glcontext::read_text_file("orvalis.log"), "[ORVALIS] the other run\n");
    EXPECT_EQ(glcontext::read_text_file("gl_ext.log"), "the other run's extensions\n");

    // Once the other has gone, a run takes orvalis.log and starts both logs afresh.
    close(other);
    // The descriptor was the only one on its open file description, so closing it released the
    // lock. This second start must come after that.
    start_engine_logs();
    EXPECT_EQ(engine_log_path(), "orvalis.log");
    EXPECT_EQ(glcontext::read_text_file("orvalis.log"), "");
    EXPECT_FALSE(glcontext::file_exists("gl_ext.log"));
    engine_log("alone\n");
    EXPECT_EQ(glcontext::read_text_file("orvalis.log"), "[ORVALIS] alone\n");
    for (const std::string &f :
         {std::string("orvalis.log"), "orvalis." + pid + ".log", "gl_ext." + pid + ".log"})
        std::remove(f.c_str());
}

TEST(EngineLog, AnUnwritableLogIsSaidOnceAndSkipped)
{
    // A folder in the log's place cannot be opened for writing, even by root, nor removed.
    mkdir("orvalis.log", 0755);
    // std::remove() can delete an empty folder, so the file inside is what keeps the folder in
    // place.
    write_file_for_log("orvalis.log/keep", "");
    StderrCapture err;
    start_engine_logs();
    engine_log("lost\n");
    engine_log("lost too\n");
    // Exact equality over all three calls: a second complaint from either engine_log() would fail
    // it.
    EXPECT_EQ(err.finish(), "orvalis.log: cannot be written: Is a directory\n");
    // rmdir() only takes an empty folder, so the file goes first. The restart afterwards lets
    // later tests in this process log normally again.
    std::remove("orvalis.log/keep");
    rmdir("orvalis.log");
    start_engine_logs();
}
