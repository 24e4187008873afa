// The contact sheet: thumbnails of the show at regular demo times, each with its time under it.
#ifndef CAPTURE_SHEET_H
#define CAPTURE_SHEET_H

#include <string>
#include <vector>

#include "pngout.h"

namespace capture {

// "m:ss.mmm" for a demo time in ms (rounded to the millisecond).
std::string time_label(double ms);

// Area-average reduction (or nearest-pixel enlargement) of `source` to width x height.
RgbPicture scale_picture(const RgbPicture &source, int width, int height);

// Draws `text` (digits, ':' and '.'; other characters leave a gap) with its top-left corner at
// (x, y), each font pixel a square of `scale` picture pixels; clipped to the picture.
void draw_text(RgbPicture &picture, int x, int y, const std::string &text, int scale,
               const unsigned char color[3]);

class ContactSheet {
public:
    static constexpr int THUMB_WIDTH = 160;  // pixels; the height keeps the frame's aspect
    static constexpr int COLUMNS = 6;
    static constexpr int MARGIN = 8;  // around the sheet and between thumbnails
    static constexpr int TEXT_SCALE = 2;
    static constexpr int LABEL_HEIGHT = 7 * TEXT_SCALE + 6;  // the font is 7 pixels high

    void add(const RgbPicture &frame, double time_ms);
    std::size_t count() const { return thumbs.size(); }
    // Lays the thumbnails out in rows and writes the sheet; "" on success, else why not.
    std::string write(const std::string &path) const;
    RgbPicture compose() const;

private:
    struct Thumb {
        RgbPicture picture;
        double time_ms;
    };
    std::vector<Thumb> thumbs;
};

}  // namespace capture

#endif
