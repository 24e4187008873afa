// The contact sheet: thumbnails, a tiny built-in font for their times, and the layout.
#include "sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace capture {

namespace {

// 5 x 7 glyphs, one row per byte, the leftmost pixel in bit 4.
struct Glyph {
    char c;
    unsigned char rows[7];
};

// Holds just the characters time_label can produce. Entries are found by their character, so their
// order does not matter.
const Glyph FONT[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

// The pointer leads into the constant table and stays valid for the whole run. A null result tells
// draw_text to leave a gap.
const Glyph *find_glyph(char c)
{
    for (const Glyph &g : FONT) {
        if (g.c == c)
            return &g;
    }
    return nullptr;
}

const unsigned char SHEET_BACKGROUND[3] = {24, 24, 24};
const unsigned char LABEL_COLOR[3] = {230, 230, 230};

}  // namespace

std::string time_label(double ms)
{
    // Rounded once, before the split, so that a carry reaches every part: 59999.6 ms becomes 60000
    // and reads 1:00.000, not 0:60.000. 83456.4 ms reads 1:23.456. Negative times read 0:00.000,
    // and minutes run on past 59.
    long long total = std::llround(std::max(ms, 0.0));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", total / 60000, (total / 1000) % 60,
                  total % 1000);
    return text;
}

RgbPicture scale_picture(const RgbPicture &source, int width, int height)
{
    RgbPicture out;
    out.resize(width, height);
    // There is nothing to average, so the result stays black at the size asked for.
    if (source.width <= 0 || source.height <= 0)
        return out;
    for (int y = 0; y < height; ++y) {
        // Each output row covers the source rows from one scaled edge up to the next, so in a
        // reduction no row is missed or used twice: 10 rows reduced to 4 split at 0, 2, 5, 7 and
        // 10. The product is taken in 64 bits so that it cannot overflow an int.
        int y0 = int(std::int64_t(y) * source.height / height);
        // When enlarging, both edges can fall on the same row. At least one row is taken then,
        // which repeats source rows and keeps the divisor n above zero.
        int y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * source.height / height));
        for (int x = 0; x < width; ++x) {
            int x0 = int(std::int64_t(x) * source.width / width);
            int x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * source.width / width));
            unsigned long sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t *p = source.pixel(sx, sy);
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            unsigned long n =
                static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
            std::uint8_t *q = out.pixel(x, y);
            // Adding half the divisor rounds to the nearest value: a sum of 7 over 4 pixels gives
            // 2, not 1.
            for (int c = 0; c < 3; ++c)
                q[c] = std::uint8_t((sum[c] + n / 2) / n);
        }
    }
    return out;
}

void draw_text(RgbPicture &picture, int x, int y, const std::string &text, int scale,
               const unsigned char color[3])
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph *g = find_glyph(text[i]);
        // The position comes from the index, so a character without a glyph still takes its place.
        // At scale 2 the third character starts 24 pixels to the right of x.
        int gx = x + int(i) * 6 * scale;  // 5 pixels and a gap
        if (!g)
            continue;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (!(g->rows[row] & (0x10 >> col)))
                    continue;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        int px = gx + col * scale + dx, py = y + row * scale + dy;
                        // Clipped pixel by pixel, because pixel() does not check its bounds. Text
                        // that lies partly outside keeps the part that fits.
                        if (px < 0 || py < 0 || px >= picture.width || py >= picture.height)
                            continue;
                        std::uint8_t *p = picture.pixel(px, py);
                        p[0] = color[0];
                        p[1] = color[1];
                        p[2] = color[2];
                    }
                }
            }
        }
    }
}

void fit_in_thumb_box(int width, int height, int &fit_width, int &fit_height)
{
    using Box = ContactSheet;
    // Sides of zero or less would otherwise reach the divisions below.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The full width for frames at least as wide as the box (4:3 included, so that such a frame
    // is scaled exactly as when the thumbnail height followed the frame's shape).
    if (std::int64_t(width) * Box::THUMB_HEIGHT >= std::int64_t(height) * Box::THUMB_WIDTH) {
        // A 1920 x 1080 frame comes here, since 1920 * 120 is more than 1080 * 160, and is scaled
        // to 160 x 90.
        fit_width = Box::THUMB_WIDTH;
        fit_height = int(std::lround(double(Box::THUMB_WIDTH) * height / width));
    } else {
        // A 1080 x 1920 frame comes here and gets the full height of 120 and a width of 67.5,
        // rounded to 68.
        fit_height = Box::THUMB_HEIGHT;
        fit_width = int(std::lround(double(Box::THUMB_HEIGHT) * width / height));
    }
    // A very flat frame would round to nothing: 5000 x 10 gives a height of 0.32, which is raised
    // to 1 here.
    fit_width = std::clamp(fit_width, 1, int(Box::THUMB_WIDTH));
    fit_height = std::clamp(fit_height, 1, int(Box::THUMB_HEIGHT));
}

// Follows the same layout as compose(), and the two must change together. One thumbnail takes 176
// x 156 pixels, and a seventh starts a second row.
std::uint64_t ContactSheet::pixels_for(std::uint64_t n)
{
    if (n == 0)
        return 0;
    std::uint64_t columns = std::min<std::uint64_t>(COLUMNS, n);
    std::uint64_t rows = (n + COLUMNS - 1) / COLUMNS;
    return (MARGIN + columns * (THUMB_WIDTH + MARGIN)) *
           (MARGIN + rows * (THUMB_HEIGHT + LABEL_HEIGHT + MARGIN));
}

std::uint64_t ContactSheet::max_thumbs()
{
    const std::uint64_t width = MARGIN + COLUMNS * (THUMB_WIDTH + MARGIN);
    // Solves the height formula for whole rows of a full-width sheet: 33554432 / 1016 is 33026,
    // less the top margin 33018, and over 148 per row that leaves 223 rows.
    const std::uint64_t rows =
        (MAX_PIXELS / width - MARGIN) / (THUMB_HEIGHT + LABEL_HEIGHT + MARGIN);
    return rows * COLUMNS;
}

bool ContactSheet::add(const RgbPicture &frame, double time_ms)
{
    // Tested before the scaling, so a full sheet costs no work and stays unchanged.
    if (thumbs.size() >= max_thumbs())
        return false;
    int w = 0, h = 0;
    fit_in_thumb_box(frame.width, frame.height, w, h);
    RgbPicture fitted = scale_picture(frame, w, h);
    Thumb thumb{RgbPicture(), time_ms};
    thumb.picture.resize(THUMB_WIDTH, THUMB_HEIGHT);  // black bars where the frame is not
    // Centres the frame in its box: one of 160 x 90 starts at row 15. When the space left is odd,
    // the extra pixel goes to the right or the bottom.
    const int left = (THUMB_WIDTH - w) / 2, top = (THUMB_HEIGHT - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy(fitted.pixel(0, y), fitted.pixel(0, y) + std::size_t(w) * 3,
                  thumb.picture.pixel(left, top + y));
    thumbs.push_back(std::move(thumb));
    return true;
}

bool ContactSheet::add_made(RgbPicture box, double time_ms)
{
    // A wrong size is refused as well as a full sheet, because compose() copies each row at the
    // thumbnail's own width into a cell of fixed width.
    if (thumbs.size() >= max_thumbs() || box.width != THUMB_WIDTH || box.height != THUMB_HEIGHT)
        return false;
    thumbs.push_back(Thumb{std::move(box), time_ms});
    return true;
}

RgbPicture ContactSheet::compose() const
{
    RgbPicture sheet;
    if (thumbs.empty())
        return sheet;
    const int thumb_h = THUMB_HEIGHT;
    // Up to six thumbnails make a single row just as wide as they need. Seven make two rows, on a
    // sheet of 1016 x 304 pixels.
    int columns = std::min<int>(COLUMNS, int(thumbs.size()));
    int rows = int((thumbs.size() + COLUMNS - 1) / COLUMNS);
    int cell_w = THUMB_WIDTH + MARGIN, cell_h = thumb_h + LABEL_HEIGHT + MARGIN;
    sheet.resize(MARGIN + columns * cell_w, MARGIN + rows * cell_h);
    for (std::size_t i = 0; i < sheet.rgb.size(); i += 3) {
        sheet.rgb[i] = SHEET_BACKGROUND[0];
        sheet.rgb[i + 1] = SHEET_BACKGROUND[1];
        sheet.rgb[i + 2] = SHEET_BACKGROUND[2];
    }
    for (std::size_t i = 0; i < thumbs.size(); ++i) {
        // Thumbnails run left to right, then down, in the order they were added: the one at index
        // 7 lands in column 1 of row 1, at (176, 156).
        int left = MARGIN + int(i % COLUMNS) * cell_w;
        int top = MARGIN + int(i / COLUMNS) * cell_h;
        const RgbPicture &t = thumbs[i].picture;
        for (int y = 0; y < t.height && y < thumb_h; ++y)
            std::copy(t.pixel(0, y), t.pixel(0, y) + t.width * 3, sheet.pixel(left, top + y));
        // The label starts 4 pixels below the box and is 14 high, which stays inside LABEL_HEIGHT.
        // Eight characters such as 0:00.000 take 96 of the 160 pixels across.
        draw_text(sheet, left, top + thumb_h + 4, time_label(thumbs[i].time_ms), TEXT_SCALE,
                  LABEL_COLOR);
    }
    return sheet;
}

std::string ContactSheet::write(const std::string &path) const
{
    // compose() would return a picture without pixels here, which write_png refuses as empty; this
    // message gives the cause instead.
    if (thumbs.empty())
        return "no frame fell on a thumbnail time";
    return write_png(path, compose());
}

}  // namespace capture
