// The loading screen (data/loading.png): a moonlit moor at night under the show's title.
#include <algorithm>
#include <cmath>

#include "fonttext.h"
#include "noise.h"
#include "output.h"
#include "paintkit.h"
#include "showcontent.h"

void make_loading(Output &out)
{
    // Painted at twice the 640 x 480 screen, then fitted into a power-of-two picture.
    Image img(1280, 960);
    sky_gradient(img, {{0.0f, hex(0x03040c)},
                       {0.35f, hex(0x0b1430)},
                       {0.62f, hex(0x27304f)},
                       {0.7f, hex(0x3a3f5c)},
                       {1.0f, hex(0x10121c)}});
    star_field(img, 900, 620, 0.9f, 11);

    // Moon with a soft halo and a mottled face.
    float mx = 960, my = 230, mr = 62;
    glow(img, mx, my, 260, hex(0x2a3a66), 0.35f);
    glow(img, mx, my, 110, hex(0x8a93b8), 0.25f);
    const PixelRect moon_box{static_cast<int>(mx - mr - 2), static_cast<int>(my - mr - 2),
                             static_cast<int>(std::ceil(mx + mr + 2)),
                             static_cast<int>(std::ceil(my + mr + 2))};
    shade_over(
        img,
        [&](const Texel &t) {
            float d = std::hypot(t.x + 0.5f - mx, t.y + 0.5f - my);
            float cov = saturate(mr - d + 0.5f);
            if (cov <= 0)
                return Rgba(0, 0, 0, 0);
            float mottle = fbm2(t.x / 40.0f, t.y / 40.0f, 4, 0, 0, 5) * 0.5f + 0.5f;
            float limb = std::sqrt(std::max(0.0f, 1 - (d / mr) * (d / mr)));
            return Rgba(lerp(hex(0xb8b4a4), hex(0xf4efdc), mottle) * (0.75f + 0.25f * limb), cov);
        },
        moon_box);

    // Hills in receding layers, each a little lighter with the mist behind it.
    ridge(img, 640, 70, 260, hex(0x1e2440), 21);
    shade_add(img,
              [](const Texel &t) {  // mist pooling in the valleys
                  float m = fbm2(t.x / 300.0f, t.y / 60.0f, 4, 0, 0, 8) * 0.5f + 0.5f;
                  float band = std::exp(-((t.y - 690.0f) * (t.y - 690.0f)) / (2 * 40.0f * 40.0f));
                  return hex(0x4a5272) * (0.35f * band * m);
              },
              {0, 600, img.width(), 760});
    ridge(img, 735, 45, 180, hex(0x121729), 22);
    ridge(img, 840, 60, 420, hex(0x07090f), 23);

    // Title and the line under it.
    TextStyle title = glowing_text(hex(0xf2f0ff), hex(0x5068b0), 26, 0.55f, true);
    title.gradient = true;
    title.fill_bottom = hex(0x8fa3d6);
    title.shadow = V2(4, 6);
    title.shadow_alpha = 0.7f;
    title.shadow_blur = 6;
    draw_text(img, Face::SERIF_BOLD, "BRAKMOOR", 150, 640, 465, Align::CENTER, title, 10);

    TextStyle sub = glowing_text(hex(0xc6cde6), hex(0x3a4a80), 10, 0.5f, true);
    draw_text(img, Face::SANS_LIGHT, "a  lumivex  production", 44, 640, 548, Align::CENTER, sub, 6);

    TextStyle load;
    load.fill = hex(0x8d96b8);
    draw_text(img, Face::MONO, "loading the moor  \xc2\xb7  \xc2\xb7  \xc2\xb7", 30, 640, 910,
              Align::CENTER, load, 2);

    vignette(img, 0.55f);
    grain(img, 0.025f, 3);
    out.png(showcontent::LOADING_PICTURE.path(), resample(img, 1024, 512), 3);
}
