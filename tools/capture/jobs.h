// A capture split into pieces: each piece a run of this tool over its own frames (on this
// machine with --jobs, or on others through a job runner with --piece), joined afterwards into
// the outputs one run would have written.
#ifndef CAPTURE_JOBS_H
#define CAPTURE_JOBS_H

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "bench.h"
#include "options.h"
#include "outputs.h"

namespace capture {

// Frames [first, first + count) of the demo.
struct Piece {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// The range's frames split into `count` pieces in order, each a whole number of `unit`-frame
// groups (the last group may be short); pieces past the last group are empty. For `processes`
// taking them one after another, fewer than `count`, the pieces shorten from the first to the
// last (down to a quarter, or processes/count, of the first), so that the last ones to finish
// are short; else they are as even as the groups allow.
std::vector<Piece> plan_pieces(std::uint64_t first, std::uint64_t frames, int count,
                               std::uint64_t unit, int processes);

// How many pieces the capture `o` is cut into, `frames` of them in `unit`-frame groups: --split,
// or --jobs for a piece drawn or joined elsewhere; for a capture drawn here, more than its
// processes, so that one that drew cheap frames takes on more.
int piece_count(const Options &o, std::uint64_t frames, std::uint64_t unit);

// The pieces of the capture `o` asks for (before enter_piece changes it), `script_end_ms` the
// script's end (-1 when unknown). Empty when the range cannot be told or holds no frame.
std::vector<Piece> plan_capture(const Options &o, double script_end_ms);

// The --from and --to (ms) that select exactly `piece`'s frames at `rate`; false when no such
// whole milliseconds exist.
bool piece_bounds(const FrameRate &rate, const Piece &piece, unsigned long &from_ms,
                  unsigned long &to_ms);

// The contact sheet's next thumbnail time at frame `at` of a run whose range starts at
// `from_ms` (its first frame `first`): as the run itself would have it when it got there.
double next_thumb_at(const FrameRate &rate, unsigned long from_ms, double every_ms,
                     std::uint64_t first, std::uint64_t at);

// The folder of piece `piece` (1 to N) in `dir`.
std::string piece_folder(const std::string &dir, int piece);

// What a piece run does differently, set by enter_piece.
struct PieceRun {
    Piece piece;
    double next_thumb_ms = 0.0;
    std::string folder;
};

// Makes `o` (given with --piece) draw its piece alone, into the piece's folder (made anew):
// frames, a silent video, the thumbnails and the report are for the join. "" or why not.
std::string enter_piece(Options &o, double script_end_ms, PieceRun &run);

// Writes what the join needs of a finished piece beside its frames and video; the piece counts
// as done once this is there. "" or why not.
std::string finish_piece(const PieceRun &run, const Outputs &cap, const BenchReport &report);

// Removes the logs of a piece that has succeeded when it wrote logs of its own
// ("orvalis.PID.log", "gl_ext.PID.log", beside another piece that holds "orvalis.log"): the
// pieces of one capture leave the show folder as one run leaves it.
void drop_piece_logs();

// Runs the pieces of the capture with --jobs processes of this program (argv as this one got it)
// at a time, each taking the next piece as it finishes one, with an X server of its own when
// there is no display, while the sound is encoded beside them; then joins them. Its exit status;
// a piece that fails fails the whole capture, with the piece's messages, and nothing is left of
// the outputs. `stop` is set by the stop signals' handler.
int run_pieces(int argc, char **argv, Outputs &cap, const std::vector<Piece> &pieces,
               const std::string &ffmpeg, volatile std::sig_atomic_t *stop);

// Joins the pieces in the --pieces folder into cap's outputs, removing what it made when it
// fails; the video's sound copied from `sound` when given (made by encode_sound). "" or why not.
std::string join_pieces(Outputs &cap, const std::vector<Piece> &pieces, const std::string &ffmpeg,
                        const std::string &sound = "");

}  // namespace capture

#endif
