// Demo script interpreter: runs each due command on the parts, the render targets and the fade,
// and echoes it on stderr. Kept apart from the reader, which needs neither GL nor the parts.
#include "dsys/script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsys/fade.h"
#include "dsys/part.h"
#include "orvalis/printable.h"

namespace dsys {

namespace {

bool is_digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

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
    ScriptCommand cmd;
    int r = read_command(stream, &cmd, now);
    if (r != 0)
        return r;

    const std::string none;
    const std::string &arg = cmd.argument ? *cmd.argument : none;
    bool ok = false;
    switch (cmd.type) {
    case CMD_START_PART:
        echo("start_part", arg);
        // Without an argument there is no name to look up: reported like an unknown name.
        ok = cmd.argument && start_part(arg.c_str());
        break;
    case CMD_END_PART:
        echo("end_part", arg);
        ok = cmd.argument && end_part(arg.c_str());
        break;
    case CMD_END:
        std::fputs("end.\n", stderr);
        return -1;
    case CMD_RENAME_PART: {
        std::vector<std::string> w = split_script_words(arg);
        if (w.size() < 2)
            return 1;
        echo("rename_part", w[0], w[1]);
        ok = rename_part(w[0].c_str(), w[1].c_str());
        break;
    }
    case CMD_SET_RTARGET: {
        std::vector<std::string> w = split_script_words(arg);
        if (w.size() < 2)
            return 1;
        const std::string &target = w[1];
        bool well_formed =
            target == "fb" || (target.size() >= 2 && target[0] == 't' && is_digit(target[1]));
        if (!well_formed)
            return 1;
        echo("set_rtarget", w[0], target);
        ok = set_rtarget(w[0].c_str(), target.c_str());
        break;
    }
    case CMD_SET_CLEAR: {
        std::vector<std::string> w = split_script_words(arg);
        if (w.size() < 2)
            return 1;
        if (w[1] != "true" && w[1] != "false")
            return 1;
        echo("set_clear", w[0], w[1]);
        ok = set_clear(w[0].c_str(), w[1].c_str());
        break;
    }
    case CMD_FADE: {
        // "fade MS DARKNESS": from the darkness now to DARKNESS (0 clear .. 1 black) over MS.
        std::vector<std::string> w = split_script_words(arg);
        if (w.size() < 2 || !is_digit(w[0][0]))
            return 1;
        char *end = nullptr;
        const float to = std::strtof(w[1].c_str(), &end);
        if (end == w[1].c_str() || *end != '\0')
            return 1;
        echo("fade", w[0], w[1]);
        set_fade(cmd.time, std::strtoul(w[0].c_str(), nullptr, 10), to);
        ok = true;
        break;
    }
    default:
        return 1;
    }
    std::fputs(ok ? "\n" : " ERROR\n", stderr);
    return 0;
}

}  // namespace dsys
