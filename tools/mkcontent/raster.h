// Pictures in memory for the content maker: float RGBA images, coverage masks and the drawing
// helpers the picture modules share (compositing, blur, resampling, simple shapes).
#ifndef MKCONTENT_RASTER_H
#define MKCONTENT_RASTER_H

#include <cstdint>
#include <vector>

#include "vecmath.h"

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
    Rgba() = default;
    Rgba(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    Rgba(V3 c, float a_ = 1) : r(c.x), g(c.y), b(c.z), a(a_) {}
    V3 rgb() const { return {r, g, b}; }
};

// Colour from a 0xRRGGBB literal.
V3 hex(uint32_t rgb);
// Piecewise-linear colour ramp: stops at positions 0..1 in ascending order.
struct RampStop {
    float pos;
    V3 color;
};
V3 ramp(const std::vector<RampStop> &stops, float t);

// Straight (not premultiplied) colour with alpha, row 0 at the top.
class Image {
public:
    Image(int w, int h, Rgba fill = Rgba(0, 0, 0, 1));
    int width() const { return w; }
    int height() const { return h; }
    Rgba &at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const Rgba &at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    Rgba sample_wrapped(float x, float y) const;  // bilinear, coordinates in pixels, repeating

    void over(int x, int y, V3 color, float alpha);  // source-over compositing
    void add(int x, int y, V3 color);  // additive light, alpha untouched
private:
    int w, h;
    std::vector<Rgba> px;
};

// The painter: one place for the per-pixel loops. A shader is called once per pixel, rows from
// the top, with the pixel and its centre in 0..1 across the whole picture, and returns a V3
// (opaque) or an Rgba.
struct Texel {
    int x, y;
    float u, v;  // (x + 0.5) / width, (y + 0.5) / height
};

// Pixels [x0, x1) x [y0, y1), clipped to the picture; the whole picture by default.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
};

template <class Visit>
void each_texel(int w, int h, PixelRect r, Visit visit)
{
    const int x0 = r.x0 < 0 ? 0 : r.x0, y0 = r.y0 < 0 ? 0 : r.y0;
    const int x1 = r.x1 > w ? w : r.x1, y1 = r.y1 > h ? h : r.y1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            visit(Texel{x, y, (x + 0.5f) / w, (y + 0.5f) / h});
}

// Sets every pixel (of the rectangle) to shader(texel).
template <class Shader>
void shade(Image &img, Shader shader, PixelRect r = {})
{
    each_texel(img.width(), img.height(), r, [&](const Texel &t) { img.at(t.x, t.y) = shader(t); });
}
// A new w x h picture painted by shader.
template <class Shader>
Image shade(int w, int h, Shader shader)
{
    Image img(w, h);
    shade(img, shader);
    return img;
}
// Composites shader(texel), an Rgba whose alpha is the coverage, over the picture.
template <class Shader>
void shade_over(Image &img, Shader shader, PixelRect r = {})
{
    each_texel(img.width(), img.height(), r, [&](const Texel &t) {
        Rgba c = shader(t);
        img.over(t.x, t.y, c.rgb(), c.a);
    });
}
// Adds shader(texel), a V3 of light, to the picture.
template <class Shader>
void shade_add(Image &img, Shader shader, PixelRect r = {})
{
    each_texel(img.width(), img.height(), r, [&](const Texel &t) { img.add(t.x, t.y, shader(t)); });
}

// Single-channel coverage 0..1.
class Mask {
public:
    Mask(int w, int h, float fill = 0);
    int width() const { return w; }
    int height() const { return h; }
    float &at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
    float get(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : at(x, y); }
    void max_with(int x, int y, float c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h && c > at(x, y))
            at(x, y) = c;
    }

private:
    int w, h;
    std::vector<float> v;
};

// Three box passes approximate a gaussian of about this radius (pixels).
Mask blur(const Mask &m, int radius);
// Grown copy: a pixel takes the largest coverage within radius (round brush).
Mask dilate(const Mask &m, int radius);

enum class Blend { OVER, ADD };
// Paints a colour through a mask placed with its top-left corner at (x0, y0), scaled by strength.
void paint(Image &img, const Mask &m, int x0, int y0, V3 color, float strength = 1,
           Blend mode = Blend::OVER);

// Shapes drawn into masks with anti-aliased edges (coordinates in pixels).
void mask_disc(Mask &m, float cx, float cy, float radius, float soft = 1);
void mask_rect(Mask &m, float x0, float y0, float x1, float y1);
void mask_line(Mask &m, V2 a, V2 b, float width);
void mask_polygon(Mask &m, const std::vector<V2> &pts);  // even-odd fill, 4x4 supersampled

// Resize with a tent filter in premultiplied space (shrinking averages, growing interpolates).
Image resample(const Image &src, int nw, int nh);

// 8-bit bytes, 3 or 4 channels, rows from the top; a tiny ordered dither hides banding.
std::vector<uint8_t> to_bytes(const Image &img, int channels);

#endif
