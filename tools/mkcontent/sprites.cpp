// Star sprites and billboard shells.
#include "sprites.h"

#include <algorithm>
#include <cmath>

#include "rng.h"

// Builds star pictures and a shell of textured quads. star_sprite sums a tight core, a wide halo
// and two crossed rays into opaque colour, fading to black at the rim. star_shell draws random
// directions until count quads lie at the given radius, each with its own four vertices and two
// triangles facing the centre.
Image star_sprite(int size, V3 core, V3 halo, float rays)
{
    return shade(size, size, [&](const Texel &t) {
        float dx = t.u * 2 - 1, dy = t.v * 2 - 1;
        float r = std::sqrt(dx * dx + dy * dy);
        float edge = 1 - smoothstep(0.7f, 1.0f, r);
        float c = std::exp(-r * r * 30), h = std::exp(-r * r * 5);
        float ray = (std::pow(std::max(0.0f, 1 - std::fabs(dx) * 14), 3.0f) +
                     std::pow(std::max(0.0f, 1 - std::fabs(dy) * 14), 3.0f)) *
                    (1 - smoothstep(0.1f, 1.0f, r));
        return (core * c + halo * (h * 0.6f) + core * (ray * rays)) * edge;
    });
}

MeshData star_shell(int count, float radius, float min_y, float size_lo, float size_hi,
                    uint32_t seed)
{
    MeshData m;
    Rng rng(seed);
    int made = 0;
    while (made < count) {
        V3 d(rng.range(-1, 1), rng.range(-1, 1), rng.range(-1, 1));
        float l = length(d);
        // Rejecting points outside the ball keeps directions even, where a plain cube would favour
        // its corners; very short vectors are dropped before the division.
        if (l > 1 || l < 0.1f)
            continue;
        d = d / l;
        if (d.y * radius < min_y)
            continue;
        float s = rng.range(size_lo, size_hi);
        s = size_lo + (s - size_lo) * rng.unit();  // more small stars than large ones
        V3 c = d * radius;
        // Near the poles +y is almost parallel to d and the cross product would vanish, so +x
        // takes over.
        V3 t1 = normalize(cross(std::fabs(d.y) < 0.95f ? V3(0, 1, 0) : V3(1, 0, 0), d));
        V3 t2 = cross(d, t1);
        int base = static_cast<int>(m.v.size());
        m.v.push_back({c - t1 * s + t2 * s, V2(0, 0)});
        m.v.push_back({c + t1 * s + t2 * s, V2(1, 0)});
        m.v.push_back({c + t1 * s - t2 * s, V2(1, 1)});
        m.v.push_back({c - t1 * s - t2 * s, V2(0, 1)});
        MFace f1{base, base + 1, base + 2}, f2{base, base + 2, base + 3};
        V3 n = cross(m.v[base + 1].p - m.v[base].p, m.v[base + 2].p - m.v[base].p);
        if (dot(n, d) > 0) {
            std::swap(f1.b, f1.c);
            std::swap(f2.b, f2.c);
        }  // face the centre
        m.f.push_back(f1);
        m.f.push_back(f2);
        ++made;
    }
    return m;
}
