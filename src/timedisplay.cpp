// The working time display and its text drawing over the finished picture.
#include "timedisplay.h"

#include <cstdio>

#include <GL/gl.h>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "orvalis/picturearea.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "showcontent.h"

namespace {

using showcontent::FONT_CELL_H;
using showcontent::FONT_CELL_W;
using showcontent::FONT_COLUMNS;
// Turns the show's state into lines of text and draws them on a dark band over the picture, with
// glyphs from a font picture laid out as a grid by character code. TimeDisplay::after_frame keeps
// the frame time and rate that before_flip hands to time_display_lines, together with the range's
// time and the running parts. Time lines go to the top and problem lines to the bottom, both
// through draw_text_band. wrap_display_text measures the same picture area, so its lines fit the
// band.
const float FONT_WIDTH = float(FONT_COLUMNS * FONT_CELL_W);
const float FONT_HEIGHT = float(showcontent::FONT_ROWS * FONT_CELL_H);

}  // namespace

// Minutes are not carried into hours: 65432 gives "1:05.432" and 3600000 gives "60:00.000".
std::string format_demo_time(unsigned long ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lu:%02lu.%03lu", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

std::string format_music_row(unsigned long ms)
{
    // The cast drops the part of a row already played. Bars and beats count from 1: with 8 rows a
    // beat and 4 beats a bar, row 50 is in beat 6 from zero, shown as bar 2:3.
    const unsigned long row = static_cast<unsigned long>(double(ms) / showcontent::MUSIC_ROW_MS);
    const unsigned long beat = row / showcontent::MUSIC_ROWS_PER_BEAT;
    char text[64];
    std::snprintf(text, sizeof text, "row %lu  bar %lu:%lu", row,
                  beat / showcontent::MUSIC_BEATS_PER_BAR + 1,
                  beat % showcontent::MUSIC_BEATS_PER_BAR + 1);
    return text;
}

// Gives three lines, with the link's as a fourth only when it has text; the paused and loop notes
// lengthen the first line instead of adding one.
std::vector<std::string> time_display_lines(unsigned long ms, const std::vector<std::string> &parts,
                                            double fps, double frame_ms, bool paused, bool looping,
                                            unsigned long loop_from, unsigned long loop_to,
                                            const std::string &link)
{
    std::vector<std::string> lines;
    std::string first = format_demo_time(ms) + "  " + format_music_row(ms);
    if (paused)
        first += "  paused";
    if (looping)
        first += "  loop " + format_demo_time(loop_from) + "-" + format_demo_time(loop_to);
    lines.push_back(first);
    std::string names;
    for (const std::string &p : parts)
        names += (names.empty() ? "" : " ") + p;
    lines.push_back(names.empty() ? "(no part running)" : names);
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.1f fps  %.1f ms", fps, frame_ms);
    lines.push_back(rate);
    if (!link.empty())
        lines.push_back(link);
    return lines;
}

namespace {

void draw_text_band(const std::vector<std::string> &lines, bool at_bottom)
{
    // The viewport is the 4:3 picture area: sizing by it keeps the cells square on any screen.
    const PictureArea area = picture_area();
    std::size_t longest = 0;
    for (const std::string &l : lines)
        longest = l.size() > longest ? l.size() : longest;
    // A band under the text keeps it readable over a bright picture.
    const float band_w = float((longest + 1) * FONT_CELL_W) / float(area.width);
    // The 4 extra pixels are split, 2 above the text and 2 below; the extra cell in the width is
    // likewise half a cell on each side.
    const float band_h = float((lines.size() * FONT_CELL_H) + 4) / float(area.height);
    const float band_y = at_bottom ? 1.0f - band_h : 0.0f;
    dsys::overlay(nullptr, Vector2(0.0f, band_y), Vector2(band_w, band_y + band_h),
                  Color(0.0f, 0.0f, 0.0f, 0.6f), true);

    const Texture *font = get_texture(showcontent::FONT_PICTURE.path());
    // Without the font the band stays, empty. Leaving here is before the matrices are pushed, so
    // nothing has to be undone.
    if (!font)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel with y running down from the top; the quads' z of -0.5 lies between
    // the near and far planes.
    glOrtho(0, area.width, area.height, 0, 0, 1);

    set_lighting(false);
    set_zbuffering(false);
    set_backface_culling(false);
    set_alpha_blending(true);
    set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    enable_texture_unit(0);
    disable_texture_unit(1);
    // The colour is the plain white set below, and the glyph's shape comes from the font picture's
    // alpha alone.
    set_texture_unit_color(0, GL_REPLACE, GL_PRIMARY_COLOR_ARB, GL_TEXTURE, TEXARG_NONE);
    set_texture_unit_alpha(0, GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR_ARB, TEXARG_NONE);
    set_texture_coord_index(0, 0);
    set_texture(0, font);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const float y = band_y * float(area.height) + float(2 + row * FONT_CELL_H);
        for (std::size_t i = 0; i < lines[row].size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(lines[row][i]);
            // Codes from 128 on are not drawn, but their cell stays blank, since x goes by the
            // byte's index.
            if (c >= 128)
                continue;
            const float x = float(FONT_CELL_W / 2 + i * FONT_CELL_W);
            // With 16 columns, 'A' (65) is in column 1 of row 4, both from zero.
            const float u0 = float(c % FONT_COLUMNS * FONT_CELL_W) / FONT_WIDTH;
            const float v0 = float(c / FONT_COLUMNS * FONT_CELL_H) / FONT_HEIGHT;
            const float u1 = u0 + FONT_CELL_W / FONT_WIDTH, v1 = v0 + FONT_CELL_H / FONT_HEIGHT;
            glTexCoord2f(u0, v0);
            glVertex3f(x, y, -0.5f);
            glTexCoord2f(u1, v0);
            glVertex3f(x + FONT_CELL_W, y, -0.5f);
            glTexCoord2f(u1, v1);
            glVertex3f(x + FONT_CELL_W, y + FONT_CELL_H, -0.5f);
            glTexCoord2f(u0, v1);
            glVertex3f(x, y + FONT_CELL_H, -0.5f);
        }
    }
    glEnd();

    // Fixed values, not the ones found on entry: code drawn after this gets lighting, depth test
    // and culling on, and blending off.
    disable_texture_unit(0);
    set_alpha_blending(false);
    set_backface_culling(true);
    set_zbuffering(true);
    set_lighting(true);

    // Projection is still the current mode, so its matrix comes off first; modelview is left as
    // the current mode.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace

void draw_time_display(const std::vector<std::string> &lines)
{
    draw_text_band(lines, false);
}

void draw_problem_display(const std::vector<std::string> &lines)
{
    draw_text_band(lines, true);
}

std::vector<std::string> wrap_display_text(const std::string &text)
{
    // Two cells less than the area holds, which leaves room for the band's margin, and at least 1,
    // so that the loop below moves on. A width of 640 with cells of 8 gives 78.
    const std::size_t columns = std::size_t(
        picture_area().width / FONT_CELL_W > 2 ? picture_area().width / FONT_CELL_W - 2 : 1);
    // A few lines at most, so that the picture stays to be seen; the whole text is on stderr.
    const std::size_t most = 3;
    std::vector<std::string> lines;
    // Cuts by width alone, also inside a word; an empty text gives no lines.
    for (std::size_t at = 0; at < text.size() && lines.size() < most; at += columns)
        lines.push_back(text.substr(at, columns));
    // A text this long has filled the last line, so the three places exist: at 78 columns,
    // anything over 234 characters ends in dots.
    if (text.size() > most * columns && columns > 3)
        lines.back().replace(columns - 3, 3, "...");
    return lines;
}

TimeDisplay::TimeDisplay(Show &show, const PlayRange &r)
    : ShowLayer(show), range(r), last_frame(std::chrono::steady_clock::now())
{
}

void TimeDisplay::key(SDLKey key)
{
    if (key == SDLK_F1)
        shown = !shown;
}

void TimeDisplay::after_frame()
{
    const std::chrono::steady_clock::time_point f = std::chrono::steady_clock::now();
    frame_ms = std::chrono::duration<double, std::milli>(f - last_frame).count();
    last_frame = f;
    // Smoothed, so the number can be read.
    const double rate = frame_ms > 0.0 ? 1000.0 / frame_ms : 0.0;
    // An fps of 0 means no rate yet, so the first one is taken whole. After that a tenth of each
    // new rate goes in: 50 followed by a 10 ms frame gives 55. The frame time itself is shown
    // unsmoothed.
    fps = fps == 0.0 ? rate : 0.9 * fps + 0.1 * rate;
}

void TimeDisplay::before_flip()
{
    if (!shown)
        return;
    // The frame's own time and parts: the step reads one time throughout.
    std::vector<std::string> names;
    for (dsys::Part *p : dsys::running_parts())
        names.push_back(p->get_name() ? p->get_name() : "(unnamed)");
    // link_state is set only when there is an editor's link; calling it empty would throw, and the
    // empty string leaves its line out.
    draw_time_display(time_display_lines(range.now(), names, fps, frame_ms, show.paused(),
                                         range.looping(), range.loop_start(), range.loop_end(),
                                         link_state ? link_state() : std::string()));
}
