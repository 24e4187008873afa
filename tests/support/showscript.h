// The show's script as the show's own reader reads it, for tests that take the show's times
// (when a part starts, when the screen fades, the end) from the script instead of copying them.
#ifndef TESTS_SUPPORT_SHOWSCRIPT_H
#define TESTS_SUPPORT_SHOWSCRIPT_H

#include <memory>
#include <string>
#include <vector>

#include "dsys/script.h"

namespace showscript {

struct Command {
    unsigned long ms = 0;
    int type = -1;  // dsys::ScriptCommandType
    std::string argument;  // the rest of the line, "" for none
};

// Every command of the script at `path`, in file order; none when it cannot be opened.
inline std::vector<Command> read(const std::string &path)
{
    std::vector<Command> commands;
    std::unique_ptr<dsys::ScriptStream> s = dsys::ScriptStream::open(path.c_str());
    if (!s)
        return commands;
    dsys::ScriptCommand c;
    while (dsys::read_command(s.get(), &c, dsys::MAX_SCRIPT_TIME) == 0) {
        commands.push_back({c.time, c.type, c.argument ? *c.argument : std::string()});
        c.argument.reset();
    }
    return commands;
}

// The time of the first command of `type` whose first word is `word` ("" for any); false
// when there is none.
inline bool first_time(const std::vector<Command> &commands, int type, unsigned long &ms,
                       const std::string &word = "")
{
    for (const Command &c : commands) {
        const std::string first = c.argument.substr(0, c.argument.find_first_of(" \t"));
        if (c.type == type && (word.empty() || first == word)) {
            ms = c.ms;
            return true;
        }
    }
    return false;
}

}  // namespace showscript

#endif
