// Shared painting routines.
#include "paintkit.h"

#include <cmath>

#include "noise.h"
#include "rng.h"

// Paints backdrops and finishing effects straight into an Image. sky_gradient replaces each pixel,
// glow and star_field add light on top, and ridge composites over what is there. vignette and
// grain read a pixel and scale its colour, so they belong after the layers they should affect;
// they leave alpha as it was. Random parts come from the given seed, so a picture repeats exactly.
void sky_gradient(Image &img, const std::vector<RampStop> &stops)
{
    shade(img, [&](const Texel &t) { return ramp(stops, t.v); });
}

void glow(Image &img, float cx, float cy, float radius, V3 color, float intensity)
{
    // At three radii the gaussian is down to exp(-9), about 0.0001 of its peak, so the cut at the
    // box edge does not show.
    int r = static_cast<int>(radius * 3);
    shade_add(img,
              [&](const Texel &t) {
                  float d2 = ((t.x + 0.5f - cx) * (t.x + 0.5f - cx) +
                              (t.y + 0.5f - cy) * (t.y + 0.5f - cy)) /
                             (radius * radius);
                  return color * (intensity * std::exp(-d2));
              },
              {static_cast<int>(cx) - r, static_cast<int>(cy) - r, static_cast<int>(cx) + r,
               static_cast<int>(cy) + r});
}

void star_field(Image &img, int count, float max_y, float strength, uint32_t seed)
{
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        float x = rng.range(0, img.width()), y = rng.range(0, max_y);
        float b = rng.unit();
        // Cubing makes bright stars rare: a draw of 0.5 keeps only 0.125 of strength.
        b = b * b * b * strength;
        float tint = rng.unit();
        V3 c = lerp(V3(0.75f, 0.85f, 1.0f), V3(1.0f, 0.9f, 0.75f), tint);
        float size = 0.6f + 1.6f * b / std::max(strength, 0.01f);
        glow(img, x, y, size, c, b * 1.2f);
    }
}

void ridge(Image &img, float base_y, float amplitude, float scale, V3 color, uint32_t seed,
           float alpha)
{
    for (int x = 0; x < img.width(); ++x) {
        float h = base_y - amplitude * fbm2(x / scale, 0.5f, 5, 0, 0, seed);
        for (int y = std::max(0, static_cast<int>(h) - 1); y < img.height(); ++y) {
            // With h = 10.3 row 10 gets 0.7 and row 11 gets 1, which smooths the crest.
            float cov = saturate(y + 1 - h);
            img.over(x, y, color, cov * alpha);
        }
    }
}

void vignette(Image &img, float strength)
{
    float cx = img.width() / 2.0f, cy = img.height() / 2.0f;
    shade(img, [&](const Texel &t) {
        float dx = (t.x + 0.5f - cx) / cx, dy = (t.y + 0.5f - cy) / cy;
        float d = std::sqrt(dx * dx + dy * dy) / 1.4142f;
        float k = 1 - strength * smoothstep(0.45f, 1.0f, d);
        Rgba p = img.at(t.x, t.y);
        p.r *= k;
        p.g *= k;
        p.b *= k;
        return p;
    });
}

void grain(Image &img, float amount, uint32_t seed)
{
    shade(img, [&](const Texel &t) {
        float n = hash_unit(hash3(t.x, t.y, 0, seed)) * 2 - 1;
        Rgba p = img.at(t.x, t.y);
        float k = 1 + amount * n;
        p.r *= k;
        p.g *= k;
        p.b *= k;
        return p;
    });
}
