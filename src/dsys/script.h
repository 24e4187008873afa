// Demo script reader: hands out the timed lines of "data/demoscript" as they come due and runs them.
#ifndef DSYS_SCRIPT_H
#define DSYS_SCRIPT_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace dsys {

// Size of the line buffer: a line keeps at most SCRIPT_LINE_SIZE - 1 characters, its line break
// included when it fits; the rest of a longer line is skipped (and reported when handled).
constexpr int SCRIPT_LINE_SIZE = 1024;

// The largest time a line can have: times are unsigned 32-bit milliseconds.
constexpr unsigned long MAX_SCRIPT_TIME = 0xFFFFFFFFul;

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

// How a command takes its arguments. Two words are split at spaces and tabs only; words after
// the ones a shape takes are ignored.
enum ScriptShape {
    SHAPE_NOTHING,  // none: anything after the command is ignored
    SHAPE_PART,  // NAME: the rest of the line, blanks inside and at its end included
    SHAPE_PART_NAME,  // NAME NEW
    SHAPE_PART_TARGET,  // NAME TARGET: "fb" or "t" and a digit (which target exists is not asked)
    SHAPE_PART_SWITCH,  // NAME VALUE: "true" or "false"
    SHAPE_MS_DARKNESS,  // MS DARKNESS: MS starts with a digit, DARKNESS is a whole number
};

// One row of the command table: everything the reader, the runner and the check know of a command.
struct ScriptCommandInfo {
    const char *name;
    ScriptCommandType type;
    ScriptShape shape;
    const char *arguments;  // the shape as the README's table of commands writes it
    const char *does;  // what it does, in one line, as that table has it
};
// The table, in ScriptCommandType order: script_commands()[type].type == type.
const ScriptCommandInfo *script_commands();
constexpr int SCRIPT_COMMAND_COUNT = 7;
// The row of a command word (case-sensitive), or none.
const ScriptCommandInfo *find_script_command(const std::string &word);

// The time at the start of a line (its leading blanks skipped): an optional sign and digits; no
// digits read as time 0. A sign is not skipped with the digits after the time, so it starts
// the command word ("+500 start_part a" is an unknown command "+500" at 500 ms).
struct ScriptTime {
    bool in_range = true;  // false: past MAX_SCRIPT_TIME, or negative; the line is invalid
    unsigned long ms = 0;  // when in range
    std::string written;  // the sign and digits as they stand in the line
};
ScriptTime parse_script_time(const char *text);

// The words of a two-word command's argument: split at spaces and tabs only (other blanks stay
// inside a word), extra words kept for the caller to ignore.
std::vector<std::string> split_script_words(const std::string &argument);

// What is wrong with a line, as far as its text tells.
enum ScriptFault {
    LINE_OK,
    LINE_TIME_OUT_OF_RANGE,  // past MAX_SCRIPT_TIME, or negative
    LINE_NO_COMMAND,  // nothing after the time
    LINE_UNKNOWN_COMMAND,  // a word that is no command
    LINE_BAD_ARGUMENTS,  // a command whose arguments do not fit its shape
};

// One line of the script, parsed: the one grammar the reader, the runner and the check share.
struct ScriptLine {
    // A comment, an empty line, or one with no text before a NUL byte: nothing to run, nothing
    // wrong. The other fields are left empty.
    bool comment = false;
    ScriptTime time;
    int command = -1;  // ScriptCommandType, or -1
    std::string word;  // the command word as written (the sign of "+500" included)
    bool has_argument = false;
    std::string argument;  // the rest after the word and its blanks, without the line break
    std::vector<std::string> args;  // as the command's shape takes them: the rest for NAME
        // (none without one), both words for the two-word shapes, none for SHAPE_NOTHING
    ScriptFault fault = LINE_OK;
    std::string problem;  // "" for a valid line; else why it is invalid ("unknown command 'x'")
};

// Parses one line as read_script_line reads it (its line break may be there or not). Never fails:
// a line that is not valid says why in `fault` and `problem`. The time is read first, so an
// invalid line still has the time at which the reader comes to it.
ScriptLine parse_script_line(const char *text);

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
    ScriptLine pending;  // `line`, parsed when it was read
    long line_count = 0;  // lines read so far, comments and empty lines included
    bool line_cut = false;  // the pending line was longer than the buffer; not yet reported
};

// One parsed line.
struct ScriptCommand {
    unsigned long time = 0;  // ms since the demo started (an unsigned 32-bit value)
    int type = -1;  // ScriptCommandType or -1
    std::unique_ptr<std::string> argument;  // rest of the line, or none
};

// Reads the next line of `file` into `line` (SCRIPT_LINE_SIZE bytes), CR LF read as LF; any
// other CR stays. A longer line keeps its first SCRIPT_LINE_SIZE - 1 characters and the rest,
// up to its line break, is read and dropped: `cut` says so. False at the end of the file, and
// for a line that ends past MAX_SCRIPT_FILE_BYTES (a script that grew after it was opened).
// The reader and the script check both read lines this way, so they count the same lines.
bool read_script_line(FILE *file, char *line, bool *cut);

// Opens `path` in text mode; none when it cannot be opened. The caller owns the stream.
ScriptStream *open_script(const char *path);
// Closes the file and releases the stream (none is accepted).
void close_script(ScriptStream *stream);

// -1: end of file; 1: the next line is not due at `now` (it stays pending; `line.time` is its
// time); 0: `line` is the due line of a command (its arguments may not fit: see its fault).
// Lines without a known command are reported on stderr and skipped.
int next_due_line(ScriptStream *stream, unsigned long now, ScriptLine &line);
// The same, for callers that want the command and the rest of its line only.
int read_command(ScriptStream *stream, ScriptCommand *command, unsigned long now);

// -1: the demo is over ("end." or end of file); 1: nothing is due, or a malformed command was
// dropped; 0: a command was run and echoed on stderr.
int run_next_command(ScriptStream *stream, unsigned long now);

}  // namespace dsys

#endif
