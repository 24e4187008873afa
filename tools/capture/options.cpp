// The capture tool's command line: the option table, its help and its parser.
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dsys/sync/synclink.h"
#include "optionvalue.h"
#include "sheet.h"
#include "video.h"

namespace capture {

namespace {

// Largest side --size takes; the engine's textures and the window stay far below it.
constexpr long MAX_SIDE = 8192;

// Takes plain decimal digits only, so a sign, a space or a suffix is refused, while leading zeros
// pass ("00640" gives 640). `value` is written only on success.
bool parse_side(const std::string &text, int &value)
{
    // Five characters at most keep strtol far from overflow, so its result needs no errno check;
    // the real limit is the range test below.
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

// Splits at the first 'x': "640x480" gives the sides "640" and "480". In "640x480x2" the second
// side would be "480x2", which parse_side refuses for its 'x'.
bool parse_size(const char *text, int &width, int &height)
{
    const char *x = std::strchr(text, 'x');
    if (!x)
        return false;
    // The width is stored before the height is read, so "640x0" fails with `width` already 640;
    // both values count only when this returns true.
    return parse_side(std::string(text, x), width) && parse_side(std::string(x + 1), height);
}

// A file or folder name: anything but empty.
std::string take_name(const char *option, const char *value, std::string &into)
{
    // Catches an empty value such as `--out=`, which getopt_long accepts as given. parse_options
    // tells a name that was not given by its empty string, so an empty one must not get through.
    if (*value == '\0')
        return std::string("--") + option + " needs a value";
    into = value;
    return "";
}

// A count of processes or pieces: 1 to 256.
std::string parse_count(const char *option, const char *value, int &into)
{
    unsigned long n = 0;
    // Refusing 0 matters beyond the range: parse_options reads 0 in jobs, split and piece as "not
    // given". The upper limit also keeps the cast to int below from losing anything.
    if (!parse_ms(value, n) || n < 1 || n > 256)
        return std::string("bad --") + option + " '" + value + "' (want 1 to 256)";
    into = int(n);
    return "";
}

// A row's index is also its getopt code (LONG_CODE plus the index), and the row order is the order
// in the usage line and in --help. Rows can therefore be moved or inserted without touching the
// parser, but each must have a non-null fallback, as help_text dereferences it.
const std::vector<OptionRow> table = {
    {"fps", "N|N/D",
     "frames per second of demo time: a decimal or a fraction, at most 1000 and at least "
     "1/4294967 (one frame must fit the demo's 32-bit millisecond clock)",
     "60",
     [](const char *v, Options &o) -> std::string {
         // Parsed into a local rate first, so that a well-formed but too slow rate gets its own
         // message and o.rate is not touched by the probe. At 1/4294967 a frame lasts 4294967000
         // ms, just under 2^32 = 4294967296; at 1/4294968 it would last 4294968000 ms, which is
         // past it.
         FrameRate slow;
         if (detail::parse_rate_text(v, slow) && slow.fps() <= MAX_FPS && !frame_step_fits(slow))
             return std::string("frame rate '") + v +
                    "' is too slow: one frame would outlast the demo's 32-bit millisecond clock "
                    "(at least 1/4294967)";
         if (!parse_frame_rate(v, o.rate))
             return std::string("bad frame rate '") + v + "' (want N or N/D, at most 1000)";
         return "";
     }},
    {"from", "MS",
     "first demo time written, in ms; the show is sought there, earlier frames are not drawn", "0",
     [](const char *v, Options &o) -> std::string {
         return parse_ms(v, o.from_ms) ? ""
                                       : std::string("bad --from '") + v + "' (want milliseconds)";
     }},
    {"to", "MS", "last demo time written, in ms", "the script's end",
     [](const char *v, Options &o) -> std::string {
         // A flag of its own, because 0 is a time that can be asked for and so to_ms cannot show
         // whether --to was given.
         o.has_to = true;
         return parse_ms(v, o.to_ms) ? "" : std::string("bad --to '") + v + "' (want milliseconds)";
     }},
    {"size", "WxH", "picture size, 1 to 8192 each side", "the resolution in orvalis.conf",
     [](const char *v, Options &o) -> std::string {
         return parse_size(v, o.width, o.height)
                    ? ""
                    : std::string("bad size '") + v + "' (want WxH, 1 to 8192 each)";
     }},
    {"out", "DIR",
     "write every frame as DIR/frame_NNNNNN.png; DIR and the folders above it are made when "
     "missing (as mkdir -p does)",
     "no frame files", [](const char *v, Options &o) { return take_name("out", v, o.out_dir); }},
    {"video", "FILE",
     "encode the frames into FILE with ffmpeg (yuv420p; H.264 in .mp4 and .mkv), with the music "
     "(AAC in .mp4, Opus in .mkv and .webm)",
     "no video", [](const char *v, Options &o) { return take_name("video", v, o.video_file); }},
    {"audio", "FILE.wav",
     "write the range's music as FILE.wav (48 kHz stereo 16-bit), as the show plays it",
     "not written", [](const char *v, Options &o) { return take_name("audio", v, o.audio_file); }},
    {"sheet", "FILE",
     "write a contact sheet of thumbnails with their times as FILE (PNG); each thumbnail is a "
     "160x120 box, the frame letterboxed in it",
     "no sheet", [](const char *v, Options &o) { return take_name("sheet", v, o.sheet_file); }},
    {"every", "S", "seconds between the contact sheet's thumbnails (with --sheet)", "5",
     [](const char *v, Options &o) -> std::string {
         // every_s starts at 5, a value that can also be typed, so this flag is what lets
         // parse_options refuse --every without --sheet.
         o.every_given = true;
         // The parse comes first in the test, so every_s is compared only after it was read; the
         // smallest spacing is 0.001 s, one millisecond.
         if (!detail::parse_positive(v, o.every_s) || o.every_s < 0.001)
             return std::string("bad --every '") + v + "' (want seconds)";
         return "";
     }},
    {"loading", "FILE", "write the loading screen as FILE (PNG)", "not written",
     [](const char *v, Options &o) { return take_name("loading", v, o.loading_file); }},
    {"bench", nullptr,
     "report the load time and the frame times per running part (reads nothing back)", "off",
     [](const char *, Options &o) -> std::string {
         o.bench = true;
         return "";
     }},
    {"json", nullptr, "the --bench report as JSON", "a table",
     [](const char *, Options &o) -> std::string {
         o.json = true;
         return "";
     }},
    {"sync", "[HOST:]PORT",
     "take the keys of the sync-tracker editor at HOST:PORT (localhost without HOST) once at "
     "start, and make the frames with them",
     "the track files under data/sync/",
     [](const char *v, Options &o) -> std::string {
         o.sync = true;
         // An empty string means the address was good; otherwise the reason is put in brackets
         // after the value that was typed.
         const std::string why = dsys::sync::parse_sync_address(v, o.sync_host, o.sync_port);
         return why.empty() ? "" : std::string("bad --sync '") + v + "' (" + why + ")";
     }},
    {"jobs", "N",
     "draw the range in pieces with N processes (1 to 256) of this tool side by side (each "
     "with an X server of its own when there is no display), then join them",
     "1", [](const char *v, Options &o) { return parse_count("jobs", v, o.jobs); }},
    {"split", "M",
     "cut the range into M pieces (1 to 256), each process of --jobs taking the next one "
     "as it finishes one; with --piece and --join, the pieces they were drawn in",
     "--jobs N with --piece or --join: N; else about 4 a process, each at least 2 s long",
     [](const char *v, Options &o) { return parse_count("split", v, o.split); }},
    {"piece", "I",
     "draw only piece I (1 to N) of --jobs N (or of --split N) into --pieces, for a job runner "
     "on other machines",
     "every piece", [](const char *v, Options &o) { return parse_count("piece", v, o.piece); }},
    {"pieces", "DIR", "where the pieces of --jobs are written and joined from",
     "a folder of its own beside the outputs, removed after the join",
     [](const char *v, Options &o) { return take_name("pieces", v, o.pieces_dir); }},
    {"join", nullptr, "only join the pieces of --jobs N found in --pieces into the outputs", "off",
     [](const char *, Options &o) -> std::string {
         o.join = true;
         return "";
     }},
    {"help", nullptr, "print this help and exit (also -h)", "",
     [](const char *, Options &o) -> std::string {
         o.help = true;
         return "";
     }},
};

// Long options get codes past every character, so a short option never collides with one.
constexpr int LONG_CODE = 256;

// The spelling of the option getopt_long stopped at.
std::string option_text(int argc, char **argv)
{
    // An optopt below LONG_CODE is the character of a short option. It is used rather than the
    // argv element because in a cluster such as `-hz` only the z is wrong.
    if (optopt > 0 && optopt < LONG_CODE)
        return std::string("-") + char(optopt);
    // A long option that is known but misused, with its value missing or one it does not take,
    // leaves its code here: 256 is table[0], so "--fps", and 257 is "--from".
    if (optopt >= LONG_CODE)
        return std::string("--") + table[std::size_t(optopt - LONG_CODE)].name;
    // For an unknown or ambiguous long option getopt_long leaves optopt at 0 and has already
    // stepped past the element, so the text is one before optind. The bounds keep the index inside
    // argv.
    return optind >= 1 && optind <= argc ? argv[optind - 1] : "?";
}

// Why getopt_long refused `text` (it gives no other word for an unknown and an ambiguous one).
std::string refusal(const std::string &text)
{
    // getopt_long accepts a long option cut short as long as the rest is unique, so the same
    // prefix match is made here to tell which rows it could have meant. `--s=3` has the stem "s"
    // and is reported as ambiguous between --size, --sheet, --sync and --split.
    if (text.compare(0, 2, "--") == 0 && text.size() > 2) {
        std::string stem = text.substr(2);
        stem = stem.substr(0, stem.find('='));
        std::string matches;
        int count = 0;
        for (const OptionRow &row : table) {
            if (std::strncmp(row.name, stem.c_str(), stem.size()) == 0) {
                matches += std::string(count ? ", --" : "--") + row.name;
                ++count;
            }
        }
        if (count > 1)
            return "ambiguous option '" + text + "' (" + matches + ")";
    }
    return "unknown option '" + text + "'";
}

}  // namespace

const std::vector<OptionRow> &option_table()
{
    return table;
}

// Builds the line from the table, a switch as `[--json]` and an option with a value as `[--fps
// N|N/D]`. The help row is left out here but still listed by help_text.
std::string usage_text()
{
    std::string text = "usage: brakmoor-capture";
    for (const OptionRow &row : table) {
        if (std::strcmp(row.name, "help") == 0)
            continue;
        text +=
            std::string(" [--") + row.name + (row.value ? std::string(" ") + row.value : "") + "]";
    }
    return text;
}

std::string help_text()
{
    std::string text =
        usage_text() +
        "\n"
        "Plays the show in the current folder with a clock that advances exactly 1000/fps ms\n"
        "per frame, and writes the frames out. Give at least one of --out, --video, --audio,\n"
        "--sheet, --loading or --bench. Options take their value as --fps 30 or --fps=30.\n\n";
    for (const OptionRow &row : table) {
        std::string left =
            std::string("  --") + row.name + (row.value ? std::string(" ") + row.value : "");
        // Pads to column 20 but keeps at least two spaces, so a long left side is never cut: "
        // --fps N|N/D" is 13 characters and grows to 20, while "  --sync [HOST:]PORT" is already
        // 20 and grows to 22, pushing its meaning two columns right.
        left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
        text += left + row.meaning + "\n";
        // An empty fallback, as in the help row, prints no default line.
        if (*row.fallback)
            text += std::string(20, ' ') + "default: " + row.fallback + "\n";
    }
    text +=
        "\nEvery output is tried before the first frame: a name that cannot be written ends the\n"
        "run at once. A file that cannot be written whole (a full disk) is removed, and the\n"
        "message names it with the system's reason; a video whose sound cannot be added keeps\n"
        "its pictures alone.\n"
        "\nExit status: 0 when done, 1 when an output could not be made or written or nothing\n"
        "fell in the range, 2 for a bad command line (or a contact sheet of more than " +
        std::to_string(ContactSheet::max_thumbs()) +
        "\nthumbnails), 255 when the show could not start, 130 or 143 when interrupted (SIGINT\n"
        "or SIGTERM; what was written so far stays, a video is finished so that it plays).\n";
#ifdef _WIN32
    text +=
        "\nOn Windows the GL calls column of --bench is 0 (counting them takes the Linux build's\n"
        "own definitions of the GL entry points), and --video needs ffmpeg.exe on the PATH.\n";
#endif
    return text;
}

// Runs in two stages: the loop hands each option to its row's take function, then the checks below
// compare options with each other, which has to wait until all are read because they may come in
// any order. On an error `o` stays partly filled, so it is to be used only when the result is "".
std::string parse_options(int argc, char **argv, Options &o)
{
    std::vector<option> longs;
    for (std::size_t i = 0; i < table.size(); ++i)
        longs.push_back({table[i].name, table[i].value ? required_argument : no_argument, nullptr,
                         LONG_CODE + int(i)});
    // getopt_long finds the end of the list by this all-zero entry; without it the search would
    // run past the vector.
    longs.push_back({nullptr, 0, nullptr, 0});

    opterr = 0;  // our own one-line messages instead of getopt's
    // getopt keeps its position in this global; 1 is the first element after the program name.
    optind = 1;
    int code;
    // "+": stop at the first operand rather than reorder; ":": tell a missing value apart.
    while ((code = getopt_long(argc, argv, "+:h", longs.data(), nullptr)) != -1) {
        std::string why;
        if (code == 'h') {
            o.help = true;
        } else if (code == ':') {
            why = option_text(argc, argv) + " needs a value";
        } else if (code == '?' && optopt >= LONG_CODE) {
            // Must come before the plain '?' case: `--json=1` is a known switch, and its optopt, a
            // long code, is what tells it from an unknown option.
            why = option_text(argc, argv) + " takes no value";
        } else if (code == '?') {
            why = refusal(option_text(argc, argv));
        } else {
            const OptionRow &row = table[std::size_t(code - LONG_CODE)];
            // optarg is null for a switch, so the take functions of switches ignore their value. A
            // repeated name or count simply overwrites the earlier one.
            why = row.take(optarg, o);
        }
        // The first bad option ends the parse. --help only sets a flag, so `--help --jobs 0` still
        // reports the bad count.
        if (!why.empty())
            return why;
    }
    if (optind < argc)
        return std::string("unexpected argument '") + argv[optind] + "'";
    // Help skips the checks below, so `--help` alone is not told that there is nothing to do.
    if (o.help)
        return "";
    // Equal times pass, since --to is inclusive. Without has_to, a lone `--from 500` would be
    // compared with the default 0 and refused.
    if (o.has_to && o.to_ms < o.from_ms)
        return "--to comes before --from";
    if (o.json && !o.bench)
        return "--json goes with --bench";
    if (o.every_given && o.sheet_file.empty())
        return "--every goes with --sheet";
    if (o.bench && o.reads_back())
        return "--bench reads nothing back: it does not go with --out, --video or --sheet";
    // jobs is 0 only when --jobs was not given, so `--jobs 1` is enough to allow the piece
    // options.
    if ((o.piece || o.join || !o.pieces_dir.empty()) && o.jobs == 0)
        return "--piece, --pieces and --join go with --jobs";
    if (o.split && o.jobs == 0)
        return "--split goes with --jobs";
    if ((o.piece || o.join) && o.pieces_dir.empty())
        return "--piece and --join need --pieces";
    if (o.piece && o.join)
        return "--piece draws a piece, --join joins them: give one";
    if (o.jobs > 1 && !o.video_file.empty() && !joinable_video(o.video_file))
        return "--jobs joins H.264 videos only: give --video a .mp4, .m4v, .mov or .mkv name";
    if (o.sync && (o.jobs > 1 || o.piece || o.join))
        return "--sync takes the editor's keys in one run: export them from the editor and give "
               "--jobs the track files";
    // With --split the pieces are counted by it and not by --jobs: `--jobs 2 --split 8 --piece 5`
    // is good, while `--jobs 4 --piece 5` fails the next check. A piece of 0, meaning all of them,
    // passes both.
    if (o.split && o.piece > o.split)
        return "--piece " + std::to_string(o.piece) + " is past --split " + std::to_string(o.split);
    if (!o.split && o.piece > o.jobs)
        return "--piece " + std::to_string(o.piece) + " is past --jobs " + std::to_string(o.jobs);
    // The loading screen and the sound count as work although they need no frames. --join on its
    // own does not: it still has to be told which outputs to make.
    if (!o.runs_frames() && o.loading_file.empty() && o.audio_file.empty())
        return "nothing to do: give --out, --video, --audio, --sheet, --loading or --bench";
    return "";
}

}  // namespace capture
