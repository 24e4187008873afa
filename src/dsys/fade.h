// The screen fade: a black veil over every running part, moved by the script's "fade" lines, so
// a cut or the ending can go through black where the parts themselves cut hard.
#ifndef DSYS_FADE_H
#define DSYS_FADE_H

namespace dsys {

// A linear move of the veil's darkness (0 clear, 1 black) from `from` to `to`, over `duration`
// ms from demo time `start`; it holds `to` after that. The default is a clear screen.
struct ScreenFade {
    unsigned long start = 0;
    unsigned long duration = 0;
    float from = 0.0f;
    float to = 0.0f;

    // The darkness at demo time `now` (ms), in [0, 1].
    float darkness(unsigned long now) const;
};

// Starts a move from the darkness at `now` to `to` (clamped to [0, 1]) over `duration` ms;
// 0 ms sets it at once. Written by the script's "fade" lines and by start_demo (clear).
void set_fade(unsigned long now, unsigned long duration, float to);
const ScreenFade &get_fade();

// Draws the veil over the whole picture when it is not clear. Called after the parts, with a
// frame being drawn.
void draw_fade(unsigned long now);

}  // namespace dsys

#endif
