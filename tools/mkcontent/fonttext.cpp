// FreeType glyph rendering with kerning, and styled text compositing.
#include "fonttext.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

const char *font_folder()
{
    return "/usr/share/fonts/truetype/dejavu/";
}

namespace {

const char *face_file(Face f)
{
    switch (f) {
    case Face::SANS:
        return "DejaVuSans.ttf";
    case Face::SANS_BOLD:
        return "DejaVuSans-Bold.ttf";
    case Face::SANS_LIGHT:
        return "DejaVuSans-ExtraLight.ttf";
    case Face::SANS_COND_BOLD:
        return "DejaVuSansCondensed-Bold.ttf";
    case Face::SERIF:
        return "DejaVuSerif.ttf";
    case Face::SERIF_BOLD:
        return "DejaVuSerif-Bold.ttf";
    case Face::SERIF_ITALIC:
        return "DejaVuSerif-Italic.ttf";
    case Face::MONO:
        return "DejaVuSansMono.ttf";
    case Face::MONO_BOLD:
        return "DejaVuSansMono-Bold.ttf";
    }
    return "DejaVuSans.ttf";
}

// The library and the faces opened so far, one set per thread (FreeType objects are not shared
// between threads); released when the thread ends.
struct FontLibrary {
    FT_Library lib = nullptr;
    // The faces belong to lib and are closed with it, so nothing else may free them.
    std::map<Face, FT_Face> faces;
    ~FontLibrary()
    {
        if (lib)
            FT_Done_FreeType(lib);  // also closes every face
    }
};

// Opens a face on first use and returns the same handle to later calls on this thread. The pixel
// size set on it therefore carries over between callers. A failure ends the program, so callers
// need no null check.
FT_Face open_face(Face f)
{
    thread_local FontLibrary fonts;
    if (!fonts.lib && FT_Init_FreeType(&fonts.lib)) {
        std::fprintf(stderr, "mkcontent: FreeType could not start\n");
        std::exit(1);
    }
    auto it = fonts.faces.find(f);
    if (it != fonts.faces.end())
        return it->second;
    std::string path = std::string(font_folder()) + face_file(f);
    FT_Face face = nullptr;
    if (FT_New_Face(fonts.lib, path.c_str(), 0, &face)) {
        std::fprintf(
            stderr,
            "mkcontent: cannot load font %s (packages fonts-dejavu-core, fonts-dejavu-extra)\n",
            path.c_str());
        std::exit(1);
    }
    fonts.faces[f] = face;
    return face;
}

// The top bits of the lead byte give the sequence length, and each following byte adds six bits.
// For C2 B7 the lead gives 2, then (2 << 6) | 0x37 = 183, the middle dot U+00B7.
std::vector<uint32_t> decode_utf8(const std::string &s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1f;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0f;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        // The size test keeps a sequence cut off at the end of the string from reading past it.
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += n;
    }
    return out;
}

}  // namespace

// Works in two passes, since the mask width is known only once the pen has passed the last glyph:
// the first renders glyphs and records pen positions, the second copies them into the mask. The
// padding surrounds the text but is not counted in advance.
TextMask render_text(Face which, const std::string &utf8, int size, float tracking, int pad)
{
    FT_Face face = open_face(which);
    // Needed on every call, because the cached face still has the size of its previous user. Width
    // 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, size);
    std::vector<uint32_t> cps = decode_utf8(utf8);

    struct Placed {
        // A copy of the pixels, because the next FT_Load_Glyph reuses the face's single glyph
        // slot.
        std::vector<uint8_t> bits;
        int w, h, left, top;
        long pen;
    };
    std::vector<Placed> glyphs;
    long pen = 0;  // 26.6 fixed point
    FT_UInt prev = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        FT_UInt gi = FT_Get_Char_Index(face, cps[i]);
        // Index 0 stands for a character the font lacks, so no kerning is applied next to one.
        if (prev && gi && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
            continue;
        FT_GlyphSlot g = face->glyph;
        Placed p{{},
                 static_cast<int>(g->bitmap.width),
                 static_cast<int>(g->bitmap.rows),
                 g->bitmap_left,
                 g->bitmap_top,
                 pen};
        p.bits.resize(static_cast<size_t>(p.w) * p.h);
        // Source rows lie pitch bytes apart, which can exceed the width; the copy is packed to w
        // bytes a row.
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                p.bits[static_cast<size_t>(y) * p.w + x] =
                    g->bitmap.buffer[y * g->bitmap.pitch + x];
        glyphs.push_back(std::move(p));
        // Tracking is in pixels, so 3 adds 192 units of 1/64. It follows the last glyph too and so
        // counts in the advance.
        pen += g->advance.x + static_cast<long>(tracking * 64);
        prev = gi;
    }
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    // FreeType gives the descender as negative below the baseline, hence the sign change.
    int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    int width = static_cast<int>(pen >> 6) + size / 4;  // room for the last glyph's overhang
    TextMask out;
    out.mask = Mask(width + 2 * pad, ascent + descent + 2 * pad);
    out.baseline = pad + ascent;
    out.advance = static_cast<int>(pen >> 6);
    for (const Placed &p : glyphs) {
        // bitmap_top counts upwards from the baseline while rows count downwards, so it is
        // subtracted.
        int ox = pad + static_cast<int>(p.pen >> 6) + p.left, oy = out.baseline - p.top;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                float c = p.bits[static_cast<size_t>(y) * p.w + x] / 255.0f;
                out.mask.max_with(ox + x, oy + y, c);
            }
    }
    return out;
}

// Renders the whole text to measure it, so the result matches what draw_text uses for alignment.
int text_width(Face face, const std::string &utf8, int size, float tracking)
{
    return render_text(face, utf8, size, tracking).advance;
}

// Tries size, size - 2 and so on, rendering the text each time. It stops at 8 or below even if the
// text is still too wide, so a caller with a very narrow space can get an overflowing line.
int fit_size(Face face, const std::string &utf8, int size, float width, float tracking)
{
    while (size > 8 && text_width(face, utf8, size, tracking) > width)
        size -= 2;
    return size;
}

// Here y is the baseline, and x is the left end, middle or right end of the advance, depending on
// align. Layers go down from back to front: glow, shadow, outline, fill.
int draw_text(Image &img, Face face, const std::string &utf8, int size, float x, float y,
              Align align, const TextStyle &st, float tracking)
{
    // Blur and dilation can only spread inside the mask, so the padding must fit the widest effect
    // or its edge would be cut off straight. A glow of 10 asks for 20 pixels.
    int pad = std::max({st.glow_px * 2, st.outline_px + 2, st.shadow_blur * 2 + 4, 4});
    TextMask t = render_text(face, utf8, size, tracking, pad);
    float left = x;
    if (align == Align::CENTER)
        left = x - t.advance / 2.0f;
    else if (align == Align::RIGHT)
        left = x - t.advance;
    // Takes off the padding and the rows above the baseline, so that the pen start lands on the
    // requested point.
    int ox = static_cast<int>(std::lround(left)) - pad,
        oy = static_cast<int>(std::lround(y)) - t.baseline;

    if (st.glow_px > 0) {
        // Thickening the strokes first leaves more coverage after the blur: a glow of 8 dilates by
        // 2. The minimum of 1 covers glows under 4, where the division gives 0.
        Mask g = blur(dilate(t.mask, std::max(1, st.glow_px / 4)), st.glow_px);
        paint(img, g, ox, oy, st.glow, st.glow_strength,
              st.glow_additive ? Blend::ADD : Blend::OVER);
    }
    // A zero offset means no shadow at all, whatever its blur or alpha.
    if (st.shadow.x != 0 || st.shadow.y != 0) {
        Mask s = blur(t.mask, st.shadow_blur);
        paint(img, s, ox + static_cast<int>(st.shadow.x), oy + static_cast<int>(st.shadow.y),
              V3(0, 0, 0), st.shadow_alpha);
    }
    if (st.outline_px > 0)
        paint(img, dilate(t.mask, st.outline_px), ox, oy, st.outline, st.fill_alpha);
    if (!st.gradient) {
        paint(img, t.mask, ox, oy, st.fill, st.fill_alpha);
    } else {
        // The gradient runs from 0.73 of the size above the baseline down to it, about 61 rows at
        // size 84. Saturation keeps anything higher at fill and descenders at fill_bottom.
        float top = t.baseline - size * 0.73f, bottom = static_cast<float>(t.baseline);
        for (int y = 0; y < t.mask.height(); ++y) {
            V3 c = lerp(st.fill, st.fill_bottom, saturate((y - top) / (bottom - top)));
            for (int x = 0; x < t.mask.width(); ++x)
                img.over(ox + x, oy + y, c, t.mask.at(x, y) * st.fill_alpha);
        }
    }
    return t.advance;
}
