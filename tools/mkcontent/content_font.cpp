// The small font of the show's time display: ASCII in a 16 x 8 grid of 8 x 16 cells (character c
// at column c % 16, row c / 16), white, coverage in the alpha channel.
#include "fonttext.h"
#include "output.h"
#include "showcontent.h"

namespace {

const int CELL_W = 8;
const int CELL_H = 16;
const int BASELINE = 12;  // pixel row of the baseline inside a cell
const int GLYPH_SIZE = 13;

}  // namespace

void make_font(Output &out) {
    Image img(16 * CELL_W, 8 * CELL_H, Rgba(1, 1, 1, 0));
    for (int c = 33; c < 127; ++c) {
        TextMask t = render_text(Face::MONO, std::string(1, char(c)), GLYPH_SIZE);
        const int x0 = (c % 16) * CELL_W, y0 = (c / 16) * CELL_H;
        for (int y = 0; y < t.mask.height(); ++y) {
            const int cy = y - t.baseline + BASELINE;
            if (cy < 0 || cy >= CELL_H) continue;
            for (int x = 0; x < t.mask.width() && x < CELL_W; ++x)
                img.at(x0 + x, y0 + cy).a = t.mask.at(x, y);
        }
    }
    out.png(showcontent::FONT_PICTURE.path(), img, 4);
}
