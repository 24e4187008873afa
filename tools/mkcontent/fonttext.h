// Text drawn with a real font: DejaVu faces rendered through FreeType into coverage masks,
// and a helper that lays styled text (fill, outline, glow, shadow) onto a picture.
#ifndef MKCONTENT_FONTTEXT_H
#define MKCONTENT_FONTTEXT_H

#include <string>

#include "raster.h"

enum class Face {
    SANS,
    SANS_BOLD,
    SANS_LIGHT,
    SANS_COND_BOLD,
    SERIF,
    SERIF_BOLD,
    SERIF_ITALIC,
    MONO,
    MONO_BOLD
};

// The folder the faces are read from (Debian's fonts-dejavu-core and fonts-dejavu-extra).
const char *font_folder();

// A line of text: coverage mask with `pad` pixels of margin on every side; `baseline` is the
// mask row of the baseline and `advance` the pen travel in pixels.
struct TextMask {
    Mask mask{1, 1};
    int baseline = 0;
    int advance = 0;
};
// size: pixel height of the em square; tracking: extra pixels between letters. UTF-8 text.
// Exits the program with a message when the face cannot be loaded (the content cannot be made).
TextMask render_text(Face face, const std::string &utf8, int size, float tracking = 0, int pad = 0);

// Pen travel of a line in pixels, for fitting text into a width.
int text_width(Face face, const std::string &utf8, int size, float tracking = 0);
// The largest size up to `size` at which the line fits into `width` pixels.
int fit_size(Face face, const std::string &utf8, int size, float width, float tracking = 0);

enum class Align { LEFT, CENTER, RIGHT };
struct TextStyle {
    V3 fill{1, 1, 1};
    float fill_alpha = 1;
    bool gradient =
        false;  // fill runs from `fill` at the cap height to `fill_bottom` at the baseline
    V3 fill_bottom{1, 1, 1};
    V3 outline{0, 0, 0};
    int outline_px = 0;  // 0: none
    V3 glow{1, 1, 1};
    int glow_px = 0;  // 0: none
    float glow_strength = 0.8f;
    bool glow_additive = false;
    V2 shadow{0, 0};  // offset in pixels; (0, 0): none
    float shadow_alpha = 0.6f;
    int shadow_blur = 3;
};
// Text in `fill` with a halo of `glow` reaching glow_px pixels; an additive halo brightens what is under it.
inline TextStyle glowing_text(V3 fill, V3 glow, int glow_px, float glow_strength,
                              bool glow_additive = false)
{
    TextStyle s;
    s.fill = fill;
    s.glow = glow;
    s.glow_px = glow_px;
    s.glow_strength = glow_strength;
    s.glow_additive = glow_additive;
    return s;
}
// Draws one line with its baseline at y; x is the left, centre or right end by `align`.
// Returns the drawn width in pixels.
int draw_text(Image &img, Face face, const std::string &utf8, int size, float x, float y,
              Align align, const TextStyle &style, float tracking = 0);

#endif
