// Volumetric spheres: spheres.ase (shared with the hairy part), the lava crust of the core
// (data/lavacr_s.png), the faint glow layered sixty times into an atmosphere (data/vol/lava02.png)
// and the five credit lines (data/credits/credit0..4.png).
#include <cmath>
#include <cstdio>

#include "asewriter.h"
#include "fonttext.h"
#include "noise.h"
#include "output.h"
#include "showcontent.h"
#include "rng.h"
#include "spherecoords.h"

namespace {

void make_spheres(Output &out)
{
    // The first part to load reads this file before any texture folder is set: no maps here,
    // the effects give the spheres their own textures.
    MaterialDef m = lit_material("SphereSurface", V3(0.25f, 0.25f, 0.25f), V3(1, 1, 1),
                                 V3(0.9f, 0.85f, 0.8f), 0.22f, 0.45f, "");
    std::vector<AseObjectDef> objects;
    objects.push_back({showcontent::spheres::MEDIUM, make_sphere(1.0f, 48, 32), 0});
    objects.push_back({showcontent::spheres::LOW, make_sphere(1.0f, 24, 16), 0});
    out.text(showcontent::spheres::MODELS.path(), ase_text("spheres.max", {m}, objects));
}

// Basalt plates split by glowing cracks; hotter regions have wider, brighter seams.
void make_core(Output &out)
{
    Image img = shade(512, 256, [](const Texel &t) {
        V3 p = sphere_point(t.u, t.v);
        V3 warp(fbm3(p * 2.0f, 3, 41), fbm3(p * 2.0f + V3(5, 1, 3), 3, 42),
                fbm3(p * 2.0f + V3(2, 7, 1), 3, 43));
        CellDistance c = cells3(p * 3.2f + warp * 0.35f, 44);
        float heat = fbm3(p * 1.3f, 4, 45) * 0.5f + 0.55f;
        float seam = c.f2 - c.f1;
        float width = 0.05f + 0.12f * heat;
        float crack = 1 - smoothstep(0.0f, width, seam);
        float fine = cells3(p * 9.0f + warp, 46).f2 - cells3(p * 9.0f + warp, 46).f1;
        crack = std::max(crack, (1 - smoothstep(0.0f, 0.06f, fine)) * 0.45f * heat);
        float rock = fbm3(p * 12.0f, 4, 47) * 0.5f + 0.5f;
        V3 basalt = lerp(hex(0x140c0a), hex(0x3b2820), rock) *
                    (0.7f + 0.3f * (hash_unit(c.id) * 0.6f + 0.4f));
        float g = saturate(crack * (0.6f + 0.6f * heat));
        V3 fire = ramp({{0.0f, hex(0x000000)},
                        {0.25f, hex(0x6a1000)},
                        {0.55f, hex(0xe04800)},
                        {0.8f, hex(0xffa320)},
                        {1.0f, hex(0xfff2b0)}},
                       g);
        return basalt * (1 - g * 0.9f) + fire;
    });
    out.png(showcontent::volsph::CORE_TEXTURE.path(), img, 3);
}

// Dark, sparse wisps: sixty additive layers of this add up to a glowing haze.
void make_glow(Output &out)
{
    Image img = shade(256, 128, [](const Texel &t) {
        V3 p = sphere_point(t.u, t.v);
        float n = fbm3(p * 1.6f + V3(fbm3(p * 3.0f, 2, 51), 0, 0) * 0.5f, 5, 52) * 0.5f + 0.5f;
        float w = std::pow(saturate(n * 1.25f - 0.2f), 3.0f);
        float v = 0.004f + 0.085f * w;
        return V3(1.0f, 0.42f, 0.12f) * v;
    });
    out.png(showcontent::volsph::SHELL_TEXTURE.path(), img, 3);
}

void make_credits(Output &out)
{
    struct Credit {
        const char *role, *name;
    };
    const Credit credits[showcontent::volsph::CREDIT_COUNT] = {
        {"code", "Tormund & Vexa"}, {"graphics", "Ilsabet"},        {"models", "Quillon"},
        {"music", "Darrowmere"},    {"a production of", "LUMIVEX"},
    };
    for (int i = 0; i < showcontent::volsph::CREDIT_COUNT; ++i) {
        // Painted at twice its 320 x 96 screen size on a transparent ground; the effect adds it
        // weighted by its alpha.
        Image img(640, 192, Rgba(0, 0, 0, 0));
        TextStyle role = glowing_text(hex(0xffb070), hex(0xff5a10), 10, 0.5f);
        draw_text(img, Face::SANS_LIGHT, credits[i].role, 40, 24, 62, Align::LEFT, role, 5);
        TextStyle name = glowing_text(hex(0xfff6de), hex(0xff7a20), 18, 0.6f);
        name.gradient = true;
        name.fill_bottom = hex(0xffc77a);
        int size = fit_size(Face::SERIF_BOLD, credits[i].name, 84, 590, 3);
        draw_text(img, Face::SERIF_BOLD, credits[i].name, size, 20, 160, Align::LEFT, name, 3);
        out.png(showcontent::volsph::CREDITS[i].path(), resample(img, 512, 128), 4);
    }
}

}  // namespace

void make_volsph(Output &out)
{
    make_spheres(out);
    make_core(out);
    make_glow(out);
    make_credits(out);
}
