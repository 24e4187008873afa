// The engine log, the panic text and the names of GL error codes.
#include <gtest/gtest.h>

#include <cstdio>

#include "orvalis/log.h"
#include "support/glcontext.h"

// The panic text is compared as a whole, so spacing, line ends and spelling are all part of what
// must stay the same.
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
        // Catching by value copies the exception, so the strings read in the handler belong to the
        // copy and not to the thrown object.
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
    // The unknown codes lie one past the last known code, between 0 and 0x500, and at the top of
    // the unsigned range. A table lookup by offset without a bounds test would fail on them.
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
    // The log is opened for appending, so text left by an earlier run would break the exact
    // comparison below.
    std::remove("orvalis.log");
    engine_log("first\n");
    engine_log("no line end");
    // The prefix is written once per call and not once per line, so it lands in the middle of a
    // line when the call before had no line end.
    engine_log(std::string("third\n"));
    EXPECT_EQ(glcontext::read_text_file("orvalis.log"),
              "[ORVALIS] first\n[ORVALIS] no line end[ORVALIS] third\n");
    std::remove("orvalis.log");
}

TEST(AppendText, WritesUnchangedAndSkipsUnopenableFiles)
{
    std::remove("plain.txt");
    append_text("plain.txt", "a b\n");
    // Covers the std::string overload; its text must follow the earlier line and gain neither a
    // prefix nor a line end.
    append_text(std::string("plain.txt"), std::string("c"));
    EXPECT_EQ(glcontext::read_text_file("plain.txt"), "a b\nc");

    // A folder that does not exist: nothing happens, nothing is reported.
    StderrCapture err;
    // Opening a file for appending can create the file but not its folder, so this write has
    // nowhere to go and the text is dropped.
    append_text("no_such_folder/x.log", "lost\n");
    EXPECT_EQ(err.finish(), "");
    EXPECT_FALSE(glcontext::file_exists("no_such_folder/x.log"));
}
