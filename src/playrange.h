// --from, --to and --loop: where the show starts, where it stops and what it plays over and
// over, as a layer on the show, and their check against the script's length before a window opens.
#ifndef BRAKMOOR_PLAYRANGE_H
#define BRAKMOOR_PLAYRANGE_H

#include "options.h"
#include "show.h"

class PlayRange : public ShowLayer {
public:
    // After the show started: takes the range of the options and the script's end. The show is
    // put at the range's start when that lies after 0; the working mode puts it there itself.
    PlayRange(Show &show, const ShowOptions &options);

    // --to ends the show, the loop's end goes back to its start.
    bool before_frame() override;
    // At the script's end the loop goes round.
    bool at_end() override;

    // The first time the options ask for: --from, else the loop's start, else 0.
    unsigned long start() const { return start_ms; }
    unsigned long now() const;  // demo time
    bool looping() const { return loop_on; }
    unsigned long loop_start() const { return loop_from; }
    unsigned long loop_end() const { return loop_to; }
    void set_looping(bool on) { loop_on = on; }
    // A new start or end of the loop; the other end moves so the loop stays at least a moment.
    void set_loop_start(unsigned long ms);
    void set_loop_end(unsigned long ms);

    // The script's "end." (or last command); 0 when unknown.
    unsigned long script_end() const { return end_ms; }
    // A new script's end; a loop the options did not give ends there when it had no end yet.
    void set_script_end(unsigned long ms);

private:
    ShowOptions options;
    unsigned long start_ms = 0;
    unsigned long end_ms = 0;
    bool loop_on = false;
    unsigned long loop_from = 0, loop_to = 0;
};

// The options against the script's length, before a window opens: a range that starts at or
// after the end would only open and close the window. 0 to play, else the exit status, after one
// line on stderr. A loop that ends after the script is cut at its end, with one line.
int check_range(ShowOptions &options);

#endif
