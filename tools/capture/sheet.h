// The contact sheet: thumbnails of the show at regular demo times, each with its time under it.
#ifndef CAPTURE_SHEET_H
#define CAPTURE_SHEET_H

#include <cstdint>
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

// Every thumbnail takes one box of THUMB_WIDTH x THUMB_HEIGHT, the frame scaled to fit inside
// it with black bars on the other sides: a 4:3 frame fills it, and no frame shape can make a
// thumbnail (or the sheet) larger.
class ContactSheet {
public:
    static constexpr int THUMB_WIDTH = 160;  // pixels
    static constexpr int THUMB_HEIGHT = 120;
    static constexpr int COLUMNS = 6;
    static constexpr int MARGIN = 8;  // around the sheet and between thumbnails
    static constexpr int TEXT_SCALE = 2;
    static constexpr int LABEL_HEIGHT = 7 * TEXT_SCALE + 6;  // the font is 7 pixels high
    // The largest sheet made, in pixels (96 MiB as RGB): 1338 thumbnails in 223 rows.
    static constexpr std::uint64_t MAX_PIXELS = 32ull * 1024 * 1024;

    // The sheet's size in pixels for `thumbs` thumbnails.
    static std::uint64_t pixels_for(std::uint64_t thumbs);
    // The most thumbnails a sheet holds within MAX_PIXELS.
    static std::uint64_t max_thumbs();

    // Takes a thumbnail of `frame`; false (and nothing taken) once the sheet holds max_thumbs().
    bool add(const RgbPicture &frame, double time_ms);
    // Takes a thumbnail already made by add() (THUMB_WIDTH x THUMB_HEIGHT, bars included), as
    // the join of a capture's pieces does; false as add().
    bool add_made(RgbPicture box, double time_ms);
    std::size_t count() const { return thumbs.size(); }
    const RgbPicture &thumbnail(std::size_t i) const { return thumbs[i].picture; }
    double thumbnail_ms(std::size_t i) const { return thumbs[i].time_ms; }
    // Lays the thumbnails out in rows and writes the sheet; "" on success, else why not.
    std::string write(const std::string &path) const;
    RgbPicture compose() const;

private:
    struct Thumb {
        RgbPicture picture;  // THUMB_WIDTH x THUMB_HEIGHT, bars included
        double time_ms;
    };
    std::vector<Thumb> thumbs;
};

// The size a width x height frame is scaled to inside the thumbnail box, each side at least 1.
void fit_in_thumb_box(int width, int height, int &fit_width, int &fit_height);

}  // namespace capture

#endif
