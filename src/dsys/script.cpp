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

const char *const command_table[] = {"start_part",  "end_part",  "end.", "rename_part",
                                     "set_rtarget", "set_clear", "fade"};
const int command_count = sizeof(command_table) / sizeof(command_table[0]);

// Blanks are all white space except the line break, which ends a line.
bool is_blank(char c)
{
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

const char *skip_blanks(const char *p)
{
    while (is_blank(*p))
        ++p;
    return p;
}

}  // namespace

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
    for (; is_digit(*p); ++p)
        if (value <= MAX_SCRIPT_TIME)  // stays bounded over any run of digits
            value = value * 10 + static_cast<unsigned>(*p - '0');
    t.written.assign(text, static_cast<size_t>(p - text));
    t.in_range = value <= MAX_SCRIPT_TIME && !(negative && value != 0);
    t.ms = t.in_range ? static_cast<unsigned long>(value) : 0;
    return t;
}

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

// A script saved with CR LF line ends reads as if saved with LF. A line is one line however
// long, so the line numbers after a long line stay those of the file.
bool read_script_line(FILE *file, char *line, bool *cut)
{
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
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                ++consumed;
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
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
    if (!f) {
        // A missing script only keeps the demo from starting; anything else is a surprise.
        if (errno != ENOENT)
            std::fprintf(stderr, "%s: cannot be read: %s\n", printable(path).c_str(), why.c_str());
        return nullptr;
    }
    auto s = std::make_unique<ScriptStream>();
    s->file_name = path;
    s->file = f;
    return s;
}

ScriptStream *open_script(const char *path)
{
    return ScriptStream::open(path).release();
}

void close_script(ScriptStream *stream)
{
    std::unique_ptr<ScriptStream> closed(stream);
}

namespace {

// The line as read, for a message: its own line break kept, other unprintable bytes escaped.
std::string shown_line(const char *line)
{
    std::string text(line);
    const bool broken = !text.empty() && text.back() == '\n';
    if (broken)
        text.pop_back();
    return printable(text) + (broken ? "\n" : "");
}

}  // namespace

int read_command(ScriptStream *stream, ScriptCommand *command, unsigned long now)
{
    char *line = stream->line;
    for (;;) {
        if (line[0] == '\0') {
            bool cut = false;
            if (!read_script_line(stream->file, line, &cut))
                return -1;
            ++stream->line_count;
            stream->line_cut = cut;
            // A line that starts with a NUL byte would look like "no line pending" next time.
            if (line[0] == '\0')
                continue;
        }

        const char *p = skip_blanks(line);
        if (*p == '#' || *p == '\n') {
            line[0] = '\0';
            continue;  // the rest of a long comment is comment too: nothing to report
        }

        const ScriptTime t = parse_script_time(p);
        command->time = t.ms;
        if (t.in_range && t.ms > now)
            return 1;
        if (stream->line_cut) {
            std::fprintf(stderr, "Skipping the rest of line %ld: longer than %d characters\n",
                         stream->line_count, SCRIPT_LINE_SIZE - 1);
            stream->line_cut = false;
        }
        if (!t.in_range) {
            std::fprintf(stderr, "Skipping invalid line %ld: time out of range: %s\n",
                         stream->line_count, t.written.c_str());
            line[0] = '\0';
            continue;
        }

        while (is_digit(*p) || is_blank(*p))
            ++p;
        if (is_line_end(*p)) {
            std::fprintf(stderr, "Skipping invalid line %ld: %s\n", stream->line_count,
                         shown_line(line).c_str());
            line[0] = '\0';
            continue;
        }

        const char *word = p;
        while (!is_line_end(*p) && !is_blank(*p))
            ++p;
        std::string w(word, p - word);
        int type = -1;
        for (int i = 0; i < command_count; ++i) {
            if (w == command_table[i]) {
                type = i;
                break;
            }
        }
        if (type < 0) {
            std::fprintf(stderr, "Skipping invalid line %ld: Unrecognized command %s\n",
                         stream->line_count, printable(w).c_str());
            line[0] = '\0';
            continue;
        }

        command->type = type;
        p = skip_blanks(p);
        if (is_line_end(*p)) {
            command->argument.reset();
        } else {
            std::string arg(p);
            if (!arg.empty() && arg.back() == '\n')
                arg.pop_back();
            command->argument = std::make_unique<std::string>(std::move(arg));
        }
        line[0] = '\0';
        return 0;
    }
}

}  // namespace dsys
