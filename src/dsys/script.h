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
    bool line_cut = false;  // the pending line was longer than the buffer; not yet reported
};

// One parsed line.
struct ScriptCommand {
    unsigned long time = 0;  // ms since the demo started (an unsigned 32-bit value)
    int type = -1;  // ScriptCommandType or -1
    std::unique_ptr<std::string> argument;  // rest of the line, or none
};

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

// -1: end of file; 1: the next line is not due at `now` (it stays pending);
// 0: `command` was filled from a due line. Invalid lines are reported on stderr and skipped.
int read_command(ScriptStream *stream, ScriptCommand *command, unsigned long now);

// -1: the demo is over ("end." or end of file); 1: nothing is due, or a malformed command was
// dropped; 0: a command was run and echoed on stderr.
int run_next_command(ScriptStream *stream, unsigned long now);

}  // namespace dsys

#endif
