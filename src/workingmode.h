// The working mode (--dev) as a layer on the show: its keys, the script reloaded when its file
// changes (a private copy plays, so a broken edit leaves the last good one running), the content
// reload, the last problem drawn over the picture, and the hold at the script's end.
#ifndef BRAKMOOR_WORKINGMODE_H
#define BRAKMOOR_WORKINGMODE_H

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "contentreload.h"
#include "playrange.h"
#include "show.h"
#include "showcontent.h"

class WorkingMode : public ShowLayer {
public:
    // After the show and `range` (whose loop the keys move): takes the script, puts the show at
    // the range's start.
    WorkingMode(Show &show, PlayRange &range);
    ~WorkingMode() override;

    // What a key press does in the working mode; false for keys it does not use.
    bool handle_key(SDLKey key);
    void key(SDLKey key) override { handle_key(key); }
    // The script file when it changed, then what changed of the content, between frames.
    bool before_frame() override;
    // Past the script's end, or at it: the frame before it, paused.
    bool past_end() override;
    bool at_end() override;
    // The last problem, over the picture.
    void before_flip() override;

    // While `linked` says so, the tracks' keys are the sync editor's, not their files'.
    void set_tracks_linked(std::function<bool()> linked)
    {
        content->tracks_linked = std::move(linked);
    }

    // Reads the script file again; when it has no invalid line it becomes the script played
    // and the show stays at the current time. Problems are reported on stderr either way.
    // true when the new script was taken.
    bool reload();
    // The last problem of the working mode, drawn over the picture until it is fixed or has
    // been up for PROBLEM_SECONDS; empty when there is none to show.
    std::string shown_problem() const;
    static constexpr int PROBLEM_SECONDS = 10;
    // Prints `line` on stderr and shows it as the last problem, about `file` ("" for a line that
    // is no problem of a file; the editor's link says "sync"). problem_fixed takes the problem
    // about `file` off the picture.
    void problem(const std::string &file, const std::string &line);
    void problem_fixed(const std::string &file);

private:
    void go_to(unsigned long ms);  // seek, clamped to the script's length
    // Checks the script file and keeps it as the one played; `at` is the demo time it would
    // take over at, which its end must lie after.
    bool take_script(bool report, unsigned long at);
    void hold_at_end();

    PlayRange &range;
    std::string script_path = showcontent::SCRIPT_FILE;
    std::string snapshot;  // the last good script, which the demo reads
    bool held = false;  // paused at the end; a seek or Space plays on
    std::unique_ptr<ContentReload> content;
    std::string problem_file, problem_line;
    std::chrono::steady_clock::time_point problem_since;
};

#endif
