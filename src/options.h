// The show's command line: playing from a time, to a time, a loop, the working keys, the check.
#ifndef BRAKMOOR_OPTIONS_H
#define BRAKMOOR_OPTIONS_H

#include <cstdint>
#include <string>

#include "dsys/sync/synclink.h"

struct ShowOptions {
    bool help = false;  // --help
    bool check = false;  // --check: report the script's problems, play nothing
    bool dev = false;  // --dev: the working keys, reload on change, time display
    bool has_from = false;  // --from MS: start there
    unsigned long from_ms = 0;
    bool has_to = false;  // --to MS: end there, status 0
    unsigned long to_ms = 0;
    bool has_loop = false;  // --loop A:B: play A..B over and over
    unsigned long loop_from = 0;
    unsigned long loop_to = 0;
    bool sync = false;  // --sync [[HOST:]PORT]: the sync-tracker editor's link; implies --dev
    std::string sync_host = "localhost";
    std::uint16_t sync_port = dsys::sync::DEFAULT_SYNC_PORT;
};

// One line, without a line end.
const char *show_usage();
// Every option and every key of --dev, several lines, ending with a line end.
const char *show_help();

// Fills `options` from argv[1..] ("--from 5000" or "--from=5000"). "" when the command line is
// good, else one line naming the option and what is wrong with it.
std::string parse_show_options(int argc, char **argv, ShowOptions &options);

#endif
