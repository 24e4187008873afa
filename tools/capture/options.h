// The capture tool's command line: one table of options, read with getopt_long.
#ifndef CAPTURE_OPTIONS_H
#define CAPTURE_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "framestep.h"

namespace capture {

struct Options {
    FrameRate rate;  // --fps
    unsigned long from_ms = 0;  // --from: the show is sought there; earlier frames are not drawn
    bool has_to = false;  // --to given; otherwise until the script ends
    unsigned long to_ms = 0;  // --to, inclusive
    int width = 0, height = 0;  // --size; 0: the configured resolution
    std::string out_dir;  // --out: DIR/frame_NNNNNN.png
    std::string video_file;  // --video
    std::string audio_file;  // --audio: the range's sound as a WAV file
    std::string sheet_file;  // --sheet
    double every_s = 5.0;  // --every: seconds between contact-sheet thumbnails
    bool every_given = false;
    std::string loading_file;  // --loading: the loading screen as a PNG
    bool bench = false;  // --bench: frame-time report, no read-back
    bool json = false;  // --json: the report as JSON
    bool help = false;  // --help
    bool sync = false;  // --sync: the editor's keys, taken once at start
    std::string sync_host;
    std::uint16_t sync_port = 0;
    int jobs = 0;  // --jobs: the range split into that many pieces, run side by side
    int split = 0;  // --split: the pieces of --jobs, when not its own choice
    int piece = 0;  // --piece: the one piece (1 to jobs) this run draws; 0: all of them
    std::string pieces_dir;  // --pieces: where the pieces are written and joined from
    bool join = false;  // --join: only join the pieces in --pieces

    bool reads_back() const
    {
        return !out_dir.empty() || !video_file.empty() || !sheet_file.empty();
    }
    bool runs_frames() const { return reads_back() || bench; }
};

// One option of the command line. A new option is one entry in option_table() and a field in
// Options; the usage line, --help and the parser all follow the table.
struct OptionRow {
    const char *name;  // without the leading "--"
    const char *value;  // the value's name in the help ("N|N/D"); nullptr for a switch
    const char *meaning;
    const char *fallback;  // what holds when the option is not given
    // Takes the option (and its value; nullptr for a switch) into `o`: "" when good, else why not.
    std::string (*take)(const char *value, Options &o);
};

const std::vector<OptionRow> &option_table();

// The option summary, one line, without a line end.
std::string usage_text();
// What --help prints: the usage line, then every option with its meaning and default.
std::string help_text();

// Fills `options` from argv[1..] (`--fps 30`, `--fps=30`, `--` ends the options). Returns ""
// when the command line is good, else the reason (one line, without a line end).
std::string parse_options(int argc, char **argv, Options &options);

}  // namespace capture

#endif
