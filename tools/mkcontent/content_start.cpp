// Start part: brakmoor.ase with the centre emblem "brakmoor" (a mirrored orb in three rings,
// shown at scale 3) and the orbiting "zendrik" (crystal), "grelmot" (bronze ring) and "sovin"
// (jade bloom), and their pictures: the reflection map and one texture per object.
#include <algorithm>
#include <cmath>

#include "asewriter.h"
#include "envmap.h"
#include "fonttext.h"
#include "noise.h"
#include "output.h"
#include "showcontent.h"
#include "rng.h"
#include "spherecoords.h"

namespace {

// Night sky over the moor, as the mirrored orb sees it: a moon high to the right, a pale
// horizon, dark ground with a warm glow of the floor grid below.
V3 moor_environment(V3 d)
{
    V3 sky = ramp({{-1.0f, hex(0x1a0e08)},
                   {-0.25f, hex(0x3a2216)},
                   {-0.02f, hex(0x8a6a58)},
                   {0.0f, hex(0xc8cfe0)},
                   {0.12f, hex(0x6a7ab0)},
                   {0.45f, hex(0x1c2a5c)},
                   {1.0f, hex(0x060a1c)}},
                  d.y);
    V3 moon = normalize(V3(0.55f, 0.6f, 0.58f));
    float m = dot(d, moon);
    sky += V3(1.0f, 0.97f, 0.9f) *
           (std::pow(saturate(m), 300.0f) * 3.0f + std::pow(saturate(m), 12.0f) * 0.35f);
    V3 fill = normalize(V3(-0.7f, 0.25f, 0.4f));
    sky += hex(0x6080ff) * (std::pow(saturate(dot(d, fill)), 8.0f) * 0.35f);
    float az = std::atan2(d.x, d.z);
    if (d.y < 0)
        sky += hex(0xff9050) * (0.08f * (0.5f + 0.5f * std::sin(az * 9.0f)) * saturate(-d.y * 3));
    return sky;
}

// Brushed dark steel with engraved bands: mostly the reflection shows through.
Image steel_texture()
{
    return shade(256, 256, [](const Texel &t) {
        float u = t.x / 256.0f, v = t.y / 256.0f;
        float brush = fbm2(u * 64, v * 4, 3, 64, 4, 61) * 0.5f + 0.5f;
        float band = std::fabs(std::sin(v * PI_F * 12));
        float groove = smoothstep(0.0f, 0.08f, band);
        return lerp(hex(0x2a2e38), hex(0x5a6070), brush) * (0.55f + 0.45f * groove);
    });
}

Image amethyst_texture()
{
    return shade(256, 256, [](const Texel &t) {
        float u = t.x / 256.0f, v = t.y / 256.0f;
        float veins = ridged2(u * 4, v * 4, 5, 4, 4, 71);
        float depth = fbm2(u * 3, v * 3, 4, 3, 3, 72) * 0.5f + 0.5f;
        return ramp({{0.0f, hex(0x1c0638)},
                     {0.45f, hex(0x5a1c9a)},
                     {0.8f, hex(0xb070f0)},
                     {1.0f, hex(0xf4dcff)}},
                    saturate(depth * 0.7f + std::pow(veins, 4.0f) * 0.5f));
    });
}

// Bronze with a band of engraved lettering running round the ring's outer side.
Image bronze_texture()
{
    Image img = shade(512, 128, [](const Texel &t) {
        float u = t.x / 512.0f, v = t.y / 128.0f;
        float patina = fbm2(u * 16, v * 4, 5, 16, 4, 81) * 0.5f + 0.5f;
        float pits = fbm2(u * 96, v * 24, 2, 96, 24, 82);
        V3 metal =
            lerp(hex(0x6a4018), hex(0xd09a50), saturate(0.3f + 0.6f * patina + 0.15f * pits));
        V3 green = hex(0x3f7a62);
        float verd = smoothstep(0.62f, 0.8f, patina);
        return lerp(metal, green, verd * 0.7f);
    });
    TextStyle engraved = glowing_text(hex(0x2a1406), hex(0xffe0a0), 2, 0.35f);
    engraved.shadow = V2(0, -2);
    engraved.shadow_alpha = 0.4f;
    engraved.shadow_blur = 1;
    // The ring repeats the picture twice around; each half carries one word and a separator.
    const char *words[2] = {"GRELMOT \xe2\x97\x86", "BRAKMOOR \xe2\x97\x86"};
    int size = std::min(fit_size(Face::SERIF_BOLD, words[0], 48, 236, 4),
                        fit_size(Face::SERIF_BOLD, words[1], 48, 236, 4));
    for (int i = 0; i < 2; ++i)
        draw_text(img, Face::SERIF_BOLD, words[i], size, 128 + 256 * i, 80, Align::CENTER, engraved,
                  4);
    return img;
}

Image jade_texture()
{
    return shade(256, 256, [](const Texel &px) {
        V3 p = sphere_point(px.u, px.v);
        float swirl = std::sin(p.y * 4 + fbm3(p * 1.4f, 4, 91) * 3.5f);
        float t = saturate(0.5f + 0.5f * swirl);
        float cloud = fbm3(p * 5.0f, 3, 92) * 0.5f + 0.5f;
        return ramp({{0.0f, hex(0x0b3a28)},
                     {0.55f, hex(0x2a9a68)},
                     {0.9f, hex(0x9ee8c0)},
                     {1.0f, hex(0xe8fff0)}},
                    saturate(std::pow(t, 3.0f) * 0.8f + cloud * 0.35f));
    });
}

MeshData emblem()
{
    MeshData m = make_sphere(2.2f, 40, 24);
    const float tilt[3][2] = {{0.0f, 0.0f}, {1.15f, 0.0f}, {1.15f, 2.09f}};
    for (int i = 0; i < 3; ++i) {
        MeshData ring = make_torus(4.4f - 0.35f * i, 0.32f, 72, 12, 6, 1);
        ring.rotate(M3::rotation(V3(1, 0, 0), tilt[i][0]));
        ring.rotate(M3::rotation(V3(0, 1, 0), tilt[i][1]));
        m.append(ring);
    }
    return m.scale(V3(1.35f, 1.35f, 1.35f));
}

// An elongated eight-sided bipyramid with a flat face per triangle, so the facets catch light.
MeshData crystal()
{
    MeshData m;
    const int sides = 8;
    V3 top(0, 4.2f, 0), bottom(0, -3.0f, 0);
    for (int i = 0; i < sides; ++i) {
        float a0 = TWO_PI_F * i / sides, a1 = TWO_PI_F * (i + 1) / sides;
        V3 p0(1.6f * std::cos(a0), 0.3f, 1.6f * std::sin(a0)),
            p1(1.6f * std::cos(a1), 0.3f, 1.6f * std::sin(a1));
        float u0 = static_cast<float>(i) / sides, u1 = static_cast<float>(i + 1) / sides;
        for (int half = 0; half < 2; ++half) {
            V3 tip = half ? bottom : top;
            int base = static_cast<int>(m.v.size());
            m.v.push_back({tip, V2((u0 + u1) / 2, half ? 1.0f : 0.0f)});
            m.v.push_back({p0, V2(u0, 0.55f)});
            m.v.push_back({p1, V2(u1, 0.55f)});
            MFace f{base, base + 1, base + 2};
            V3 n = cross(p0 - tip, p1 - tip);
            if (dot(n, (tip + p0 + p1) / 3) < 0)
                std::swap(f.b, f.c);
            m.f.push_back(f);
        }
    }
    return m;
}

// Ring with v = 0.5 on its outer equator, where the lettering runs.
MeshData bronze_ring()
{
    const float R = 2.5f, r = 0.95f;
    auto pos = [=](float u, float v) {
        float a = u * TWO_PI_F, b = v * TWO_PI_F - PI_F;  // v = 0.5: b = 0, the outer side
        float rr = R + r * std::cos(b);
        return V3(rr * std::cos(a), r * std::sin(b), rr * std::sin(a));
    };
    auto core = [=](float u, float) {
        float a = u * TWO_PI_F;
        return V3(R * std::cos(a), 0, R * std::sin(a));
    };
    MeshData m = grid_surface(64, 20, pos, core, 2, 1);
    for (int j = 0; j <= 20; ++j)
        m.v[j * 65 + 64].p = m.v[j * 65].p;
    for (int i = 0; i <= 64; ++i)
        m.v[20 * 65 + i].p = m.v[i].p;
    return m;
}

// A sphere pushed out into twelve soft lobes.
MeshData bloom()
{
    MeshData m = make_sphere(1.0f, 48, 32);
    const V3 lobes[6] = {V3(1, 0, 0),
                         V3(0, 1, 0),
                         V3(0, 0, 1),
                         normalize(V3(1, 1, 1)),
                         normalize(V3(-1, 1, -1)),
                         normalize(V3(1, -1, -1))};
    for (MVertex &v : m.v) {
        V3 d = normalize(v.p);
        float bump = 0;
        for (V3 l : lobes)
            bump += std::pow(std::fabs(dot(d, l)), 24.0f);
        v.p = d * (2.1f + 0.9f * std::min(bump, 1.2f));
    }
    return m;
}

}  // namespace

void make_start(Output &out)
{
    namespace start = showcontent::start;
    out.png(start::REFLECTION.path(), sphere_map(256, moor_environment), 3);
    // Object i, its texture TEXTURES[i] and its material mats[i] go together.
    out.png(start::TEXTURES[0].path(), steel_texture(), 3);
    out.png(start::TEXTURES[1].path(), amethyst_texture(), 3);
    out.png(start::TEXTURES[2].path(), bronze_texture(), 3);
    out.png(start::TEXTURES[3].path(), jade_texture(), 3);

    std::vector<MaterialDef> mats = {
        lit_material("MoorChrome", V3(0.3f, 0.3f, 0.35f), V3(0.8f, 0.85f, 1.0f), V3(1, 1, 1), 0.6f,
                     0.9f, start::TEXTURES[0].name()),
        lit_material("Amethyst", V3(0.3f, 0.2f, 0.4f), V3(1, 1, 1), V3(1, 0.9f, 1), 0.8f, 1.0f,
                     start::TEXTURES[1].name()),
        lit_material("Bronze", V3(0.3f, 0.25f, 0.2f), V3(1, 0.95f, 0.85f), V3(1, 0.85f, 0.6f),
                     0.35f, 0.8f, start::TEXTURES[2].name()),
        lit_material("Jade", V3(0.2f, 0.3f, 0.25f), V3(1, 1, 1), V3(0.8f, 1, 0.9f), 0.5f, 0.7f,
                     start::TEXTURES[3].name()),
    };
    // Every object reflects the moor: the lights are both at -z, and from the +z side a merely
    // lit material would go nearly black.
    for (MaterialDef &m : mats)
        m.reflection_map = start::REFLECTION.name();

    std::vector<AseObjectDef> objects;
    objects.push_back({start::OBJECTS[0], emblem(), 0});
    objects.push_back({start::OBJECTS[1], crystal(), 1});
    objects.push_back({start::OBJECTS[2], bronze_ring(), 2});
    objects.push_back({start::OBJECTS[3], bloom(), 3});
    out.text(start::MODELS.path(), ase_text("brakmoor.max", mats, objects));
}
