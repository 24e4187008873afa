// Statues part: data/statues.3ds, a moonlit chessboard plaza whose statues are giant chess
// pieces on plinths inside a ring of columns; the camera path "cpath01", a camera looking at
// the centre, three lights, the morphing knots "tknot1"/"tknot2" (same vertex count) and the
// star fields "stars1"/"stars2"; with their pictures.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "noise.h"
#include "output.h"
#include "showcontent.h"
#include "rng.h"
#include "sprites.h"
#include "tdswriter.h"

namespace {

// Veined stone, repeating in both directions.
Image marble(int n, uint32_t seed, const std::vector<RampStop> &tones, float vein_sharpness)
{
    return shade(n, n, [&](const Texel &t) {
        // The two numbers after the octave count equal the span of the coordinates (4 for t.u * 4,
        // 8 for t.u * 8), so the noise wraps where the picture does. Changing a scale without its
        // period would leave a seam.
        float turb = fbm2(t.u * 4, t.v * 4, 6, 4, 4, seed);
        // Veins lie where the sine crosses zero, and a higher vein_sharpness makes them thinner. A
        // step of 1 in u or v adds 3 pi, which only flips the sine's sign, and fabs hides that, so
        // the veins also meet at the borders. An odd or even whole factor works, a fractional one
        // does not.
        float vein =
            std::pow(1 - std::fabs(std::sin((t.u + t.v) * PI_F * 3 + turb * 3.0f)), vein_sharpness);
        float cloud = fbm2(t.u * 8, t.v * 8, 4, 8, 8, seed + 1) * 0.5f + 0.5f;
        // The weights add up to 1.05, so a vein over bright cloud can pass the last tone; saturate
        // holds it there.
        return ramp(tones, saturate(cloud * 0.45f + vein * 0.6f));
    });
}

// Chooses between two full-size marbles texel by texel, then darkens the joints. SQ has to stay
// even: with 4 squares a row starts light and ends dark, so the next repeat of the picture
// continues the chequer.
Image plaza_texture()
{
    const int N = 512, SQ = 4;
    Image stone_light =
        marble(N, 201, {{0, hex(0x8a8272)}, {0.6f, hex(0xd8cfb8)}, {1, hex(0xf4eee0)}}, 8);
    // marble() uses its seed and the one after it, so 201 takes 201 and 202, this call takes 203
    // and 204, and the wear below has 205 to itself.
    Image stone_dark =
        marble(N, 203, {{0, hex(0x10141e)}, {0.6f, hex(0x283048)}, {1, hex(0x6a7898)}}, 10);
    const int cell = N / SQ;
    return shade(N, N, [&](const Texel &t) {
        const int x = t.x, y = t.y;
        int cx = x / cell, cy = y / cell;
        bool light = (cx + cy) % 2 == 0;
        Rgba c = light ? stone_light.at(x, y) : stone_dark.at(x, y);
        // Distance in texels to the nearest side of the square. With cell = 128 it is 0 at offsets
        // 0 and 127 and peaks at 63, so neighbouring squares each draw half of the joint between
        // them.
        float gx = std::min(x % cell, cell - 1 - x % cell),
              gy = std::min(y % cell, cell - 1 - y % cell);
        float edge = std::min(gx, gy);
        float grout = 1 - smoothstep(1.0f, 3.5f, edge);
        // The lighter rim reaches full strength below 3 texels, where the grout still covers most
        // of it; what shows is the fade from about 3 to 9 texels.
        float bevel = 1 + 0.12f * (1 - smoothstep(3.0f, 9.0f, edge));
        float wear = fbm2(x / 64.0f, y / 64.0f, 4, 8, 8, 205) * 0.5f + 0.5f;
        V3 col = c.rgb() * bevel * (0.85f + 0.2f * wear);
        return lerp(col, hex(0x0c0c10), grout * 0.85f);
    });
}

Image granite_texture()
{
    return shade(256, 256, [](const Texel &t) {
        float u = t.x / 256.0f, v = t.y / 256.0f;
        float base = fbm2(u * 6, v * 6, 5, 6, 6, 211) * 0.5f + 0.5f;
        // Hashed per texel rather than taken from smooth noise, so the specks are single grains
        // unrelated to their neighbours.
        float speck = hash_unit(hash3(t.x, t.y, 0, 212));
        V3 c = lerp(hex(0x3a3a44), hex(0x8a8a94), base);
        if (speck > 0.93f)
            c = c * 0.35f;
        else if (speck < 0.04f)
            c = lerp(c, hex(0xe8e0d0), 0.6f);
        return c;
    });
}

// Bands of shifting colour along the knot, with a dark groove spiralling round it.
Image knot_texture()
{
    return shade(256, 64, [](const Texel &t) {
        float u = t.x / 256.0f, v = t.y / 64.0f;
        // The first and last colours are equal, so the bands join where the picture repeats along
        // the knot.
        V3 c = ramp({{0, hex(0x1ad0e0)},
                     {0.33f, hex(0xb040ff)},
                     {0.66f, hex(0xffb030)},
                     {1, hex(0x1ad0e0)}},
                    u);
        // The groove lies where u * 4 + v is a multiple of one half. Going once round the tube
        // adds 1 to v, a full turn of the sine, so the line closes on itself while advancing a
        // quarter of the picture in u.
        float groove = std::fabs(std::sin((u * 4 + v) * PI_F * 2));
        float sheen = 0.6f + 0.4f * std::sin(v * TWO_PI_F);
        return c * (0.35f + 0.65f * smoothstep(0.05f, 0.3f, groove)) * sheen;
    });
}

// Chess pieces as lathe profiles (radius, height) for a piece of height 1.
MeshData piece(int kind, float h)
{
    // The foot shared by all kinds. Each case continues upward from its last point and ends at
    // radius 0, which closes the profile on the axis. Parts that are not round go into extra, in
    // the same unit coordinates.
    std::vector<V2> base = {{0, 0},         {0.40f, 0},     {0.40f, 0},
                            {0.40f, 0.05f}, {0.40f, 0.05f}, {0.36f, 0.08f},
                            {0.30f, 0.10f}, {0.30f, 0.10f}, {0.26f, 0.14f}};
    std::vector<V2> p = base;
    auto add = [&](std::initializer_list<V2> pts) { p.insert(p.end(), pts); };
    MeshData extra;
    switch (kind) {
    case 0:  // pawn
        add({{0.16f, 0.30f},
             {0.12f, 0.42f},
             {0.22f, 0.45f},
             {0.22f, 0.45f},
             {0.12f, 0.48f},
             {0.16f, 0.54f},
             {0.19f, 0.62f},
             {0.16f, 0.70f},
             {0.08f, 0.75f},
             {0, 0.76f}});
        break;
    case 1:  // rook
        add({{0.22f, 0.30f},
             {0.20f, 0.62f},
             {0.27f, 0.66f},
             {0.27f, 0.66f},
             {0.27f, 0.78f},
             {0.27f, 0.78f},
             {0.20f, 0.78f},
             {0.20f, 0.78f},
             {0.20f, 0.74f},
             {0, 0.74f}});
        for (int i = 0; i < 6; ++i) {  // battlements
            float a = TWO_PI_F * i / 6;
            MeshData b = make_box(V3(-0.05f, 0.78f, -0.06f), V3(0.05f, 0.88f, 0.06f), 0.1f);
            // Moved out to the rim first and turned second, so the turn about the axis carries
            // each block round the tower, 60 degrees apart. In the other order all six would stand
            // in one spot.
            b.translate(V3(0.235f, 0, 0)).rotate(M3::rotation(V3(0, 1, 0), a));
            extra.append(b);
        }
        break;
    case 2:  // bishop
        add({{0.15f, 0.40f},
             {0.12f, 0.55f},
             {0.22f, 0.58f},
             {0.22f, 0.58f},
             {0.12f, 0.61f},
             {0.15f, 0.66f},
             {0.17f, 0.74f},
             {0.13f, 0.84f},
             {0.06f, 0.90f},
             {0.05f, 0.92f},
             {0.07f, 0.95f},
             {0.04f, 0.99f},
             {0, 1.0f}});
        break;
    case 3:  // queen
        add({{0.15f, 0.45f},
             {0.12f, 0.66f},
             {0.24f, 0.70f},
             {0.24f, 0.70f},
             {0.13f, 0.73f},
             {0.18f, 0.84f},
             {0.24f, 0.94f},
             {0.24f, 0.94f},
             {0.16f, 0.95f},
             {0.10f, 0.98f},
             {0, 1.0f}});
        for (int i = 0; i < 9; ++i) {  // crown points
            MeshData ball = make_sphere(0.045f, 10, 6);
            float a = TWO_PI_F * i / 9;
            ball.translate(V3(0.23f * std::cos(a), 0.97f, 0.23f * std::sin(a)));
            extra.append(ball);
        }
        {
            MeshData top = make_sphere(0.07f, 12, 8);
            // The ball spans 0.98 to 1.12 and the profile ends at 1.0, so it sinks in slightly and
            // leaves no gap.
            top.translate(V3(0, 1.05f, 0));
            extra.append(top);
        }
        break;
    default:  // king
        add({{0.16f, 0.45f},
             {0.13f, 0.68f},
             {0.25f, 0.72f},
             {0.25f, 0.72f},
             {0.14f, 0.75f},
             {0.19f, 0.86f},
             {0.22f, 0.92f},
             {0.22f, 0.92f},
             {0.12f, 0.95f},
             {0, 0.96f}});
        // Starts at 0.95, just under the profile's tip at 0.96, so the cross grows out of the
        // head.
        extra.append(make_box(V3(-0.035f, 0.95f, -0.035f), V3(0.035f, 1.18f, 0.035f), 0.1f));
        extra.append(make_box(V3(-0.11f, 1.04f, -0.035f), V3(0.11f, 1.10f, 0.035f), 0.1f));
        break;
    }
    MeshData m = make_lathe(p, 40, 2, 2);
    m.append(extra);
    // h scales the unit profile and is not the finished height: a king at 34 reaches 1.18 * 34,
    // about 40, and a pawn at 24 reaches 0.76 * 24, about 18. Scaling comes after the append so
    // that the details grow with the body.
    m.scale(V3(h, h, h));
    return m;
}

// Foot and capital keep their size and only the shaft stretches. It runs from 3.4 to height - 4,
// so height has to exceed 7.4 or the profile folds back on itself; at 58 the shaft ends at 54.
MeshData column(float height)
{
    std::vector<V2> p = {{0, 0},
                         {5.5f, 0},
                         {5.5f, 0},
                         {5.5f, 2},
                         {5.5f, 2},
                         {4.2f, 2.6f},
                         {3.4f, 3.4f},
                         {3.0f, height - 4},
                         {3.6f, height - 3},
                         {4.6f, height - 1.6f},
                         {5.4f, height - 1},
                         {5.4f, height - 1},
                         {5.4f, height},
                         {5.4f, height},
                         {0, height}};
    return make_lathe(p, 28, 3, 6);
}

// Torus knot through the points of a (p, q) winding, centred on the origin.
MeshData knot(int p, int q, float R, float r, float tube)
{
    // The path turns p times about the y axis while swinging q times round the ring. Both have to
    // be whole numbers for the ends to meet, and without a common factor, or the curve would
    // retrace itself. R greater than r keeps it off the axis.
    auto path = [=](float s) {
        float t = s * TWO_PI_F;
        float rr = R + r * std::cos(q * t);
        return V3(rr * std::cos(p * t), r * std::sin(q * t), rr * std::sin(p * t));
    };
    // The subdivision is fixed here and not passed in, so knots of different windings can be
    // matched vertex by vertex.
    return make_loop_tube(
        path, [tube](float) { return tube; }, 240, 14, 8, 1);
}

// Angles run from +x towards +z with y up: polar(90, 48, 0) is (0, 0, 48).
V3 polar(float degrees, float radius, float height)
{
    float a = degrees * PI_F / 180;
    return V3(radius * std::cos(a), height, radius * std::sin(a));
}

}  // namespace

void make_statues(Output &out)
{
    namespace statues = showcontent::statues;
    out.png(statues::PLAZA_TEXTURE.path(), plaza_texture(), 3);
    out.png(statues::MARBLE_TEXTURE.path(),
            marble(256, 221, {{0, hex(0x9aa0aa)}, {0.55f, hex(0xe6e6e8)}, {1, hex(0xffffff)}}, 6),
            3);
    out.png(statues::ONYX_TEXTURE.path(),
            marble(256, 223, {{0, hex(0x040806)}, {0.6f, hex(0x14261e)}, {1, hex(0x5aa080)}}, 12),
            3);
    out.png(statues::PLINTH_TEXTURE.path(), granite_texture(), 3);
    out.png(statues::KNOT_TEXTURE.path(), knot_texture(), 3);
    out.png(statues::STAR_TEXTURES[0].path(), star_sprite(64, hex(0xf0f6ff), hex(0x6a8aff), 0.8f),
            3);
    out.png(statues::STAR_TEXTURES[1].path(), star_sprite(64, hex(0xfff0e0), hex(0xff6a9a), 0.3f),
            3);

    TdsScene s;
    s.ambient = V3(0.2f, 0.2f, 0.25f);
    // Ambient is derived as 0.8 of the diffuse colour. Meshes refer to these materials by name, so
    // a renamed material needs the same change in the meshes below.
    auto material = [&](const char *name, V3 diffuse, V3 specular, float shine, float strength,
                        const char *map) {
        s.materials.push_back(
            lit_material(name, diffuse * 0.8f, diffuse, specular, shine, strength, map));
    };
    material("Plaza", V3(0.75f, 0.75f, 0.8f), V3(0.5f, 0.5f, 0.6f), 0.3f, 0.5f,
             statues::PLAZA_TEXTURE.name());
    material("WhiteMarble", V3(0.9f, 0.9f, 0.92f), V3(1, 1, 1), 0.5f, 0.7f,
             statues::MARBLE_TEXTURE.name());
    material("Onyx", V3(0.9f, 0.95f, 0.92f), V3(0.9f, 1, 0.95f), 0.8f, 1.0f,
             statues::ONYX_TEXTURE.name());
    material("Granite", V3(0.8f, 0.8f, 0.82f), V3(0.3f, 0.3f, 0.3f), 0.2f, 0.3f,
             statues::PLINTH_TEXTURE.name());
    material("KnotGlass", V3(1, 1, 1), V3(1, 1, 1), 0.7f, 1.0f, statues::KNOT_TEXTURE.name());
    const char *star_materials[2] = {"StarWhite", "StarRose"};
    for (int i = 0; i < 2; ++i) {
        MaterialDef m;
        m.name = star_materials[i];
        // With no ambient or diffuse colour the scene's lights add nothing here, and the stars
        // look the same wherever they stand.
        m.ambient = V3(0, 0, 0);
        m.diffuse = V3(0, 0, 0);
        m.self_illum = 1.0f;  // the stars are their own light
        m.texture_map = statues::STAR_TEXTURES[i].name();
        s.materials.push_back(m);
    }

    s.meshes.push_back({"plaza", make_ground(640, 48, 20), V3(0, 0, 0), "Plaza"});
    // Eight pieces round the centre, white and black in turn; a king and a queen face each other.
    const int kinds[8] = {4, 2, 1, 0, 3, 2, 1, 0};
    // kinds has eight entries and the 45 degree step fills the circle with eight; a larger count
    // would read past the array.
    static_assert(statues::STATUE_COUNT == 8, "the ring holds eight pieces");
    for (int i = 0; i < statues::STATUE_COUNT; ++i) {
        // The half step of 22.5 degrees puts the pieces in the gaps between the columns, which
        // stand at multiples of 45.
        V3 at = polar(i * 45.0f + 22.5f, 48, 0);
        char name[32];
        std::snprintf(name, sizeof name, statues::PLINTH_PATTERN, i + 1);
        s.meshes.push_back({name, make_box(V3(-8, 0, -8), V3(8, 5, 8), 8), at, "Granite"});
        std::snprintf(name, sizeof name, statues::STATUE_PATTERN, i + 1);
        float height = kinds[i] >= 3 ? 34.0f : (kinds[i] == 0 ? 24.0f : 29.0f);
        MeshData p = piece(kinds[i], height);
        // The angle matches the piece's place on the ring, so all pieces stand alike as seen from
        // the centre. It is negative because polar() runs from +x to +z, against a right-handed
        // turn about y.
        p.rotate(M3::rotation(V3(0, 1, 0), -(i * 45.0f + 22.5f) * PI_F / 180));
        // Raised by 5, the height of the plinth. Colour follows the parity of i, so the king (0)
        // and the queen (4) are both white.
        s.meshes.push_back({name, p, at + V3(0, 5, 0), i % 2 ? "Onyx" : "WhiteMarble"});
    }
    for (int i = 0; i < 8; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, statues::COLUMN_PATTERN, i + 1);
        s.meshes.push_back({name, column(58), polar(i * 45.0f, 150, 0), "WhiteMarble"});
    }
    // The two shapes of the morph; the effect takes them out of the scene and draws a blend.
    MeshData k1 = knot(2, 3, 16, 7, 3.2f), k2 = knot(3, 5, 15, 8, 2.6f);
    // A blend pairs vertices by index, so unequal counts cannot be morphed. The tool stops here
    // before the scene is written, though the pictures have already been handed to out.
    if (k1.v.size() != k2.v.size()) {
        std::fprintf(stderr, "mkcontent: the knots differ in vertex count\n");
        std::exit(1);
    }
    // Both knots share one position, so the blend changes shape without drifting. They reach at
    // most 16 + 7 + 3.2 = 26.2 from the axis, well inside the ring of pieces at 48.
    s.meshes.push_back({statues::KNOTS[0], k1, V3(0, 40, 0), "KnotGlass"});
    s.meshes.push_back({statues::KNOTS[1], k2, V3(0, 40, 0), "KnotGlass"});
    s.meshes.push_back({statues::STARS[0], star_shell(700, 520, 15, 1.6f, 4.5f, 231), V3(0, 0, 0),
                        star_materials[0]});
    s.meshes.push_back({statues::STARS[1], star_shell(160, 470, 40, 4.0f, 9.0f, 232), V3(0, 0, 0),
                        star_materials[1]});

    s.lights.push_back({"moon", V3(-180, 260, -140), V3(0.7f, 0.75f, 1.0f), false, 10000, 1.0f});
    // The two braziers mirror each other through the centre, about 92 from it, between the pieces
    // and the columns.
    s.lights.push_back({"brazier1", V3(70, 22, -60), V3(1.0f, 0.6f, 0.3f), true, 260, 1.0f});
    s.lights.push_back({"brazier2", V3(-70, 22, 60), V3(1.0f, 0.6f, 0.3f), true, 260, 1.0f});

    // The flight: in from far and high, low between the pieces, round the centre, and up to an
    // overview; the camera keeps looking at the middle of the plaza.
    TdsCurveDef path{statues::CAMERA_PATH, {}};
    // Each row is degrees, radius and height for polar(): {338, 40, 13} becomes roughly (37, 13,
    // -15). The step from 338 to 20 is no jump back, since only sine and cosine are used; the
    // flight goes on by 42 degrees.
    const float pts[][3] = {{200, 230, 70}, {228, 175, 52}, {262, 125, 36}, {298, 78, 22},
                            {338, 40, 13},  {20, 24, 10},   {70, 26, 15},   {110, 62, 24},
                            {168, 128, 70}, {205, 150, 78}, {240, 132, 80}, {290, 92, 112},
                            {332, 62, 140}};
    for (const auto &p : pts)
        path.points.push_back(polar(p[0], p[1], p[2]));
    s.curves.push_back(path);
    // The camera starts on the first path point, so its resting place agrees with the start of the
    // flight. Needs the path filled in.
    s.cameras.push_back(
        {"Camera01", path.points.front(), V3(0, 14, 0), 0, lens_for_vertical_fov(52)});
    // The scene is serialised in one go, so anything added to it has to come before this line.
    out.bytes(statues::SCENE.path(), tds_bytes(s));
}
