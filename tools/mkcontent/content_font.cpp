// The small font of the show's time display, laid out as showcontent.h says (FONT_CELL_W and the
// rest), white, coverage in the alpha channel.
#include "fonttext.h"
#include "output.h"
#include "showcontent.h"

namespace {

using showcontent::FONT_CELL_H;
using showcontent::FONT_CELL_W;
using showcontent::FONT_COLUMNS;
const int BASELINE = 12;  // pixel row of the baseline inside a cell
const int GLYPH_SIZE = 13;

}  // namespace

void make_font(Output &out)
{
    Image img(FONT_COLUMNS * FONT_CELL_W, showcontent::FONT_ROWS * FONT_CELL_H, Rgba(1, 1, 1, 0));
    for (int c = 33; c < 127; ++c) {
        TextMask t = render_text(Face::MONO, std::string(1, char(c)), GLYPH_SIZE);
        const int x0 = (c % FONT_COLUMNS) * FONT_CELL_W, y0 = (c / FONT_COLUMNS) * FONT_CELL_H;
        for (int y = 0; y < t.mask.height(); ++y) {
            const int cy = y - t.baseline + BASELINE;
            if (cy < 0 || cy >= FONT_CELL_H)
                continue;
            for (int x = 0; x < t.mask.width() && x < FONT_CELL_W; ++x)
                img.at(x0 + x, y0 + cy).a = t.mask.at(x, y);
        }
    }
    out.png(showcontent::FONT_PICTURE.path(), img, 4);
}
