// Drawing helpers over float images and coverage masks.
#include "raster.h"

#include <algorithm>
#include <cmath>

// Does the pixel work behind the pictures: colour ramps, compositing, mask filters, shapes,
// resizing and conversion to bytes. Shapes are drawn into a Mask, where max_with keeps the larger
// coverage so overlaps do not add up; blur and dilate return changed copies, and paint sends a
// mask's coverage through Image::over or Image::add. Colours stay floats with straight alpha and
// may exceed 1 after adding light; to_bytes clamps them at the end.
V3 hex(uint32_t rgb)
{
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f};
}

V3 ramp(const std::vector<RampStop> &stops, float t)
{
    // stops must not be empty; a t before the first stop takes its colour.
    if (t <= stops.front().pos)
        return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].pos) {
            // The earlier tests failed, so t lies above the previous stop and the divisor is
            // positive even when two stops share a position. Stops at 0.2 and 0.6 with t = 0.3
            // give f = 0.25.
            float f = (t - stops[i - 1].pos) / (stops[i].pos - stops[i - 1].pos);
            return lerp(stops[i - 1].color, stops[i].color, f);
        }
    return stops.back().color;
}

Image::Image(int w_, int h_, Rgba fill) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}

Rgba Image::sample_wrapped(float x, float y) const
{
    // floor, unlike a cast, rounds down for negative input: x = -0.25 gives cell -1 and tx = 0.75.
    // A whole coordinate returns that pixel unblended.
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    auto wrapi = [](int i, int n) {
        int r = i % n;
        // % keeps the sign of i, so -1 in a width of 8 has to be lifted to 7.
        return r < 0 ? r + n : r;
    };
    int x0 = wrapi(static_cast<int>(fx), w), y0 = wrapi(static_cast<int>(fy), h);
    int x1 = (x0 + 1) % w, y1 = (y0 + 1) % h;
    const Rgba &a = at(x0, y0), &b = at(x1, y0), &c = at(x0, y1), &d = at(x1, y1);
    auto mix = [&](float pa, float pb, float pc, float pd) {
        return lerpf(lerpf(pa, pb, tx), lerpf(pc, pd, tx), ty);
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
            mix(a.a, b.a, c.a, d.a)};
}

void Image::over(int x, int y, V3 c, float alpha)
{
    if (x < 0 || y < 0 || x >= w || y >= h || alpha <= 0)
        return;
    Rgba &d = at(x, y);
    alpha = std::min(alpha, 1.0f);
    float oa = alpha + d.a * (1 - alpha);
    if (oa <= 0)
        return;
    // The old colour counts only as far as it is opaque and still shows through. Painting alpha
    // 0.5 on alpha 0.5 gives oa = 0.75 and kd = 0.25, so the new colour weighs two thirds.
    float kd = d.a * (1 - alpha);
    d.r = (c.x * alpha + d.r * kd) / oa;
    d.g = (c.y * alpha + d.g * kd) / oa;
    d.b = (c.z * alpha + d.b * kd) / oa;
    d.a = oa;
}

void Image::add(int x, int y, V3 c)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    Rgba &d = at(x, y);
    d.r += c.x;
    d.g += c.y;
    d.b += c.z;
}

Mask::Mask(int w_, int h_, float fill) : w(w_), h(h_), v(static_cast<size_t>(w_) * h_, fill) {}

namespace {

// One box pass along rows (horizontal) or columns.
Mask box_pass(const Mask &m, int r, bool horizontal)
{
    int w = m.width(), h = m.height();
    Mask out(w, h);
    int n = horizontal ? w : h, lines = horizontal ? h : w;
    std::vector<float> line(n), pre(n + 1);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < n; ++i)
            line[i] = horizontal ? m.at(i, l) : m.at(l, i);
        // pre[i] sums the first i samples, so a window of any size costs one subtraction.
        pre[0] = 0;
        for (int i = 0; i < n; ++i)
            pre[i + 1] = pre[i] + line[i];
        for (int i = 0; i < n; ++i) {
            int a = std::max(0, i - r), b = std::min(n - 1, i + r);
            // Dividing by the full width even where the window is clipped treats the outside as
            // empty: with r = 2 the first sample of an all-ones row becomes 3/5.
            float s = (pre[b + 1] - pre[a]) / (2 * r + 1);
            if (horizontal)
                out.at(i, l) = s;
            else
                out.at(l, i) = s;
        }
    }
    return out;
}

}  // namespace

Mask blur(const Mask &m, int radius)
{
    if (radius <= 0)
        return m;
    // Three passes of half the radius add up to a soft bell: radius 8 gives boxes 9 wide, reaching
    // 12 pixels in all.
    int r = std::max(1, radius / 2);
    Mask t = m;
    for (int pass = 0; pass < 3; ++pass)
        t = box_pass(box_pass(t, r, true), r, false);
    return t;
}

Mask dilate(const Mask &m, int radius)
{
    Mask out(m.width(), m.height());
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    if (d > radius + 0.5f)
                        continue;
                    // Full strength up to radius - 0.5, then a one-pixel falloff: radius 2 gives
                    // 0.5 at distance 2.
                    float edge = saturate(radius + 0.5f - d);
                    best = std::max(best, m.get(x + dx, y + dy) * edge);
                }
            out.at(x, y) = best;
        }
    return out;
}

void paint(Image &img, const Mask &m, int x0, int y0, V3 color, float strength, Blend mode)
{
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            float c = m.at(x, y) * strength;
            if (c <= 0)
                continue;
            // over and add ignore positions outside the picture, so a mask may hang over its
            // edges.
            if (mode == Blend::OVER)
                img.over(x0 + x, y0 + y, color, c);
            else
                img.add(x0 + x, y0 + y, color * c);
        }
}

void mask_disc(Mask &m, float cx, float cy, float radius, float soft)
{
    int x0 = std::max(0, static_cast<int>(cx - radius - soft - 1)),
        x1 = std::min(m.width() - 1, static_cast<int>(cx + radius + soft + 1));
    int y0 = std::max(0, static_cast<int>(cy - radius - soft - 1)),
        y1 = std::min(m.height() - 1, static_cast<int>(cy + radius + soft + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage is 0.5 on the radius and the ramp is soft pixels wide: radius 10 and soft 2
            // run from 1 at distance 9 to 0 at 11.
            m.max_with(x, y, saturate((radius - d) / soft + 0.5f));
        }
}

void mask_rect(Mask &m, float x0, float y0, float x1, float y1)
{
    for (int y = std::max(0, static_cast<int>(y0));
         y < std::min(m.height(), static_cast<int>(std::ceil(y1))); ++y)
        for (int x = std::max(0, static_cast<int>(x0));
             x < std::min(m.width(), static_cast<int>(std::ceil(x1))); ++x) {
            // Share of the pixel's width inside the rectangle; x0 = 2.25 gives pixel 2 a value of
            // 0.75.
            float cx = saturate(std::min(x + 1.0f, x1) - std::max(static_cast<float>(x), x0));
            float cy = saturate(std::min(y + 1.0f, y1) - std::max(static_cast<float>(y), y0));
            m.max_with(x, y, cx * cy);
        }
}

void mask_line(Mask &m, V2 a, V2 b, float width)
{
    float hw = width / 2;
    int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x) - hw - 2)),
        x1 = std::min(m.width() - 1, static_cast<int>(std::max(a.x, b.x) + hw + 2));
    int y0 = std::max(0, static_cast<int>(std::min(a.y, b.y) - hw - 2)),
        y1 = std::min(m.height() - 1, static_cast<int>(std::max(a.y, b.y) + hw + 2));
    V2 ab = b - a;
    float len2 = ab.x * ab.x + ab.y * ab.y;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            V2 p(x + 0.5f, y + 0.5f);
            V2 ap = p - a;
            // Clamping t gives round ends, and a zero-length line becomes a dot at a.
            float t = len2 > 0 ? clampf((ap.x * ab.x + ap.y * ab.y) / len2, 0, 1) : 0;
            V2 q = a + ab * t;
            float d = std::hypot(p.x - q.x, p.y - q.y);
            m.max_with(x, y, saturate(hw - d + 0.5f));
        }
}

void mask_polygon(Mask &m, const std::vector<V2> &pts)
{
    if (pts.size() < 3)
        return;
    float miny = pts[0].y, maxy = pts[0].y;
    for (const V2 &p : pts) {
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    int y0 = std::max(0, static_cast<int>(miny)),
        y1 = std::min(m.height() - 1, static_cast<int>(maxy) + 1);
    const int S = 4;
    std::vector<float> acc(m.width());
    std::vector<float> xs;
    for (int y = y0; y <= y1; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int sy = 0; sy < S; ++sy) {
            float fy = y + (sy + 0.5f) / S;
            xs.clear();
            for (size_t i = 0; i < pts.size(); ++i) {
                V2 a = pts[i], b = pts[(i + 1) % pts.size()];
                // Half-open test: an edge owns its end with the smaller y but not the other, so a
                // vertex lying on the sample row cannot upset the pairing of crossings. Horizontal
                // edges never match, which keeps the division below from meeting zero.
                if ((a.y <= fy && b.y > fy) || (b.y <= fy && a.y > fy))
                    xs.push_back(a.x + (fy - a.y) / (b.y - a.y) * (b.x - a.x));
            }
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up as entry and exit, which gives the even-odd rule.
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                float xa = xs[i], xb = xs[i + 1];
                for (int sx = 0; sx < m.width() * S; ++sx) {
                    float fx = (sx + 0.5f) / S;
                    if (fx < xa)
                        continue;
                    if (fx >= xb)
                        break;
                    acc[sx / S] += 1.0f / (S * S);
                }
            }
        }
        for (int x = 0; x < m.width(); ++x)
            m.max_with(x, y, std::min(1.0f, acc[x]));
    }
}

namespace {

// Colour already multiplied by alpha, so transparent pixels add no colour of their own when
// samples are averaged.
struct Premul {
    float r, g, b, a;
};

// Tent-filter weights for resizing one axis from n to nn samples.
std::vector<std::vector<std::pair<int, float>>> axis_weights(int n, int nn)
{
    std::vector<std::vector<std::pair<int, float>>> out(nn);
    float scale = static_cast<float>(n) / nn;
    // Shrinking widens the filter to cover the source samples: 8 to 4 gives scale 2 and support 2,
    // and output 0 weighs inputs 0, 1 and 2 by 0.5, 0.375 and 0.125 once index -1 is clamped to 0.
    float support = std::max(1.0f, scale);
    for (int i = 0; i < nn; ++i) {
        float c = (i + 0.5f) * scale;
        int a = static_cast<int>(std::floor(c - support)),
            b = static_cast<int>(std::ceil(c + support));
        float total = 0;
        for (int j = a; j <= b; ++j) {
            float wgt = 1 - std::fabs(j + 0.5f - c) / support;
            if (wgt <= 0)
                continue;
            int jj = std::min(std::max(j, 0), n - 1);
            out[i].push_back({jj, wgt});
            total += wgt;
        }
        for (auto &p : out[i])
            p.second /= total;
    }
    return out;
}

}  // namespace

Image resample(const Image &src, int nw, int nh)
{
    int w = src.width(), h = src.height();
    auto wx = axis_weights(w, nw), wy = axis_weights(h, nh);
    // The horizontal pass runs first, so this holds h rows of nw pixels for the vertical one.
    std::vector<Premul> tmp(static_cast<size_t>(nw) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < nw; ++x) {
            Premul s{0, 0, 0, 0};
            for (auto [j, wgt] : wx[x]) {
                const Rgba &p = src.at(j, y);
                s.r += p.r * p.a * wgt;
                s.g += p.g * p.a * wgt;
                s.b += p.b * p.a * wgt;
                s.a += p.a * wgt;
            }
            tmp[static_cast<size_t>(y) * nw + x] = s;
        }
    Image out(nw, nh);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            Premul s{0, 0, 0, 0};
            for (auto [j, wgt] : wy[y]) {
                const Premul &p = tmp[static_cast<size_t>(j) * nw + x];
                s.r += p.r * wgt;
                s.g += p.g * wgt;
                s.b += p.b * wgt;
                s.a += p.a * wgt;
            }
            Rgba &d = out.at(x, y);
            d.a = s.a;
            // Back to straight colour; near zero alpha the division would blow up, so such pixels
            // turn black.
            if (s.a > 1e-6f) {
                d.r = s.r / s.a;
                d.g = s.g / s.a;
                d.b = s.b / s.a;
            } else {
                d.r = d.g = d.b = 0;
            }
        }
    return out;
}

std::vector<uint8_t> to_bytes(const Image &img, int channels)
{
    static const float bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> out(static_cast<size_t>(img.width()) * img.height() * channels);
    size_t k = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Rgba &p = img.at(x, y);
            // A threshold from 1/32 to 31/32 replaces rounding: 100.25 becomes 101 in 4 pixels of
            // each 4x4 block and 100 in the other 12, while whole values stay put.
            float d = (bayer[y & 3][x & 3] + 0.5f) / 16.0f;
            float ch[4] = {p.r, p.g, p.b, p.a};
            for (int c = 0; c < channels; ++c) {
                float v = saturate(ch[c]) * 255.0f + d;
                out[k++] = static_cast<uint8_t>(std::min(255.0f, std::floor(v)));
            }
        }
    return out;
}
