// Demo script reader: the timed lines of the script, parsed, as they come due.
#include "dsys/script.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orvalis/contentfile.h"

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

// A script saved with CR LF line ends reads as if saved with LF: the CR right before a line
// break goes, also when the break is the first byte of the next piece (which then belongs to
// this one, as it would without the CR). Any other CR stays.
void drop_cr_before_line_end(char *line, FILE *file)
{
    size_t len = std::strlen(line);
    if (len >= 2 && line[len - 2] == '\r' && line[len - 1] == '\n') {
        line[len - 2] = '\n';
        line[len - 1] = '\0';
    } else if (len >= 1 && line[len - 1] == '\r') {
        int next = std::getc(file);
        if (next == '\n')
            line[len - 1] = '\n';
        else if (next != EOF)
            std::ungetc(next, file);
    }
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
            std::fprintf(stderr, "%s: cannot be read: %s\n", path, why.c_str());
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

int read_command(ScriptStream *stream, ScriptCommand *command, unsigned long now)
{
    char *line = stream->line;
    for (;;) {
        if (line[0] == '\0') {
            // The size was checked at the open; a script that grows meanwhile ends there too.
            if (!std::fgets(line, SCRIPT_LINE_SIZE, stream->file) ||
                static_cast<unsigned long long>(std::ftell(stream->file)) > MAX_SCRIPT_FILE_BYTES) {
                line[0] = '\0';
                return -1;
            }
            drop_cr_before_line_end(line, stream->file);
            ++stream->line_count;
            // A piece that starts with a NUL byte would look like "no line pending" next time.
            if (line[0] == '\0')
                continue;
        }

        const char *p = skip_blanks(line);
        if (*p == '#' || *p == '\n') {
            line[0] = '\0';
            continue;
        }

        // Decimal conversion taken as unsigned 32 bits: "-5" becomes a time that never comes.
        uint32_t t = static_cast<uint32_t>(std::strtol(p, nullptr, 10));
        command->time = t;
        if (t > static_cast<uint32_t>(now))
            return 1;

        while (is_digit(*p) || is_blank(*p))
            ++p;
        if (is_line_end(*p)) {
            std::fprintf(stderr, "Skipping invalid line %ld: %s\n", stream->line_count, line);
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
                         stream->line_count, w.c_str());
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
