// Demo script reader: hands out the timed lines of "data/demoscript" as they come due and runs them.
#ifndef DSYS_SCRIPT_H
#define DSYS_SCRIPT_H

#include <cstdio>
#include <memory>
#include <string>

namespace dsys {

// Size of the line buffer; a line is read in pieces of at most SCRIPT_LINE_SIZE - 1 characters.
constexpr int SCRIPT_LINE_SIZE = 1024;

// Indices into the command table; a parsed command's type is one of these or -1.
enum ScriptCommandType {
    CMD_START_PART = 0,
    CMD_END_PART = 1,
    CMD_END = 2,
    CMD_RENAME_PART = 3,
    CMD_SET_RTARGET = 4,
    CMD_SET_CLEAR = 5,
    CMD_FADE = 6
};

// The open script. A line that was read but is not due yet waits in `line` across frames.
struct ScriptStream {
    ScriptStream() = default;
    ~ScriptStream();  // closes `file`
    ScriptStream(const ScriptStream &) = delete;
    ScriptStream &operator=(const ScriptStream &) = delete;

    // open_script, handed over to an owner: closed when it goes.
    static std::unique_ptr<ScriptStream> open(const char *path);

    std::string file_name;
    FILE *file = nullptr;
    char line[SCRIPT_LINE_SIZE] = {0};  // empty string: no line pending
    long line_count = 0;  // lines read so far, comments and empty lines included
};

// One parsed line.
struct ScriptCommand {
    unsigned long time = 0;  // ms since the demo started (an unsigned 32-bit value)
    int type = -1;  // ScriptCommandType or -1
    std::unique_ptr<std::string> argument;  // rest of the line, or none
};

// Turns a CR LF at the end of a piece just read from `file` into LF (taking the LF from the
// next piece when the CR ended this one), as the reader sees every line; for the script check.
void drop_cr_before_line_end(char *line, FILE *file);

// Opens `path` in text mode; none when it cannot be opened. The caller owns the stream.
ScriptStream *open_script(const char *path);
// Closes the file and releases the stream (none is accepted).
void close_script(ScriptStream *stream);

// -1: end of file; 1: the next line is not due at `now` (it stays pending);
// 0: `command` was filled from a due line. Invalid lines are reported on stderr and skipped.
int read_command(ScriptStream *stream, ScriptCommand *command, unsigned long now);

// -1: the demo is over ("end." or end of file); 1: nothing is due, or a malformed command was
// dropped; 0: a command was run and echoed on stderr.
int run_next_command(ScriptStream *stream, unsigned long now);

}  // namespace dsys

#endif
