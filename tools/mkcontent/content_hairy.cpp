// Hairy part: the fur shell texture (data/fur.png), the turning backdrop behind the ball
// (data/greetz-background.png) and the greetings added over the picture
// (data/full-greetz-without-background.png: black adds nothing).
#include <algorithm>
#include <cmath>

#include "fonttext.h"
#include "noise.h"
#include "output.h"
#include "showcontent.h"
#include "paintkit.h"
#include "rng.h"

namespace {

// Strands on a jittered, repeating grid: the same texel on all ten shells lines up into a hair,
// fading with the shells' falling alpha. A thin haze between strands fills the volume.
void make_fur(Output &out)
{
    const int N = 256, CELLS = 32;
    Image img = shade(N, N, [](const Texel &t) {
        CellDistance c = cells2(t.u * CELLS, t.v * CELLS, CELLS, CELLS, 101);
        float radius = 0.25f + 0.2f * hash_unit(hash_u32(c.id));
        float strand = 1 - smoothstep(radius * 0.6f, radius, c.f1);
        float tone = hash_unit(hash_u32(c.id ^ 0x55u));
        float patch = fbm2(t.x / 64.0f, t.y / 64.0f, 4, 4, 4, 102) * 0.5f + 0.5f;
        V3 tip = lerp(hex(0xfff2c8), hex(0xffa848), tone * 0.7f + patch * 0.3f);
        V3 haze = lerp(hex(0xd07a30), hex(0xf4b058), patch);
        V3 col = lerp(haze, tip, strand);
        return Rgba(col, std::max(strand, 0.42f + 0.2f * patch));
    });
    out.png(showcontent::hairy::FUR.path(), img, 4);
}

// A round, slowly turning vortex on a square plane. The plane is lit from above, so its colours
// come out darker than painted, and by an amount that moves with the turn: no painted colour
// can match the unlit surround at every angle. So the disc's edge fades out in alpha (the
// plane is blended) and the surround shows through outside it; the turning square's edge is
// fully transparent.
// The violet the backdrop settles into at its edge and the surround continues.
const V3 SURROUND = hex(0x120a2c);

void make_backdrop(Output &out)
{
    const int N = 1024;
    Image img = shade(N, N, [](const Texel &px) {
        float dx = px.u * 2 - 1, dy = px.v * 2 - 1;
        float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
        float swirl = a * 3 + std::log(r + 0.05f) * 4.5f;
        float arms = 0.5f + 0.5f * std::sin(swirl + fbm2(dx * 3, dy * 3, 4, 0, 0, 111) * 1.5f);
        float dust = fbm2(dx * 6 + 10, dy * 6, 5, 0, 0, 112) * 0.5f + 0.5f;
        float fade = 1 - smoothstep(0.55f, 0.98f, r);
        float t = saturate(std::pow(arms, 2.5f) * (0.55f + 0.6f * dust));
        V3 c = ramp({{0.0f, hex(0x05030f)},
                     {0.35f, hex(0x24104a)},
                     {0.65f, hex(0x6a2a8a)},
                     {0.85f, hex(0xc04a9a)},
                     {1.0f, hex(0xffa0c8)}},
                    t);
        c += hex(0x2a5aa0) * (0.25f * std::exp(-r * r * 6));  // cool light behind the ball
        // Beyond the ring a dim nebula that settles into the surround's violet at the disc's
        // edge, so neither the turning square nor the screen's corners show black.
        float haze = fbm2(dx * 2.5f + 3, dy * 2.5f, 5, 0, 0, 114) * 0.5f + 0.5f;
        V3 outer =
            ramp({{0.0f, hex(0x0a0620)}, {0.5f, hex(0x1c1040)}, {1.0f, hex(0x3a1a60)}}, haze);
        outer = lerp(outer, SURROUND, smoothstep(0.75f, 0.97f, r));
        return lerp(outer, c, fade);
    });
    const Image starless = img;
    star_field(img, 500, N, 0.6f, 113);
    shade(img, [&](const Texel &t) {  // stars fade with the disc too
        float dx = t.u * 2 - 1, dy = t.v * 2 - 1;
        float fade = 1 - smoothstep(0.6f, 0.98f, std::sqrt(dx * dx + dy * dy));
        return lerp(starless.at(t.x, t.y).rgb(), img.at(t.x, t.y).rgb(), fade);
    });
    // The alpha is set on the final picture, not resampled: its clear texels keep the violet,
    // so filtering toward them blends no black in.
    Image backdrop = resample(img, 512, 512);
    shade(backdrop, [&](const Texel &t) {
        float dx = t.u * 2 - 1, dy = t.v * 2 - 1;
        float r = std::sqrt(dx * dx + dy * dy);
        return Rgba(backdrop.at(t.x, t.y).rgb(), 1 - smoothstep(0.78f, 0.99f, r));
    });
    out.png(showcontent::hairy::GREETZ_BACKGROUND.path(), backdrop, 4);

    // The surround behind it: the same violet, darkening slightly toward the screen's corners,
    // which the square never reaches.
    Image around = shade(256, 256, [](const Texel &t) {
        float dx = (t.x + 0.5f) / 128 - 1, dy = (t.y + 0.5f) / 128 - 1;
        float r = std::sqrt(dx * dx + dy * dy);
        return SURROUND * (1 - 0.35f * smoothstep(0.95f, 1.41f, r));
    });
    out.png(showcontent::hairy::GREETZ_SURROUND.path(), around, 3);
}

void make_greetings(Output &out)
{
    // Painted at twice the screen size; the ball fills the middle, so the names keep to the sides.
    Image img(1280, 960);
    TextStyle head = glowing_text(hex(0xfff0c0), hex(0xa03070), 22, 0.9f, true);
    head.gradient = true;
    head.fill_bottom = hex(0xffa060);
    draw_text(img, Face::SERIF_ITALIC, "greetings to", 92, 640, 128, Align::CENTER, head, 2);

    const char *left[6] = {"Nullgrove", "Velkraft",    "Ashen Lyre",
                           "Quarzite",  "Moebius Fen", "Umbra Kollektiv"};
    const char *right[6] = {"Pixelthorn",    "Sablewire",    "Frostmark",
                            "Halcyon Drift", "Kestrel Nine", "Obsidian Loom"};
    TextStyle name = glowing_text(hex(0xe8f4ff), hex(0x4a7aff), 14, 0.8f, true);
    int size = 54;  // one size for all, the largest at which every name fits its column
    for (int i = 0; i < 6; ++i)
        size = std::min({size, fit_size(Face::SANS_BOLD, left[i], 54, 330, 1),
                         fit_size(Face::SANS_BOLD, right[i], 54, 330, 1)});
    for (int i = 0; i < 6; ++i) {
        float y = 300 + i * 100.0f;
        draw_text(img, Face::SANS_BOLD, left[i], size, 50, y, Align::LEFT, name, 1);
        draw_text(img, Face::SANS_BOLD, right[i], size, 1230, y, Align::RIGHT, name, 1);
    }
    TextStyle foot = glowing_text(hex(0xd0b0ff), hex(0x8040c0), 10, 0.7f, true);
    draw_text(img, Face::SANS_LIGHT, "and everyone out on the moor tonight", 44, 640, 905,
              Align::CENTER, foot, 3);
    out.png(showcontent::hairy::GREETZ_TEXT.path(), resample(img, 1024, 512), 3);
}

}  // namespace

void make_hairy(Output &out)
{
    make_fur(out);
    make_backdrop(out);
    make_greetings(out);
}
