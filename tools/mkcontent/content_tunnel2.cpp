// Second tunnel part: data/tunnel2.3ds with "thing" (a spined urchin, every vertex within
// THING_REACH of its own origin, placed at (THING_X, 0, 0) where the effect twists it in rings;
// both in showcontent.h), the ring "Torus01" standing round it, a camera framing both, and the hall they float in: a long
// vaulted tube with arches, lit from three points. Its pictures and the frame data/overlay1.png.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fonttext.h"
#include "noise.h"
#include "output.h"
#include "showcontent.h"
#include "paintkit.h"
#include "rng.h"
#include "tdswriter.h"

namespace {

namespace tunnel2 = showcontent::tunnel2;
const V3 THING_AT(tunnel2::THING_X, 0, 0);

// Along u (root to tip of a spine): deep teal flesh into a hot golden tip; rings of scales.
Image thing_texture()
{
    return shade(256, 128, [](const Texel &t) {
        const float u = t.u, v = t.v;
        V3 c = ramp({{0, hex(0x062a30)},
                     {0.45f, hex(0x0e6a70)},
                     {0.75f, hex(0x60c0a0)},
                     {0.92f, hex(0xffd070)},
                     {1, hex(0xfff4c0)}},
                    u);
        float scales = cells2(u * 24, v * 8, 24, 8, 401).f1;
        float mottle = fbm2(u * 8, v * 4, 4, 8, 4, 402) * 0.5f + 0.5f;
        return c * (0.8f + 0.2f * smoothstep(0.1f, 0.6f, scales)) * (0.8f + 0.35f * mottle);
    });
}

Image ring_texture()
{
    return shade(256, 64, [](const Texel &t) {
        const float u = t.u, v = t.v;
        float brushed = fbm2(u * 64, v * 2, 3, 64, 2, 411) * 0.5f + 0.5f;
        V3 c = lerp(hex(0x8a5a18), hex(0xf0c060), brushed);
        float notch = std::fabs(std::sin(u * PI_F * 32));
        c = c * (0.55f + 0.45f * smoothstep(0.02f, 0.12f, notch));
        c += hex(0xff6020) * (0.5f * std::exp(-std::pow((v - 0.5f) / 0.06f, 2.0f)));
        return c;
    });
}

// Stone blocks with glowing runnels between them, repeating.
Image hall_texture()
{
    const int N = 256;
    return shade(N, N, [](const Texel &t) {
        const int x = t.x, y = t.y;
        int row = y / 32;
        int shift = row % 2 ? 32 : 0;
        int bx = (x + shift) % N / 64;
        float lx = ((x + shift) % 64) + 0.5f, ly = (y % 32) + 0.5f;
        float edge = std::min({lx, 64 - lx, ly, 32 - ly});
        float stone = fbm2(x / 32.0f, y / 32.0f, 5, 8, 8, 421) * 0.5f + 0.5f;
        float tone = 0.75f + 0.35f * hash_unit(hash3(bx, row, 0, 422));
        V3 c = lerp(hex(0x2a2230), hex(0x6a5a70), stone) * tone *
               (0.5f + 0.5f * smoothstep(0.0f, 4.0f, edge));
        float seam = 1 - smoothstep(0.0f, 1.8f, edge);
        float live =
            smoothstep(0.45f, 0.7f, fbm2(x / 64.0f, y / 64.0f, 3, 4, 4, 423) * 0.5f + 0.5f);
        c += hex(0x40ffd0) * (seam * live * 0.8f);
        return c;
    });
}

// Cinema frame: bars at the top and bottom with a gilt edge, a left-hand ornament that shows
// the slide, and the part's caption; clear in the middle.
Image frame_overlay()
{
    const int W = 1280, H = 960;
    const float bar = 110;
    Image img = shade(W, H, [&](const Texel &t) {
        float d = std::min(static_cast<float>(t.y), H - 1.0f - t.y);
        float a = 1 - smoothstep(bar - 6, bar + 40, d);
        float side = 0.5f * (1 - smoothstep(0.0f, 160.0f, static_cast<float>(t.x)));
        return Rgba(hex(0x020204), std::min(1.0f, std::max(a, side)));
    });
    Mask gilt(W, H);
    mask_line(gilt, V2(0, bar), V2(W, bar), 2.5f);
    mask_line(gilt, V2(0, H - bar), V2(W, H - bar), 2.5f);
    for (int i = 0; i < 5; ++i) {  // a column of diamonds down the left side
        float cy = 260 + i * 110.0f;
        std::vector<V2> dia = {V2(40, cy - 22), V2(58, cy), V2(40, cy + 22), V2(22, cy)};
        mask_polygon(gilt, dia);
    }
    paint(img, blur(gilt, 10), 0, 0, hex(0xff9a30), 0.5f);
    paint(img, gilt, 0, 0, hex(0xffe0a0), 0.95f);
    TextStyle cap = glowing_text(hex(0xffe6c0), hex(0xff8020), 10, 0.5f);
    draw_text(img, Face::SERIF_ITALIC, "II  \xc2\xb7  the thing in the hall", 44, W - 70, H - 40,
              Align::RIGHT, cap, 2);
    TextStyle tag;
    tag.fill = hex(0xbfa88a);
    draw_text(img, Face::SANS_LIGHT, "b r a k m o o r", 30, 80, 68, Align::LEFT, tag, 4);
    return img;
}

// Core ball with fourteen tapering spines; every point stays within 7.9 of the origin.
MeshData urchin()
{
    MeshData m = make_sphere(2.3f, 32, 20);
    for (MVertex &v : m.v)
        v.uv.x *= 0.3f;  // the body takes the dark root colours
    Rng rng(431);
    const int SPINES = 14;
    for (int i = 0; i < SPINES; ++i) {
        // Directions spread by a golden-angle spiral, jittered a little.
        float yv = 1 - 2 * (i + 0.5f) / SPINES, rr = std::sqrt(1 - yv * yv), a = i * 2.39996f;
        V3 d = normalize(V3(rr * std::cos(a) + rng.range(-0.1f, 0.1f), yv,
                            rr * std::sin(a) + rng.range(-0.1f, 0.1f)));
        float reach = rng.range(7.0f, 7.75f);
        V3 bend = normalize(cross(d, V3(0.3f, 1, 0.2f))) * rng.range(0.4f, 1.0f);
        auto path = [=](float s) {
            return d * lerpf(1.6f, reach, s) + bend * (std::sin(s * PI_F) * 0.8f);
        };
        auto radius = [](float s) { return lerpf(0.62f, 0.04f, std::pow(s, 0.8f)); };
        m.append(make_open_tube(path, radius, 28, 8, 1, 1));
    }
    return m;
}

}  // namespace

void make_tunnel2(Output &out)
{
    out.png(tunnel2::THING_TEXTURE.path(), thing_texture(), 3);
    out.png(tunnel2::TORUS_TEXTURE.path(), ring_texture(), 3);
    out.png(tunnel2::HALL_TEXTURE.path(), hall_texture(), 3);
    out.png(tunnel2::OVERLAY.path(), resample(frame_overlay(), 1024, 512), 4);

    TdsScene s;
    s.ambient = V3(0.16f, 0.14f, 0.2f);
    s.materials = {
        lit_material("Urchin", V3(0.6f, 0.7f, 0.7f), V3(1, 1, 1), V3(1, 0.95f, 0.8f), 0.45f, 0.8f,
                     tunnel2::THING_TEXTURE.name()),
        lit_material("GoldRing", V3(0.6f, 0.5f, 0.3f), V3(1, 0.9f, 0.7f), V3(1, 0.9f, 0.6f), 0.7f,
                     1.0f, tunnel2::TORUS_TEXTURE.name()),
        lit_material("HallStone", V3(0.5f, 0.5f, 0.55f), V3(0.8f, 0.78f, 0.85f),
                     V3(0.2f, 0.2f, 0.25f), 0.15f, 0.3f, tunnel2::HALL_TEXTURE.name()),
    };

    MeshData body = urchin();
    if (body.max_radius() >
        tunnel2::THING_REACH - 0.05f) {  // a little room for the loader's rounding
        std::fprintf(stderr, "mkcontent: thing reaches %.3f from its origin (at most %g)\n",
                     body.max_radius(), tunnel2::THING_REACH);
        std::exit(1);
    }
    s.meshes.push_back({tunnel2::THING, body, THING_AT, "Urchin"});
    MeshData torus = make_torus(11.2f, 0.7f, 96, 12, 4, 1);
    torus.rotate(M3::rotation(V3(1, 0, 0), PI_F / 2));  // standing, facing the camera
    s.meshes.push_back({tunnel2::TORUS, torus, THING_AT, "GoldRing"});

    // The hall: a vaulted tube running away from the camera past the thing, and arches.
    const float HR = 36, z0 = -70, z1 = 420;
    auto hall_pos = [=](float u, float v) {
        float a = v * TWO_PI_F;
        return V3(HR * std::cos(a), HR * std::sin(a) * 0.8f, lerpf(z0, z1, u));
    };
    auto hall_core = [=](float u, float) { return V3(0, 0, lerpf(z0, z1, u)); };
    MeshData tube = grid_surface(56, 28, hall_pos, hall_core, 28, 4, false);
    s.meshes.push_back({"hall", tube, THING_AT, "HallStone"});
    for (int i = 0; i < 10; ++i) {
        MeshData arch = make_torus(HR - 1.2f, 1.6f, 48, 8, 6, 1);
        arch.rotate(M3::rotation(V3(1, 0, 0), PI_F / 2));
        arch.scale(V3(1, 0.8f, 1));
        char name[16];
        std::snprintf(name, sizeof name, "arch%02d", i + 1);
        s.meshes.push_back({name, arch, THING_AT + V3(0, 0, -30 + i * 45.0f), "GoldRing"});
    }
    s.lights.push_back({"key", THING_AT + V3(-14, 18, -26), V3(1, 0.95f, 0.85f), true, 150, 1});
    s.lights.push_back({"rim", THING_AT + V3(10, -6, 22), V3(0.5f, 1, 0.9f), true, 90, 1});
    s.lights.push_back({"deep", THING_AT + V3(0, 0, 170), V3(0.6f, 0.7f, 1), true, 360, 1});
    s.cameras.push_back(
        {"Camera01", THING_AT + V3(0, 3.5f, -31), THING_AT, 0, lens_for_vertical_fov(50)});
    out.bytes(tunnel2::SCENE.path(), tds_bytes(s));
}
