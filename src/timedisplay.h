// The working time display: demo time, running parts, frames per second and the last frame's
// ms, drawn over the picture in the show's small font (showcontent::FONT_PICTURE).
#ifndef BRAKMOOR_TIMEDISPLAY_H
#define BRAKMOOR_TIMEDISPLAY_H

#include <SDL.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "playrange.h"
#include "show.h"

// "m:ss.mmm" for a demo time in ms.
std::string format_demo_time(unsigned long ms);
// "row R  bar B:b" for a demo time in ms, on the music's grid (showcontent::MUSIC_ROW_MS):
// rows from 0, bars and beats from 1, as a tracker counts them.
std::string format_music_row(unsigned long ms);

// The display's lines for the given state.
// `link`, the sync link's state, is a last line of its own when given.
std::vector<std::string> time_display_lines(unsigned long ms, const std::vector<std::string> &parts,
                                            double fps, double frame_ms, bool paused, bool looping,
                                            unsigned long loop_from, unsigned long loop_to,
                                            const std::string &link = "");

// Draws `lines` at the top left of the screen, white on a dark band; needs the graphics
// context. Without the font it draws the band only.
void draw_time_display(const std::vector<std::string> &lines);
// The same at the bottom left (the working mode's last problem).
void draw_problem_display(const std::vector<std::string> &lines);
// `text` cut into lines that fit across the picture in the display's font, three at most (a
// longer text ends in "...").
std::vector<std::string> wrap_display_text(const std::string &text);

// The display as a layer on the show (the working mode's): F1 shows and hides it; it tells the
// time and the parts of the frame it is drawn over, the frame rate, the pause and `range`'s loop.
class TimeDisplay : public ShowLayer {
public:
    TimeDisplay(Show &show, const PlayRange &range);

    void key(SDLKey key) override;
    void after_frame() override;  // the frame rate
    void before_flip() override;
    bool on() const { return shown; }
    // The sync link's state for the last line (--sync), or none.
    std::function<std::string()> link_state;

private:
    const PlayRange &range;
    bool shown = false;
    double fps = 0.0, frame_ms = 0.0;
    std::chrono::steady_clock::time_point last_frame;
};

#endif
