// Demo script reader: the timed lines of the script, parsed, as they come due.
#include "dsys/script.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orvalis/contentfile.h"
#include "orvalis/printable.h"

namespace dsys {

namespace {

// Turns script text into commands in three layers: read_script_line takes one raw line from the
// file, parse_script_line turns it into a ScriptLine with a fault or a command, and next_due_line
// hands that line out once the clock reaches its time. A ScriptStream holds the state between
// calls: the open file, the raw text of the line that waits and its parsed form. An empty text
// buffer means that no line waits, so the next call reads one. Lines come out in file order and
// are never sorted, so a line with a later time holds back those below it.
const ScriptCommandInfo command_table[SCRIPT_COMMAND_COUNT] = {
    {"start_part", CMD_START_PART, SHAPE_PART, "NAME",
     "starts the part (its own clock restarts at 0); it draws every frame from now on"},
    {"end_part", CMD_END_PART, SHAPE_PART, "NAME", "stops the part"},
    {"end.", CMD_END, SHAPE_NOTHING, "", "ends the show (in `--dev`: holds the last frame)"},
    {"rename_part", CMD_RENAME_PART, SHAPE_PART_NAME, "NAME NEW",
     "gives the part another name; parts draw in the byte order of their names"},
    {"set_rtarget", CMD_SET_RTARGET, SHAPE_PART_TARGET, "NAME TARGET",
     "the part draws into `fb` (the screen) or a render target `t0`..`t3`"},
    {"set_clear", CMD_SET_CLEAR, SHAPE_PART_SWITCH, "NAME `true`/`false`",
     "whether the part clears its target before it draws"},
    {"fade", CMD_FADE, SHAPE_MS_DARKNESS, "MS DARKNESS",
     "moves a black veil over the picture from its darkness now to DARKNESS (0 clear, 1 black) "
     "over MS ms"},
};

// Blanks are all white space except the line break, which ends a line.
bool is_blank(char c)
{
    // The cast matters: std::isspace is undefined for a negative char, which a byte above 127 can
    // be.
    return c != '\n' && std::isspace(static_cast<unsigned char>(c));
}
bool is_digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool is_line_end(char c)
{
    return c == '\0' || c == '\n';
}

// Stops at the terminating NUL as well as at a line break, since neither counts as blank, so it
// cannot run past the text.
const char *skip_blanks(const char *p)
{
    while (is_blank(*p))
        ++p;
    return p;
}

}  // namespace

// Reads an optional sign and the digits after it; what follows the number is left for the caller
// to deal with. "-0" is in range, any other negative number is not.
ScriptTime parse_script_time(const char *text)
{
    ScriptTime t;
    const char *p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!is_digit(*p))
        return t;  // no number: time 0, as the decimal conversion gives
    unsigned long long value = 0;
    // Once the value passes the limit, further digits are stepped over but no longer added, so it
    // never exceeds ten times the limit plus 9 and cannot wrap back into range. `written` still
    // gets every digit for the message.
    for (; is_digit(*p); ++p)
        if (value <= MAX_SCRIPT_TIME)  // stays bounded over any run of digits
            value = value * 10 + static_cast<unsigned>(*p - '0');
    t.written.assign(text, static_cast<size_t>(p - text));
    t.in_range = value <= MAX_SCRIPT_TIME && !(negative && value != 0);
    t.ms = t.in_range ? static_cast<unsigned long>(value) : 0;
    return t;
}

// Runs of spaces and tabs count as one separator and no empty word is stored, so "  a   b " gives
// "a" and "b". An empty argument gives no words.
std::vector<std::string> split_script_words(const std::string &argument)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < argument.size()) {
        while (i < argument.size() && (argument[i] == ' ' || argument[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < argument.size() && argument[i] != ' ' && argument[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(argument.substr(start, i - start));
    }
    return words;
}

const ScriptCommandInfo *script_commands()
{
    return command_table;
}

// The match is exact, case and punctuation included: "end." is found, "end" is not. The pointer
// leads into the static table, so it stays valid and is not to be freed.
const ScriptCommandInfo *find_script_command(const std::string &word)
{
    for (const ScriptCommandInfo &c : command_table)
        if (word == c.name)
            return &c;
    return nullptr;
}

namespace {

// Why the arguments of `command` do not fit its shape; "" when they do.
std::string arguments_problem(const ScriptCommandInfo &command, const ScriptLine &line)
{
    const std::string name = command.name;
    const std::vector<std::string> &a = line.args;
    switch (command.shape) {
    case SHAPE_NOTHING:
        return "";
    case SHAPE_PART:
        return a.empty() ? name + " without a part name" : "";
    case SHAPE_MS_DARKNESS: {
        char *end = nullptr;
        // The size test must come first, as it guards a[0] and a[1]. The comma expression runs
        // strtof and then looks at `end`: no progress means no number, and anything left over, as
        // in "0.5x", is refused too.
        if (a.size() < 2 || !is_digit(a[0][0]) ||
            (std::strtof(a[1].c_str(), &end), end == a[1].c_str() || *end != '\0'))
            return name + " needs a duration in ms and a darkness (0 to 1)";
        return "";
    }
    case SHAPE_PART_NAME:
    case SHAPE_PART_TARGET:
    case SHAPE_PART_SWITCH:
        break;
    }
    if (a.size() < 2)
        return name + " needs a part name and a value";
    const std::string &v = a[1];
    if (command.shape == SHAPE_PART_TARGET &&
        !(v == "fb" || (v.size() >= 2 && v[0] == 't' && is_digit(v[1]))))
        return "render target '" + v + "' is neither fb nor t0-t3";
    if (command.shape == SHAPE_PART_SWITCH && v != "true" && v != "false")
        return name + " takes true or false, not '" + v + "'";
    return "";
}

}  // namespace

// Checks run from the time to the word to the arguments, and the first failure returns, so later
// fields keep their defaults. The time is set before any other fault is found, which lets a faulty
// line wait until it is due.
ScriptLine parse_script_line(const char *text)
{
    ScriptLine line;
    const char *p = skip_blanks(text);
    // A line that starts with a NUL byte holds no text the reader could look at.
    if (*text == '\0' || *p == '#' || *p == '\n') {
        line.comment = true;
        return line;
    }
    line.time = parse_script_time(p);
    if (!line.time.in_range) {
        line.fault = LINE_TIME_OUT_OF_RANGE;
        line.problem = "time out of range: " + line.time.written + " (0 to " +
                       std::to_string(MAX_SCRIPT_TIME) + " ms)";
        return line;
    }
    // Digits and blanks both go: "1000 2000 start_part a" runs at 1000. A sign stays.
    while (is_digit(*p) || is_blank(*p))
        ++p;
    if (is_line_end(*p)) {
        line.fault = LINE_NO_COMMAND;
        line.problem = "no command after the time";
        return line;
    }
    const char *word = p;
    while (!is_line_end(*p) && !is_blank(*p))
        ++p;
    line.word.assign(word, static_cast<size_t>(p - word));
    const ScriptCommandInfo *command = find_script_command(line.word);
    if (!command) {
        line.fault = LINE_UNKNOWN_COMMAND;
        line.problem = "unknown command '" + line.word + "'";
        return line;
    }
    // Set before the arguments are checked, so a line with LINE_BAD_ARGUMENTS still tells which
    // command it names.
    line.command = command->type;
    p = skip_blanks(p);
    line.has_argument = !is_line_end(*p);
    if (line.has_argument) {
        line.argument = p;
        if (line.argument.back() == '\n')
            line.argument.pop_back();
    }
    // A part name is the whole rest of the line, inner and trailing blanks included: "start_part
    // my part" names "my part". The other shapes split into words, and words after the second are
    // dropped.
    if (command->shape == SHAPE_PART) {
        if (line.has_argument)
            line.args.push_back(line.argument);
    } else if (command->shape != SHAPE_NOTHING) {
        line.args = split_script_words(line.argument);
        if (line.args.size() > 2)
            line.args.resize(2);
    }
    line.problem = arguments_problem(*command, line);
    if (!line.problem.empty())
        line.fault = LINE_BAD_ARGUMENTS;
    return line;
}

// A script saved with CR LF line ends reads as if saved with LF. A line is one line however
// long, so the line numbers after a long line stay those of the file.
bool read_script_line(FILE *file, char *line, bool *cut)
{
    // A failed ftell gives -1, which the end of the function treats as the end of the script.
    const long start = std::ftell(file);
    unsigned long long consumed = 0;
    size_t len = 0;
    bool any = false;
    *cut = false;
    for (;;) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        any = true;
        ++consumed;
        // CR LF becomes one line break but counts as two bytes, keeping `consumed` in step with
        // the file position. A CR before anything else stays in the line, and the byte read ahead
        // is put back.
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                ++consumed;
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        // One place is kept for the NUL. When the buffer is full the loop still reads on to the
        // line break, so the next call starts on a new line; a line break that alone does not fit
        // is dropped without setting `cut`.
        if (len < static_cast<size_t>(SCRIPT_LINE_SIZE - 1))
            line[len++] = static_cast<char>(c);
        else if (c != '\n')
            *cut = true;
        if (c == '\n')
            break;
        // The size was checked at the open; a script that grows meanwhile ends there too.
        if (start >= 0 && static_cast<unsigned long long>(start) + consumed > MAX_SCRIPT_FILE_BYTES)
            break;
    }
    line[len] = '\0';
    // A last line without a line break still counts, because `any` is set. On false the buffer is
    // empty, so the caller sees no waiting line.
    if (!any || start < 0 ||
        static_cast<unsigned long long>(start) + consumed > MAX_SCRIPT_FILE_BYTES) {
        line[0] = '\0';
        return false;
    }
    return true;
}

ScriptStream::~ScriptStream()
{
    if (file)
        std::fclose(file);
}

std::unique_ptr<ScriptStream> ScriptStream::open(const char *path)
{
    if (!path)
        return nullptr;
    std::string why;
    FILE *f = open_content_file(path, "rb", MAX_SCRIPT_FILE_BYTES, &why);
    // errno is tested before any other call can change it.
    if (!f) {
        // A missing script only keeps the demo from starting; anything else is a surprise.
        if (errno != ENOENT)
            std::fprintf(stderr, "%s: cannot be read: %s\n", printable(path).c_str(), why.c_str());
        return nullptr;
    }
    auto s = std::make_unique<ScriptStream>();
    s->file_name = path;
    // From here the stream owns the file, and its destructor closes it.
    s->file = f;
    return s;
}

ScriptStream *open_script(const char *path)
{
    // Ownership passes to the caller as a raw pointer, to be given back through close_script. Null
    // means the script could not be opened.
    return ScriptStream::open(path).release();
}

void close_script(ScriptStream *stream)
{
    // The unique_ptr deletes the stream as it goes out of scope, which closes the file; null does
    // nothing.
    std::unique_ptr<ScriptStream> closed(stream);
}

namespace {

// The line as read, for a message: its own line break kept, other unprintable bytes escaped.
std::string shown_line(const char *line)
{
    std::string text(line);
    // The line break is taken off before escaping and put back after, or it would be escaped with
    // the rest. A cut line has none.
    const bool broken = !text.empty() && text.back() == '\n';
    if (broken)
        text.pop_back();
    return printable(text) + (broken ? "\n" : "");
}

}  // namespace

// Returns -1 at the end of the script, 1 when the next line is not due yet, and 0 with the line
// moved into `line`. Faulty lines are reported and passed over within the same call.
int next_due_line(ScriptStream *stream, unsigned long now, ScriptLine &line)
{
    char *text = stream->line;
    for (;;) {
        if (text[0] == '\0') {
            bool cut = false;
            if (!read_script_line(stream->file, text, &cut))
                return -1;
            ++stream->line_count;
            stream->line_cut = cut;
            stream->pending = parse_script_line(text);
        }
        const ScriptLine &next = stream->pending;
        if (next.comment) {
            text[0] = '\0';
            continue;  // the rest of a long comment is comment too: nothing to report
        }
        // A line is due at its exact time: at `now` 1000 a line for 1000 runs and one for 1001
        // waits. A time out of range has no moment to wait for, so it is reported as soon as it is
        // reached.
        if (next.time.in_range && next.time.ms > now) {
            line.time = next.time;  // only the time: a line waits every frame, unchanged
            return 1;
        }
        if (stream->line_cut) {
            std::fprintf(stderr, "Skipping the rest of line %ld: longer than %d characters\n",
                         stream->line_count, SCRIPT_LINE_SIZE - 1);
            stream->line_cut = false;
        }
        switch (next.fault) {
        case LINE_TIME_OUT_OF_RANGE:
            std::fprintf(stderr, "Skipping invalid line %ld: time out of range: %s\n",
                         stream->line_count, next.time.written.c_str());
            break;
        case LINE_NO_COMMAND:
            std::fprintf(stderr, "Skipping invalid line %ld: %s\n", stream->line_count,
                         shown_line(text).c_str());
            break;
        case LINE_UNKNOWN_COMMAND:
            std::fprintf(stderr, "Skipping invalid line %ld: Unrecognized command %s\n",
                         stream->line_count, printable(next.word).c_str());
            break;
        case LINE_OK:
        case LINE_BAD_ARGUMENTS:
            // The runner decides what a command with ill-fitting arguments does.
            line = std::move(stream->pending);
            // Emptying the text marks the line as taken; without it the next call would use the
            // moved-from `pending`.
            text[0] = '\0';
            return 0;
        }
        text[0] = '\0';
    }
}

// Gives next_due_line's result in ScriptCommand form. On -1 the command is untouched; on 1 only
// its time is written, so type and argument may be left from an earlier call. On 0 a null argument
// means nothing followed the command word.
int read_command(ScriptStream *stream, ScriptCommand *command, unsigned long now)
{
    ScriptLine line;
    const int r = next_due_line(stream, now, line);
    if (r == -1)
        return r;
    command->time = line.time.ms;
    if (r == 1)
        return r;
    command->type = line.command;
    if (line.has_argument)
        command->argument = std::make_unique<std::string>(std::move(line.argument));
    else
        command->argument.reset();
    return 0;
}

}  // namespace dsys
