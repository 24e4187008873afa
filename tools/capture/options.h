// The capture tool's command line.
#ifndef CAPTURE_OPTIONS_H
#define CAPTURE_OPTIONS_H

#include <string>

#include "framestep.h"

namespace capture {

struct Options {
    FrameRate rate;                 // --fps
    unsigned long from_ms = 0;      // --from: frames before it run but are not written
    bool has_to = false;            // --to given; otherwise until the script ends
    unsigned long to_ms = 0;        // --to, inclusive
    int width = 0, height = 0;      // --size; 0: the configured resolution
    std::string out_dir;            // --out: DIR/frame_NNNNNN.png
    std::string video_file;         // --video
    std::string audio_file;         // --audio: the range's sound as a WAV file
    std::string sheet_file;         // --sheet
    double every_s = 5.0;           // --every: seconds between contact-sheet thumbnails
    bool every_given = false;
    std::string loading_file;       // --loading: the loading screen as a PNG
    bool bench = false;             // --bench: frame-time report, no read-back
    bool json = false;              // --json: the report as JSON
    bool help = false;              // --help

    bool reads_back() const { return !out_dir.empty() || !video_file.empty() || !sheet_file.empty(); }
    bool runs_frames() const { return reads_back() || bench; }
};

// The option summary, one line, without a line end.
const char *usage_text();

// Fills `options` from argv[1..]. Returns "" when the command line is good, else the reason
// (one line, without a line end).
std::string parse_options(int argc, char **argv, Options &options);

} // namespace capture

#endif
