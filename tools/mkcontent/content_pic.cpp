// Picture part: the painting on the rippling plane (data/apocalypse.png), the title band
// blended over the finale (data/lumivex.png) and the additive particle glow (data/psys02.png).
#include <algorithm>
#include <cmath>

#include "fonttext.h"
#include "noise.h"
#include "output.h"
#include "showcontent.h"
#include "paintkit.h"
#include "rng.h"

namespace {

// Ruined towers along the horizon: broken tops, a few lit windows, a rim of sunlight.
void skyline(Image &img, float ground_y, uint32_t seed, V3 body, V3 rim, float sun_x)
{
    Rng rng(seed);
    float x = -20;
    while (x < img.width() + 20) {
        float w = rng.range(28, 90), h = rng.range(60, 260);
        if (rng.unit() < 0.15f)
            h *= 1.6f;
        std::vector<V2> poly;
        poly.push_back(V2(x, ground_y + 4));
        // Broken top: a jagged line from the left to the right edge of the tower.
        int steps = 5 + rng.below(5);
        for (int i = 0; i <= steps; ++i) {
            float fx = x + w * i / steps;
            float fy =
                ground_y - h + (i == 0 || i == steps ? rng.range(0, 30) : rng.range(-10, 45));
            poly.push_back(V2(fx, fy));
        }
        poly.push_back(V2(x + w, ground_y + 4));
        // Drawn through a mask the size of the tower's bounding box.
        float top = ground_y + 4;
        for (const V2 &q : poly)
            top = std::min(top, q.y);
        int bx = static_cast<int>(std::floor(x)), by = static_cast<int>(std::floor(top));
        int bw = static_cast<int>(std::ceil(w)) + 2, bh = static_cast<int>(ground_y + 6) - by;
        for (V2 &q : poly)
            q = q - V2(static_cast<float>(bx), static_cast<float>(by));
        Mask m(bw, bh);
        mask_polygon(m, poly);
        for (int yy = 0; yy < bh; ++yy)
            for (int xx = 0; xx < bw; ++xx) {
                float c = m.at(xx, yy);
                if (c <= 0)
                    continue;
                int px = bx + xx, py = by + yy;
                // The side facing the sun catches a thin rim of light.
                bool facing = (sun_x > x + w / 2) ? (px > x + w - 3) : (px < x + 3);
                img.over(px, py, facing ? lerp(body, rim, 0.6f) : body, c);
            }
        int windows = rng.below(6);
        for (int i = 0; i < windows; ++i) {
            float wx = x + rng.range(6, w - 10), wy = ground_y - rng.range(20, h * 0.8f);
            glow(img, wx, wy, 2.5f, hex(0xff8a30), 0.9f);
        }
        x += w + rng.range(-8, 22);
    }
}

void make_apocalypse(Output &out)
{
    const int W = 1280, H = 960;
    Image img(W, H);
    const float sun_x = 800, sun_y = 470, horizon = 640;
    sky_gradient(img, {{0.0f, hex(0x120303)},
                       {0.25f, hex(0x3a0906)},
                       {0.45f, hex(0x7a1a08)},
                       {0.62f, hex(0xd2500e)},
                       {0.68f, hex(0xff9a3a)},
                       {1.0f, hex(0x2a0804)}});
    glow(img, sun_x, sun_y, 420, hex(0xff5010), 0.45f);
    glow(img, sun_x, sun_y, 200, hex(0xffa040), 0.5f);

    // Cloud banks: dark streaks lit orange on their undersides near the sun.
    shade_over(
        img,
        [&](const Texel &t) {
            const int x = t.x, y = t.y;
            float fx = x / 520.0f, fy = y / 90.0f;
            float n = fbm2(fx + fbm2(fx, fy, 3, 0, 0, 122) * 0.4f, fy, 6, 0, 0, 123) * 0.5f + 0.5f;
            float dens = smoothstep(0.48f, 0.8f, n) *
                         (1 - smoothstep(horizon - 180, horizon - 20, static_cast<float>(y)));
            float lit = std::exp(-std::hypot(x - sun_x, (y - sun_y) * 1.6f) / 380.0f);
            float under =
                saturate((fbm2(fx, (y + 6) / 90.0f, 6, 0, 0, 123) * 0.5f + 0.5f) - n + 0.1f) * 3;
            V3 c = lerp(hex(0x1a0404), hex(0xff8a3a), saturate(lit * (0.4f + under)));
            return Rgba(c, dens * 0.92f);
        },
        {0, 0, W, static_cast<int>(horizon)});

    // The sun, a swollen disc with darker blotches.
    const PixelRect sun_box{static_cast<int>(sun_x - 130), static_cast<int>(sun_y - 130),
                            static_cast<int>(sun_x + 130), static_cast<int>(sun_y + 130)};
    shade_over(
        img,
        [&](const Texel &t) {
            const int x = t.x, y = t.y;
            float d = std::hypot(x + 0.5f - sun_x, y + 0.5f - sun_y);
            float cov = saturate(120 - d + 0.5f);
            if (cov <= 0)
                return Rgba(0, 0, 0, 0);
            float spots = fbm2(x / 30.0f, y / 30.0f, 4, 0, 0, 121) * 0.5f + 0.5f;
            V3 c = lerp(hex(0xfff0b0), hex(0xff7020), saturate(d / 120 * 0.8f + spots * 0.35f));
            // Thin cloud bands cross the disc.
            float band =
                smoothstep(0.55f, 0.75f, fbm2(x / 260.0f, y / 14.0f, 4, 0, 0, 130) * 0.5f + 0.5f);
            return Rgba(lerp(c, hex(0x8a2008), band * 0.8f), cov);
        },
        sun_box);

    glow(img, sun_x, sun_y, 140, hex(0xffc070), 0.35f);

    // Far hills, the ruined city, then scorched ground with glowing fissures.
    ridge(img, horizon - 30, 40, 260, hex(0x3a0c06), 124, 0.9f);
    skyline(img, horizon - 10, 131, hex(0x5a1808), hex(0xff9a50), sun_x);  // hazy far towers
    skyline(img, horizon + 10, 125, hex(0x0c0303), hex(0xff7a30), sun_x);
    shade(img,
          [&](const Texel &t) {
              const int x = t.x, y = t.y;
              float depth = (y - horizon) / (H - horizon);  // 0 at the horizon, 1 at the bottom
              float px = (x - W / 2.0f) / (0.05f + depth) / 900.0f, pz = 1.0f / (0.05f + depth);
              float wx = fbm2(px * 2, pz, 3, 0, 0, 132) * 0.35f,
                    wz = fbm2(px * 2 + 7, pz, 3, 0, 0, 133) * 0.35f;
              CellDistance c = cells2(px * 3 + wx, pz * 1.5f + wz, 0, 0, 126);
              float heat =
                  smoothstep(0.35f, 0.7f, fbm2(px * 1.5f, pz * 0.8f, 3, 0, 0, 134) * 0.5f + 0.5f);
              float crack =
                  (1 - smoothstep(0.0f, 0.05f + 0.05f * depth, c.f2 - c.f1)) * (0.4f + 0.6f * heat);
              float soil = fbm2(px * 8, pz * 4, 4, 0, 0, 127) * 0.5f + 0.5f;
              V3 ground = lerp(hex(0x140404), hex(0x3a120a), soil) * (0.5f + 0.5f * depth);
              V3 lava = lerp(hex(0xc02a00), hex(0xffc050), crack * crack);
              V3 col = lerp(ground, lava, crack * (0.5f + 0.5f * depth));
              // Sun reflected in the haze just above the ground.
              col += hex(0xff6020) *
                     (0.35f * std::exp(-depth * 6) * std::exp(-std::fabs(x - sun_x) / 300.0f));
              return col;
          },
          {0, static_cast<int>(horizon), W, H});

    // Embers rising and ash drifting down.
    Rng rng(128);
    for (int i = 0; i < 260; ++i) {
        float x = rng.range(0, W), y = rng.range(380, H);
        float b = rng.unit();
        glow(img, x, y, 1.0f + 2.0f * b, lerp(hex(0xff4010), hex(0xffd080), b),
             0.5f + 0.8f * b * b);
    }
    for (int i = 0; i < 900; ++i) {
        float x = rng.range(0, W), y = rng.range(0, H);
        img.over(static_cast<int>(x), static_cast<int>(y), hex(0x6a5a58), rng.range(0.15f, 0.5f));
    }
    vignette(img, 0.6f);
    grain(img, 0.03f, 129);
    // A black mount with a thin ember rule: the plane does not fill the screen at first, and the
    // black around it then reads as the picture's frame, not as a gap.
    const float mount = 34, rule = 22;
    shade(img, [&](const Texel &t) {
        float e =
            std::min(std::min(t.x + 0.5f, W - t.x - 0.5f), std::min(t.y + 0.5f, H - t.y - 0.5f));
        if (e >= mount + 12)
            return img.at(t.x, t.y);
        V3 col = img.at(t.x, t.y).rgb() * smoothstep(mount, mount + 12, e);
        return Rgba(
            lerp(col, hex(0xe08a40), 0.8f * (1 - smoothstep(0.6f, 1.6f, std::fabs(e - rule)))), 1);
    });
    out.png(showcontent::pic::PAINTING.path(), resample(img, 1024, 1024), 3);
}

// The title band, blended with its own alpha: a dark backing that fades at the ends, thin
// rules, the group's name and the show's name under it.
void make_title(Output &out)
{
    const int W = 1280, H = 336;
    Image img = shade(W, H, [](const Texel &t) {
        float fx = std::fabs(t.u * 2 - 1), fy = std::fabs(t.v * 2 - 1);
        float a = 0.55f * (1 - smoothstep(0.55f, 1.0f, fx)) * (1 - smoothstep(0.5f, 1.0f, fy));
        return Rgba(hex(0x0a0404), a);
    });
    Mask rules(W, H);
    mask_line(rules, V2(120, 58), V2(1160, 58), 2.5f);
    mask_line(rules, V2(120, 292), V2(1160, 292), 2.5f);
    paint(img, blur(rules, 6), 0, 0, hex(0xff7a30), 0.6f);
    paint(img, rules, 0, 0, hex(0xffd8a0), 0.9f);

    TextStyle big = glowing_text(hex(0xfffaf0), hex(0xff6a10), 24, 0.75f);
    big.gradient = true;
    big.fill_bottom = hex(0xffb050);
    big.outline = hex(0x2a0a02);
    big.outline_px = 3;
    big.shadow = V2(5, 7);
    big.shadow_alpha = 0.6f;
    big.shadow_blur = 6;
    draw_text(img, Face::SERIF_BOLD, "LUMIVEX", 150, 640, 208, Align::CENTER, big, 22);

    TextStyle small = glowing_text(hex(0xffe6c8), hex(0xff6a10), 8, 0.6f);
    draw_text(img, Face::SANS_LIGHT, "b r a k m o o r", 40, 640, 268, Align::CENTER, small, 10);
    out.png(showcontent::pic::TITLE.path(), resample(img, 1024, 256), 4);
}

// Soft spark, added to the picture: black at the border so the square never shows.
void make_particle(Output &out)
{
    const int N = 64;
    Image img = shade(N, N, [](const Texel &t) {
        float dx = t.u * 2 - 1, dy = t.v * 2 - 1;
        float r = std::sqrt(dx * dx + dy * dy);
        float core = std::exp(-r * r * 40),
              halo = std::exp(-r * r * 6) * (1 - smoothstep(0.75f, 1.0f, r));
        float rays = std::pow(std::max(0.0f, 1 - std::fabs(dx) * 12), 2.0f) +
                     std::pow(std::max(0.0f, 1 - std::fabs(dy) * 12), 2.0f);
        rays *= (1 - smoothstep(0.2f, 0.95f, r)) * 0.35f;
        return hex(0xfff4d8) * core + hex(0xff8a30) * (halo * 0.8f) + hex(0xffc080) * rays;
    });
    out.png(showcontent::pic::PARTICLE.path(), img, 3);
}

}  // namespace

void make_pic(Output &out)
{
    make_apocalypse(out);
    make_title(out);
    make_particle(out);
}
