// The show's command line.
#include "options.h"

#include <cstdint>
#include <cstring>

#include "optionvalue.h"

// The same option list opens show_help(), there with a line end, so a new option has to be added
// to both texts.
const char *show_usage()
{
    return "usage: brakmoor [--from MS] [--to MS] [--loop A:B] [--dev] [--sync [[HOST:]PORT]] "
           "[--check] [--help]";
}

const char *show_help()
{
    return "usage: brakmoor [--from MS] [--to MS] [--loop A:B] [--dev] [--sync [[HOST:]PORT]] "
           "[--check] [--help]\n"
           "Plays the show from the working folder (orvalis.conf, data/). Without options it "
           "plays\n"
           "from the start to the script's \"end.\".\n"
           "\n"
           "  --from MS    start at demo time MS (milliseconds)\n"
           "  --to MS      end at demo time MS, exit status 0\n"
           "  --loop A:B   play from A to B over and over (starts at A unless --from is given)\n"
           "  --dev        working keys (below), the script reloaded when its file changes\n"
           "               (checked about once a second), and a time display on F1\n"
           "  --sync [[HOST:]PORT]\n"
           "               link to the sync-tracker editor (default localhost:1338; implies\n"
           "               --dev): the editor's keys play, its cursor and pause drive the show,\n"
           "               its export writes data/sync/; without an editor the show plays on\n"
           "               and tries again every 2 s\n"
           "  --check      read orvalis.conf and data/demoscript, print every problem with its\n"
           "               line number; no window. Status 0 when clean, 1 otherwise\n"
           "  --help       this text\n"
           "\n"
           "Keys, always:      Escape, q   quit\n"
           "Keys with --dev:   Space       pause / resume\n"
           "                   Left/Right  one second back / ahead\n"
           "                   PgUp/PgDn   ten seconds back / ahead\n"
           "                   Home        to the start (or the loop's start)\n"
           "                   [ and ]     set the loop's start / end at the current time\n"
           "                   L           loop on / off\n"
           "                   R           reload the demo script\n"
           "                   F1          time display: m:ss.mmm, music row and bar:beat, running\n"
           "                               parts, fps, frame ms, the sync link\n";
}

// Goes through the words once, left to right: splits off an "=value", deals with --sync on its
// own, fetches or refuses a value for the rest, then stores it. The first problem returns at once,
// with the options before it already stored in `o`. A repeated option overwrites its earlier
// value.
std::string parse_show_options(int argc, char **argv, ShowOptions &o)
{
    // Starts past the program name; the body moves `i` on once more when it takes the next word as
    // a value.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        std::string::size_type eq = arg.find('=');
        // Cuts at the first '=': "--from=5000" becomes "--from" and "5000". "--from=" counts as
        // having a value, an empty one, so parse_ms refuses it and the next word is not taken
        // instead.
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        const bool takes_value = arg == "--from" || arg == "--to" || arg == "--loop";
        // --sync's value may be left out: the show has no other words on its command line, so
        // a next word that is no option can only be the address.
        if (arg == "--sync") {
            if (!has_value && i + 1 < argc && argv[i + 1][0] != '-') {
                value = argv[++i];
                has_value = true;
            }
            o.sync = o.dev = true;
            if (has_value) {
                const std::string bad =
                    dsys::sync::parse_sync_address(value, o.sync_host, o.sync_port);
                if (!bad.empty())
                    return "bad --sync '" + value + "' (" + bad + ")";
            }
            // Skips the checks below, which would refuse "--sync=..." as an option that takes no
            // value.
            continue;
        }
        if (takes_value && !has_value) {
            if (i + 1 >= argc)
                return "option " + arg + " needs a value";
            // Takes the next word whatever it looks like: in "--from --to 5" the value is "--to",
            // which parse_ms refuses.
            value = argv[++i];
        } else if (!takes_value && has_value) {
            return "option " + arg + " takes no value";
        }

        // Only sets a flag and reads on, so a bad option after --help is still reported.
        if (arg == "--help") {
            o.help = true;
        } else if (arg == "--check") {
            o.check = true;
        } else if (arg == "--dev") {
            o.dev = true;
        } else if (arg == "--from") {
            if (!parse_ms(value, o.from_ms))
                return "bad --from '" + value + "' (want milliseconds)";
            // A flag of its own, since 0 is a valid start time and cannot stand for "not given".
            o.has_from = true;
        } else if (arg == "--to") {
            if (!parse_ms(value, o.to_ms))
                return "bad --to '" + value + "' (want milliseconds)";
            o.has_to = true;
        } else if (arg == "--loop") {
            std::string::size_type colon = value.find(':');
            // The colon test must come first: the substr calls rely on it. "1000:5000" splits into
            // "1000" and "5000"; "1000:" leaves an empty B and "1:2:3" leaves "2:3", both refused
            // by parse_ms.
            if (colon == std::string::npos || !parse_ms(value.substr(0, colon), o.loop_from) ||
                !parse_ms(value.substr(colon + 1), o.loop_to))
                return "bad --loop '" + value + "' (want A:B in milliseconds)";
            // Equal ends are refused too, so an accepted loop lasts at least 1 ms.
            if (o.loop_to <= o.loop_from)
                return "bad --loop '" + value + "' (B must come after A)";
            o.has_loop = true;
        } else {
            return "unknown option '" + std::string(argv[i]) + "'";
        }
    }
    // Waits until every word is read because the two may come in either order. Equal times pass.
    if (o.has_from && o.has_to && o.to_ms < o.from_ms)
        return "--to comes before --from";
    return "";
}
