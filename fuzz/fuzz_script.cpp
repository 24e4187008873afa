// Fuzz target: the demo script as the show runs it: lines read as they come due on a clock that
// moves on, and run against a registry of parts that draw nothing (start, end, rename, retarget);
// then the script check on the same bytes, which must count the lines the reader counts, and the
// grammar's valid lines, which must carry the arguments their commands take.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "dsys/part.h"
#include "dsys/script.h"
#include "fuzzinput.h"

namespace {

class QuietPart : public dsys::Part {
public:
    explicit QuietPart(const char *name) : Part(name) {}
    void draw() override {}
};

// Names the dictionary also holds, so that commands find parts to act on.
const char *const PART_NAMES[] = {"part_start", "part_pic", "pic2", "a"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    dsys::ScriptStream *stream = dsys::open_script(input_as_file(data, size));
    if (!stream)
        return 0;
    // A fresh registry per input: renames change the parts, and no input may see another's.
    std::vector<std::unique_ptr<QuietPart>> parts;
    for (const char *name : PART_NAMES) {
        parts.emplace_back(new QuietPart(name));
        dsys::add_part(parts.back().get());
    }
    // The clock moves on whenever nothing is due, so lines wait as they do in the show, and
    // reaches the last time there is (2^32 - 1 ms) within 32 steps. Bounded: a reader that never
    // reaches the end would show up as a timeout, not a hang here.
    unsigned long now = 0;
    for (int i = 0; i < 100000; ++i) {
        int result = dsys::run_next_command(stream, now);
        if (result == -1)
            break;
        if (result == 1)
            now = now >= 0x7FFFFFFFul ? 0xFFFFFFFFul : now * 2 + 1;
    }
    // The rest of the file after "end.", read as the reader would, so that both count to the end.
    dsys::ScriptCommand rest;
    while (dsys::read_command(stream, &rest, 0xFFFFFFFFul) != -1) {
    }
    const long reader_lines = stream->line_count;
    dsys::close_script(stream);
    // Every line the grammar calls valid carries the arguments its command's shape takes: the
    // runner and the check index them without asking again.
    if (FILE *again = std::fopen(input_as_file(data, size), "r")) {
        char line[dsys::SCRIPT_LINE_SIZE];
        bool cut = false;
        while (dsys::read_script_line(again, line, &cut)) {
            const dsys::ScriptLine parsed = dsys::parse_script_line(line);
            if (parsed.command < 0 || parsed.fault != dsys::LINE_OK)
                continue;
            const dsys::ScriptShape shape = dsys::script_commands()[parsed.command].shape;
            const std::size_t wanted = shape == dsys::SHAPE_NOTHING ? 0
                                       : shape == dsys::SHAPE_PART  ? 1
                                                                    : 2;
            if (parsed.args.size() != wanted || !parsed.problem.empty())
                __builtin_trap();
        }
        std::fclose(again);
    }
    dsys::remove_all_parts();
    const ScriptCheck check = check_script_text(
        std::string(reinterpret_cast<const char *>(data), size), {"part_start", "part_pic", "a"});
    if (check.lines != reader_lines)
        __builtin_trap();  // the check's line numbers would not be the reader's
    return 0;
}
