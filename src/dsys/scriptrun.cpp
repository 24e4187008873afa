// Demo script interpreter: runs each due command on the parts, the render targets and the fade,
// and echoes it on stderr. Kept apart from the reader and the grammar, which need neither GL nor
// the parts.
#include "dsys/script.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsys/fade.h"
#include "dsys/part.h"
#include "orvalis/printable.h"

namespace dsys {

namespace {

// Names come from the script as they stand: bytes a terminal would act on are escaped.
void echo(const char *op, const std::string &a)
{
    std::fprintf(stderr, "%s(%s)", op, printable(a).c_str());
}

void echo(const char *op, const std::string &a, const std::string &b)
{
    std::fprintf(stderr, "%s(%s, %s)", op, printable(a).c_str(), printable(b).c_str());
}

}  // namespace

int run_next_command(ScriptStream *stream, unsigned long now)
{
    ScriptLine line;
    const int r = next_due_line(stream, now, line);
    if (r != 0)
        return r;

    const ScriptCommandInfo &command = script_commands()[line.command];
    // A part command without a name is looked up as nothing and fails like an unknown name;
    // any other command whose arguments do not fit is dropped unechoed.
    if (line.fault == LINE_BAD_ARGUMENTS && command.shape != SHAPE_PART)
        return 1;
    const std::vector<std::string> &a = line.args;
    const std::string none;
    const std::string &name = a.empty() ? none : a[0];
    if (command.shape == SHAPE_PART)
        echo(command.name, name);
    else if (command.shape != SHAPE_NOTHING)
        echo(command.name, a[0], a[1]);
    bool ok = false;
    switch (command.type) {
    case CMD_START_PART:
        ok = !a.empty() && start_part(name.c_str());
        break;
    case CMD_END_PART:
        ok = !a.empty() && end_part(name.c_str());
        break;
    case CMD_END:
        std::fprintf(stderr, "%s\n", command.name);
        return -1;
    case CMD_RENAME_PART:
        ok = rename_part(a[0].c_str(), a[1].c_str());
        break;
    case CMD_SET_RTARGET:
        ok = set_rtarget(a[0].c_str(), a[1].c_str());
        break;
    case CMD_SET_CLEAR:
        ok = set_clear(a[0].c_str(), a[1].c_str());
        break;
    case CMD_FADE:
        // From the darkness now to DARKNESS (0 clear .. 1 black) over MS.
        set_fade(line.time.ms, std::strtoul(a[0].c_str(), nullptr, 10),
                 std::strtof(a[1].c_str(), nullptr));
        ok = true;
        break;
    }
    std::fputs(ok ? "\n" : " ERROR\n", stderr);
    return 0;
}

}  // namespace dsys
