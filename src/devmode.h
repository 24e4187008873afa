// The show run with options: from a time, to a time, a loop, and the working mode (--dev) with
// its keys, the script reloaded when its file changes, and the time display.
#ifndef BRAKMOOR_DEVMODE_H
#define BRAKMOOR_DEVMODE_H

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "contentreload.h"
#include "options.h"
#include "show.h"
#include "showcontent.h"

class ShowSession : public ShowLayer {
public:
    // After the show started: takes the options, puts the demo at its first time.
    ShowSession(Show &show, const ShowOptions &options);
    ~ShowSession() override;

    // The working keys (--dev).
    void key(SDLKey key) override;
    // The reload check, the loop and --to, the end of a seek past "end.".
    bool before_frame() override;
    // At the script's end the loop goes round; a working session holds its last frame.
    bool at_end() override;
    // The frame rate, for the display.
    void after_frame() override;
    // The time display and the last problem, over the picture (--dev).
    void before_flip() override;
    // What a key press does in the working mode; false for keys it does not use.
    bool handle_key(SDLKey key);
    // Reads the script file again; when it has no invalid line it becomes the script played
    // and the show stays at the current time. Problems are reported on stderr either way.
    // true when the new script was taken.
    bool reload();

    unsigned long now() const;  // demo time
    bool looping() const { return loop_on; }
    unsigned long loop_start() const { return loop_from; }
    unsigned long loop_end() const { return loop_to; }
    bool display_on() const { return display; }
    // The last problem of the working mode, drawn over the picture until it is fixed or has
    // been up for PROBLEM_SECONDS; empty when there is none to show.
    std::string shown_problem() const;
    static constexpr int PROBLEM_SECONDS = 10;
    unsigned long script_end() const { return end_ms; }

    ShowSession(const ShowSession &) = delete;
    ShowSession &operator=(const ShowSession &) = delete;

private:
    void go_to(unsigned long ms);  // seek, clamped to the script's length
    // Checks the script file and keeps it as the one played; `at` is the demo time it would
    // take over at, which its end must lie after.
    bool take_script(bool report, unsigned long at);
    // At the script's end in the working mode: the frame before it, paused.
    void hold_at_end();
    void watch_file();
    // Prints `line` on stderr and shows it as the last problem, about `file` ("" for a line that
    // is no problem of a file).
    void problem(const std::string &file, const std::string &line);
    void problem_fixed(const std::string &file);

    ShowOptions options;
    std::string script_path = showcontent::SCRIPT_FILE;
    std::string snapshot;  // the last good script, which the demo reads (--dev only)
    struct timespec seen_mtime = {0, 0};
    off_t seen_size = -1;
    std::chrono::steady_clock::time_point last_check;
    unsigned long end_ms = 0;  // the script's "end." (or last command)
    bool loop_on = false;
    unsigned long loop_from = 0, loop_to = 0;
    bool display = false;
    bool over = false;  // a seek went past "end.": the show has ended
    bool held = false;  // paused at the end (--dev); a seek or Space plays on
    double fps = 0.0, frame_ms = 0.0;
    std::unique_ptr<ContentReload> content;  // --dev only
    std::string problem_file, problem_line;
    std::chrono::steady_clock::time_point problem_since;
    std::chrono::steady_clock::time_point last_frame;
    std::vector<std::string> display_lines;
};

// The options against the script's length, before a window opens: a range that starts at or
// after the end would only open and close the window. 0 to play, else the exit status, after one
// line on stderr. A loop that ends after the script is cut at its end, with one line.
int check_range(ShowOptions &options);

#endif
