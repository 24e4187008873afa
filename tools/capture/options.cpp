// The capture tool's command line: every option takes its value as the next argument.
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace capture {

namespace {

// Largest side --size takes; the engine's textures and the window stay far below it.
constexpr long MAX_SIDE = 8192;

// A whole decimal number of milliseconds that fits the demo's 32-bit clock.
bool parse_ms(const char *text, unsigned long &value)
{
    if (!*text)
        return false;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    errno = 0;
    unsigned long long v = std::strtoull(text, nullptr, 10);
    if (errno != 0 || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<unsigned long>(v);
    return true;
}

bool parse_side(const std::string &text, int &value)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < 1 || v > MAX_SIDE)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool parse_size(const char *text, int &width, int &height)
{
    const char *x = std::strchr(text, 'x');
    if (!x)
        return false;
    return parse_side(std::string(text, x), width) && parse_side(std::string(x + 1), height);
}

} // namespace

const char *usage_text()
{
    return "usage: brakmoor-capture [--fps N|N/D] [--from MS] [--to MS] [--size WxH] [--out DIR] "
           "[--video FILE] [--audio FILE.wav] [--sheet FILE [--every S]] [--loading FILE] [--bench [--json]]";
}

std::string parse_options(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            o.help = true;
            continue;
        }
        if (opt == "--bench") {
            o.bench = true;
            continue;
        }
        if (opt == "--json") {
            o.json = true;
            continue;
        }
        bool takes_value = opt == "--fps" || opt == "--from" || opt == "--to" || opt == "--size" ||
                           opt == "--out" || opt == "--video" || opt == "--audio" || opt == "--sheet" ||
                           opt == "--every" || opt == "--loading";
        if (!takes_value)
            return "unknown option '" + opt + "'";
        if (i + 1 >= argc)
            return opt + " needs a value";
        const char *value = argv[++i];
        if (opt == "--fps") {
            if (!parse_frame_rate(value, o.rate))
                return std::string("bad frame rate '") + value + "' (want N or N/D, at most 1000)";
        } else if (opt == "--from") {
            if (!parse_ms(value, o.from_ms))
                return std::string("bad --from '") + value + "' (want milliseconds)";
        } else if (opt == "--to") {
            if (!parse_ms(value, o.to_ms))
                return std::string("bad --to '") + value + "' (want milliseconds)";
            o.has_to = true;
        } else if (opt == "--size") {
            if (!parse_size(value, o.width, o.height))
                return std::string("bad size '") + value + "' (want WxH, 1 to 8192 each)";
        } else if (opt == "--every") {
            if (!detail::parse_positive(value, o.every_s) || o.every_s < 0.001)
                return std::string("bad --every '") + value + "' (want seconds)";
            o.every_given = true;
        } else if (*value == '\0') {
            return opt + " needs a value";
        } else if (opt == "--out") {
            o.out_dir = value;
        } else if (opt == "--video") {
            o.video_file = value;
        } else if (opt == "--audio") {
            o.audio_file = value;
        } else if (opt == "--sheet") {
            o.sheet_file = value;
        } else if (opt == "--loading") {
            o.loading_file = value;
        }
    }
    if (o.help)
        return "";
    if (o.has_to && o.to_ms < o.from_ms)
        return "--to comes before --from";
    if (o.json && !o.bench)
        return "--json goes with --bench";
    if (o.every_given && o.sheet_file.empty())
        return "--every goes with --sheet";
    if (o.bench && o.reads_back())
        return "--bench reads nothing back: it does not go with --out, --video or --sheet";
    if (!o.runs_frames() && o.loading_file.empty() && o.audio_file.empty())
        return "nothing to do: give --out, --video, --audio, --sheet, --loading or --bench";
    return "";
}

} // namespace capture
