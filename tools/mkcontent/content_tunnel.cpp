// Tunnel part: data/tunnel.3ds, a ring tunnel whose centre line is the circle of radius CIRCLE_RADIUS
// (showcontent.h) at height 0 that the effect flies the camera round; walls face inwards, glowing ribs cross them
// and lights hang along the centre line. With its pictures and the full-screen frame
// data/overlay2.png (mostly transparent, blended with its own alpha).
#include <cmath>
#include <cstdio>

#include "fonttext.h"
#include "noise.h"
#include "output.h"
#include "showcontent.h"
#include "paintkit.h"
#include "rng.h"
#include "tdswriter.h"

namespace {

// Riveted wall panels with a glowing seam: repeats in both directions.
Image wall_texture()
{
    const int N = 256;
    return shade(N, N, [](const Texel &t) {
        const int x = t.x, y = t.y;
        const float u = t.u, v = t.v;
        int px = x / 64, py = y / 128;
        float lx = (x % 64) + 0.5f, ly = (y % 128) + 0.5f;
        float edge = std::min({lx, 64 - lx, ly, 128 - ly});
        float bevel = smoothstep(0.0f, 6.0f, edge);
        float dirt = fbm2(u * 8, v * 8, 5, 8, 8, 301) * 0.5f + 0.5f;
        float tone = 0.8f + 0.25f * hash_unit(hash3(px, py, 0, 302));
        V3 c = lerp(hex(0x1a2028), hex(0x4a5566), dirt) * tone * (0.45f + 0.55f * bevel);
        // Rivets near the panel corners.
        for (float cx : {6.0f, 58.0f})
            for (float cy : {6.0f, 122.0f}) {
                float d = std::hypot(lx - cx, ly - cy);
                if (d < 2.6f)
                    c = lerp(c, hex(0x9aa4b4), saturate(2.6f - d));
            }
        // A light strip runs along every second panel row.
        float strip = std::exp(-std::pow((ly - 64) / 2.2f, 2.0f)) * (py % 2 == 0 ? 1.0f : 0.0f);
        c += hex(0x30d8ff) * (strip * 0.9f);
        c += hex(0x0a4a66) * (std::exp(-std::pow((ly - 64) / 10.0f, 2.0f)) * 0.35f * (py % 2 == 0));
        return c;
    });
}

Image rib_texture()
{
    return shade(128, 32, [](const Texel &t) {
        float core = std::exp(-std::pow((t.v - 0.5f) / 0.18f, 2.0f));
        float pulse = 0.7f + 0.3f * std::sin(t.x / 128.0f * TWO_PI_F * 8);
        return lerp(hex(0x10141c), hex(0xffb040), core * pulse);
    });
}

// Mostly clear: darkened corners, bracket marks, a faint scan pattern and two small labels.
Image frame_overlay()
{
    const int W = 1280, H = 960;
    Image img = shade(W, H, [](const Texel &t) {
        float dx = t.u * 2 - 1, dy = t.v * 2 - 1;
        float d = std::sqrt(dx * dx * 0.9f + dy * dy);
        float a = 0.75f * smoothstep(0.75f, 1.45f, d);
        float scan = (t.y / 2) % 3 == 0 ? 0.06f : 0.0f;
        return Rgba(hex(0x000408), std::min(1.0f, a + scan));
    });
    Mask marks(W, H);
    const float m = 60, L = 110;
    for (int corner = 0; corner < 4; ++corner) {
        float cx = corner % 2 ? W - m : m, cy = corner / 2 ? H - m : m;
        float sx = corner % 2 ? -1.0f : 1.0f, sy = corner / 2 ? -1.0f : 1.0f;
        mask_line(marks, V2(cx, cy), V2(cx + sx * L, cy), 3);
        mask_line(marks, V2(cx, cy), V2(cx, cy + sy * L), 3);
    }
    // A thin reticle round the middle, broken into four arcs.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 40; ++k) {
            float a0 = (i * 90 + 15 + k * 1.5f) * PI_F / 180, a1 = a0 + 1.5f * PI_F / 180;
            mask_line(marks, V2(W / 2 + 150 * std::cos(a0), H / 2 + 150 * std::sin(a0)),
                      V2(W / 2 + 150 * std::cos(a1), H / 2 + 150 * std::sin(a1)), 2);
        }
    paint(img, blur(marks, 8), 0, 0, hex(0x40e0ff), 0.6f);
    paint(img, marks, 0, 0, hex(0xc8f6ff), 0.85f);
    TextStyle hud = glowing_text(hex(0xb8f0ff), hex(0x20a0ff), 8, 0.6f);
    hud.fill_alpha = 0.9f;
    draw_text(img, Face::MONO_BOLD, "BRAKMOOR // RING TRANSIT", 30, m + 14, m + 48, Align::LEFT,
              hud, 2);
    draw_text(img, Face::MONO, "AUTOPILOT  \xc2\xb7  RINGS LIT  \xc2\xb7  SECTOR 07", 26,
              W - m - 14, H - m - 24, Align::RIGHT, hud, 1);
    return img;
}

}  // namespace

void make_tunnel(Output &out)
{
    namespace tunnel = showcontent::tunnel;
    out.png(tunnel::WALL_TEXTURE.path(), wall_texture(), 3);
    out.png(tunnel::RIB_TEXTURE.path(), rib_texture(), 3);
    out.png(tunnel::OVERLAY.path(), resample(frame_overlay(), 1024, 512), 4);

    TdsScene s;
    s.ambient = V3(0.2f, 0.2f, 0.2f);
    MaterialDef wall = lit_material("TunnelWall", V3(0.4f, 0.45f, 0.5f), V3(0.42f, 0.46f, 0.55f),
                                    V3(0.5f, 0.6f, 0.7f), 0.4f, 0.6f, tunnel::WALL_TEXTURE.name());
    MaterialDef rib = lit_material("TunnelRib", V3(1, 1, 1), V3(0.6f, 0.6f, 0.6f), V3(0, 0, 0), 0,
                                   0, tunnel::RIB_TEXTURE.name());
    rib.self_illum = 0.7f;
    s.materials = {wall, rib};

    // The texture seam (and the crease of its split normals) runs along the floor.
    const float R = tunnel::CIRCLE_RADIUS, r = 11;
    s.meshes.push_back(
        {"tunnel", make_torus(R, r, 192, 20, 48, 2, true, -PI_F / 2), V3(0, 0, 0), "TunnelWall"});
    // Ribs: rings round the tube, each in the plane across the tunnel at its angle.
    const int RIBS = 24;
    for (int i = 0; i < RIBS; ++i) {
        float a = TWO_PI_F * (i + 0.5f) / RIBS;
        MeshData ring = make_torus(r - 0.5f, 0.55f, 32, 8, 4, 1);
        ring.rotate(M3::rotation(V3(1, 0, 0), PI_F / 2));  // stand up in the xy plane
        ring.rotate(M3::rotation(V3(0, 1, 0), -a));  // its axis along the tunnel at angle a
        char name[16];
        std::snprintf(name, sizeof name, "rib%02d", i + 1);
        s.meshes.push_back({name, ring, V3(R * std::cos(a), 0, R * std::sin(a)), "TunnelRib"});
    }
    for (int i = 0; i < 6; ++i) {
        float a = TWO_PI_F * i / 6;
        char name[16];
        std::snprintf(name, sizeof name, "lamp%d", i + 1);
        s.lights.push_back(
            {name, V3(R * std::cos(a), 4, R * std::sin(a)), V3(0.7f, 0.9f, 1), true, 60, 1});
    }
    s.cameras.push_back({"Camera01", V3(0, 0, R), V3(R * std::sin(0.8f), 0, R * std::cos(0.8f)), 0,
                         lens_for_vertical_fov(60)});
    out.bytes(tunnel::SCENE.path(), tds_bytes(s));
}
