// Gradient and cell noise over an integer lattice hashed with rng.h.
#include "noise.h"

#include <cmath>

#include "rng.h"

namespace {

// Computes repeatable noise fields whose values depend on nothing but the arguments, as all
// randomness comes from hashing lattice coordinates with a seed. noise2 and noise3 blend gradients
// from the corners of a cell, and the fbm and ridged functions sum them over octaves. The cell
// functions instead scatter one point per cell and report the two nearest distances. The 2D
// functions tile by wrapping lattice indices before hashing: with period 8, index -1 becomes 7,
// while a period of 0 or less leaves the index alone.
int wrap(int i, int period)
{
    if (period <= 0)
        return i;
    int r = i % period;
    return r < 0 ? r + period : r;
}

float fade(float t)
{
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope and curvature at both ends, so cells join
    // without visible creases.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float grad2(int ix, int iy, float dx, float dy, uint32_t seed)
{
    // The hash picks the angle of a unit gradient; its dot product with the offset is 0 at the
    // lattice point itself.
    float a = hash_unit(hash3(ix, iy, 0, seed)) * TWO_PI_F;
    return std::cos(a) * dx + std::sin(a) * dy;
}

float grad3(int ix, int iy, int iz, V3 d, uint32_t seed)
{
    static const float g[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                   {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                   {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};
    const float *v = g[hash3(ix, iy, iz, seed) % 12];
    return v[0] * d.x + v[1] * d.y + v[2] * d.z;
}

}  // namespace

float noise2(float x, float y, int px, int py, uint32_t seed)
{
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    // Only the hashed indices wrap, while offsets stay unwrapped. With px = 4, x = 3.5 and x =
    // -0.5 both use corners 3 and 0 at offset 0.5.
    int xa = wrap(x0, px), xb = wrap(x0 + 1, px), ya = wrap(y0, py), yb = wrap(y0 + 1, py);
    float n00 = grad2(xa, ya, dx, dy, seed), n10 = grad2(xb, ya, dx - 1, dy, seed);
    float n01 = grad2(xa, yb, dx, dy - 1, seed), n11 = grad2(xb, yb, dx - 1, dy - 1, seed);
    float u = fade(dx), v = fade(dy);
    // At a cell's centre, four gradients pointing straight at it each give 0.707, which the factor
    // brings to about 1.
    return 1.41f * lerpf(lerpf(n00, n10, u), lerpf(n01, n11, u), v);
}

float noise3(V3 p, uint32_t seed)
{
    float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy), z0 = static_cast<int>(fz);
    V3 d(p.x - fx, p.y - fy, p.z - fz);
    float n[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i select the x, y and z side, so corner 5 is (1, 0, 1) and the blend
        // below pairs neighbours in x first.
        int ox = i & 1, oy = (i >> 1) & 1, oz = (i >> 2) & 1;
        n[i] = grad3(x0 + ox, y0 + oy, z0 + oz, V3(d.x - ox, d.y - oy, d.z - oz), seed);
    }
    float u = fade(d.x), v = fade(d.y), w = fade(d.z);
    float a = lerpf(lerpf(n[0], n[1], u), lerpf(n[2], n[3], u), v);
    float b = lerpf(lerpf(n[4], n[5], u), lerpf(n[6], n[7], u), v);
    return lerpf(a, b, w);
}

float fbm2(float x, float y, int octaves, int px, int py, uint32_t seed)
{
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise2(x, y, px, py, seed + o * 1013);
        norm += amp;
        amp *= 0.5f;
        x *= 2;
        y *= 2;
        // Periods double along with the coordinates, so each octave still repeats over the same
        // input distance; a period of 0 stays 0.
        px *= 2;
        py *= 2;
    }
    // Dividing by the summed weights (1.75 for three octaves) needs at least one octave. The final
    // factor can carry results past 1.
    return sum / norm * 1.6f;
}

float fbm3(V3 p, int octaves, uint32_t seed)
{
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise3(p, seed + o * 1013);
        norm += amp;
        amp *= 0.5f;
        // A factor that is not whole keeps the octaves' lattices from lining up; it is possible
        // because noise3 has no period to preserve.
        p = p * 2.03f;
    }
    return sum / norm * 1.6f;
}

float ridged2(float x, float y, int octaves, int px, int py, uint32_t seed)
{
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Peaks at 1 where the noise crosses zero, forming ridges; noise of 0.5 contributes only
        // 0.25 after squaring.
        float r = 1 - std::fabs(noise2(x, y, px, py, seed + o * 877));
        sum += amp * r * r;
        norm += amp;
        amp *= 0.5f;
        x *= 2;
        y *= 2;
        px *= 2;
        py *= 2;
    }
    return sum / norm;
}

namespace {

// A feature point at distance d in the cell hashed `id`: kept when it is among the two nearest.
void keep_nearest(CellDistance &r, float d, uint32_t id)
{
    if (d < r.f1) {
        // The old nearest moves to second place before it is overwritten; id goes with f1 only.
        r.f2 = r.f1;
        r.f1 = d;
        r.id = id;
    } else if (d < r.f2) {
        r.f2 = d;
    }
}

}  // namespace

CellDistance cells2(float x, float y, int px, int py, uint32_t seed)
{
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    CellDistance r{1e9f, 1e9f, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            // The hash takes the wrapped cell, but the distance uses the unwrapped one, so points
            // and ids repeat across the border while staying next to the sample.
            uint32_t h = hash3(wrap(gx, px), wrap(gy, py), 7, seed);
            float fx = gx + hash_unit(h), fy = gy + hash_unit(hash_u32(h));
            float d = std::sqrt((fx - x) * (fx - x) + (fy - y) * (fy - y));
            keep_nearest(r, d, h);
        }
    return r;
}

CellDistance cells3(V3 p, uint32_t seed)
{
    int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y)),
        cz = static_cast<int>(std::floor(p.z));
    CellDistance r{1e9f, 1e9f, 0};
    for (int k = -1; k <= 1; ++k)
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                uint32_t h = hash3(cx + i, cy + j, cz + k, seed);
                // Rehashing in a chain gives each axis its own offset from one cell hash.
                uint32_t h2 = hash_u32(h), h3 = hash_u32(h2);
                V3 f(cx + i + hash_unit(h), cy + j + hash_unit(h2), cz + k + hash_unit(h3));
                float d = length(f - p);
                keep_nearest(r, d, h);
            }
    return r;
}
