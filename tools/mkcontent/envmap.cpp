// Sphere map painting by reflecting the eye ray off a mirrored ball.
#include "envmap.h"

#include <cmath>

Image sphere_map(int size, const std::function<V3(V3)> &environment)
{
    const int S = 3;  // supersamples per axis
    return shade(size, size, [&](const Texel &t) {
        const int x = t.x, y = t.y;
        V3 acc;
        for (int sy = 0; sy < S; ++sy)
            for (int sx = 0; sx < S; ++sx) {
                float nx = ((x + (sx + 0.5f) / S) / size) * 2 - 1;
                float ny = ((y + (sy + 0.5f) / S) / size) * 2 - 1;
                float r2 = nx * nx + ny * ny;
                // Beyond the rim 1 - r2 would turn negative and its root NaN, so the sample slides
                // back along its radius to r2 = 0.999: a corner near (1, 1) becomes about (0.707,
                // 0.707).
                if (r2 > 0.999f) {
                    float k = std::sqrt(0.999f / r2);
                    nx *= k;
                    ny *= k;
                    r2 = 0.999f;
                }
                float nz = std::sqrt(1 - r2);
                // The centre has nz = 1 and looks back at the viewer, (0, 0, 1); at the rim z
                // reaches 2 * 0.001 - 1 = -0.998, almost straight ahead.
                V3 dir(2 * nx * nz, 2 * ny * nz, 2 * nz * nz - 1);  // reflection of (0, 0, -1)
                acc += environment(normalize(dir));
            }
        return acc / static_cast<float>(S * S);
    });
}
