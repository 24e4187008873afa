// Mesh generators: parameter grids, spheres, tori, tubes, lathes and boxes.
#include "meshgen.h"

#include <algorithm>
#include <cmath>

// Builds indexed triangle meshes, mostly by sampling a position function over a parameter grid.
// grid_surface makes the vertices, texture coordinates and faces and settles which way they face;
// sphere, torus, tubes, lathe and ground differ in the position and inner-point functions they
// hand to it, while the box is assembled side by side. The tubes first compute a frame per ring
// and look it up by index. The mesh edits work in place on shared vertex and face arrays, so
// anything that adds or removes vertices must renumber faces: append takes its index offset before
// inserting.
void MeshData::append(const MeshData &o)
{
    int base = static_cast<int>(v.size());
    v.insert(v.end(), o.v.begin(), o.v.end());
    for (const MFace &t : o.f)
        f.push_back({t.a + base, t.b + base, t.c + base});
}

MeshData &MeshData::translate(V3 d)
{
    for (MVertex &x : v)
        x.p += d;
    return *this;
}
// Face order is left alone, so an odd number of negative factors mirrors the mesh and leaves its
// faces turned the other way until flip() is called.
MeshData &MeshData::scale(V3 s)
{
    for (MVertex &x : v)
        x.p = x.p * s;
    return *this;
}
MeshData &MeshData::rotate(const M3 &m)
{
    for (MVertex &x : v)
        x.p = m * x.p;
    return *this;
}
// Swapping two corners negates cross(b - a, c - a), which is what decides the front side.
MeshData &MeshData::flip()
{
    for (MFace &t : f)
        std::swap(t.b, t.c);
    return *this;
}

MeshData &MeshData::drop_unused()
{
    // The table serves twice: -1 means unused and 0 means used, then each used entry becomes its
    // new index. With four vertices and only 1 unused it ends as 0, -1, 1, 2, keeping the order.
    std::vector<int> remap(v.size(), -1);
    for (const MFace &t : f)
        remap[t.a] = remap[t.b] = remap[t.c] = 0;
    std::vector<MVertex> kept;
    for (size_t i = 0; i < v.size(); ++i)
        if (remap[i] == 0) {
            remap[i] = static_cast<int>(kept.size());
            kept.push_back(v[i]);
        }
    v.swap(kept);
    for (MFace &t : f)
        t = {remap[t.a], remap[t.b], remap[t.c]};
    return *this;
}

void MeshData::bounds(V3 &lo, V3 &hi) const
{
    // An empty mesh gives V3() for both corners.
    lo = hi = v.empty() ? V3() : v[0].p;
    for (const MVertex &x : v) {
        lo = {std::min(lo.x, x.p.x), std::min(lo.y, x.p.y), std::min(lo.z, x.p.z)};
        hi = {std::max(hi.x, x.p.x), std::max(hi.y, x.p.y), std::max(hi.z, x.p.z)};
    }
}

float MeshData::max_radius() const
{
    float r = 0;
    for (const MVertex &x : v)
        r = std::max(r, length(x.p));
    return r;
}

MeshData grid_surface(int nu, int nv, const std::function<V3(float, float)> &pos,
                      const std::function<V3(float, float)> &core, float tile_u, float tile_v,
                      bool outward)
{
    // The grid has (nu + 1) x (nv + 1) vertices, row by row: with nu = 4, id(1, 2) is 2 * 5 + 1 =
    // 11. A closed surface thus has two vertices at each seam point, which lets the texture end at
    // tile_u on one and start at 0 on the other.
    MeshData m;
    std::vector<V3> cores;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            float u = static_cast<float>(i) / nu, w = static_cast<float>(j) / nv;
            m.v.push_back({pos(u, w), V2(u * tile_u, w * tile_v)});
            cores.push_back(core(u, w));
        }
    auto id = [&](int i, int j) { return j * (nu + 1) + i; };
    // Sum over the kept faces of how far each normal points away from its inner point. One sign
    // decides for the whole surface, so neighbouring faces keep a consistent winding.
    float facing = 0;
    auto add = [&](int a, int b, int c) {
        V3 n = cross(m.v[b].p - m.v[a].p, m.v[c].p - m.v[a].p);
        // A collapsed triangle has no normal to vote with. Its vertices stay in the mesh, possibly
        // unused, until a caller runs drop_unused.
        if (length(n) < 1e-9f)
            return;
        V3 centre = (m.v[a].p + m.v[b].p + m.v[c].p) / 3;
        V3 inside = (cores[a] + cores[b] + cores[c]) / 3;
        facing += dot(normalize(n), centre - inside);
        m.f.push_back({a, b, c});
    };
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            add(id(i, j), id(i + 1, j), id(i + 1, j + 1));
            add(id(i, j), id(i + 1, j + 1), id(i, j + 1));
        }
    // Flips when the sum points inward but outward is wanted, or the reverse.
    if ((facing < 0) == outward)
        m.flip();
    return m;
}

MeshData make_sphere(float radius, int segments, int rings)
{
    auto pos = [radius](float u, float v) {
        float th = v * PI_F, ph = u * TWO_PI_F;
        // Exact values at the poles and the seam keep every coordinate within the radius.
        float st = (v <= 0 || v >= 1) ? 0.0f : std::sin(th),
              ct = v <= 0 ? 1.0f : (v >= 1 ? -1.0f : std::cos(th));
        float cp = (u <= 0 || u >= 1) ? 1.0f : std::cos(ph),
              sp = (u <= 0 || u >= 1) ? 0.0f : std::sin(ph);
        return V3(radius * st * cp, radius * ct, radius * st * sp);
    };
    MeshData m = grid_surface(
        segments, rings, pos, [](float, float) { return V3(); }, 1, 1);
    // Each pole row collapses to one point, losing one triangle per cell and leaving one vertex
    // unused. With 8 segments and 4 rings, 45 vertices become 43 and 64 triangles become 48.
    return m.drop_unused();
}

MeshData make_torus(float major, float minor, int nu, int nv, float tile_u, float tile_v,
                    bool inward, float v_phase)
{
    auto pos = [=](float u, float v) {
        float a = u * TWO_PI_F, b = v * TWO_PI_F + v_phase;
        float r = major + minor * std::cos(b);
        return V3(r * std::cos(a), minor * std::sin(b), r * std::sin(a));
    };
    auto core = [=](float u, float) {
        float a = u * TWO_PI_F;
        return V3(major * std::cos(a), 0, major * std::sin(a));
    };
    MeshData m = grid_surface(nu, nv, pos, core, tile_u, tile_v, !inward);
    // Seam vertices: copy the first row and column exactly so the surface closes without cracks.
    for (int j = 0; j <= nv; ++j)
        m.v[j * (nu + 1) + nu].p = m.v[j * (nu + 1)].p;
    // Runs after the column copy and includes i = nu, so all four grid corners end at the position
    // of vertex 0.
    for (int i = 0; i <= nu; ++i)
        m.v[nv * (nu + 1) + i].p = m.v[i].p;
    return m;
}

namespace {

// Frames along a sampled path by parallel transport.
struct Frame {
    // Point, unit tangent, and the two directions n and b = cross(t, n) that span the ring's
    // plane.
    V3 p, t, n, b;
};

std::vector<Frame> transport_frames(const std::function<V3(float)> &path, int samples, bool closed)
{
    std::vector<Frame> fr(samples + 1);
    for (int i = 0; i <= samples; ++i)
        fr[i].p = path(static_cast<float>(i) / samples);
    for (int i = 0; i <= samples; ++i) {
        V3 a, b;
        // Tangents run from the previous to the next sample. A closed path wraps around, giving
        // the last frame the same tangent as the first; it needs at least 3 samples, as with 2
        // both neighbours are the same point. An open path uses one-sided differences at its ends.
        if (closed) {
            a = fr[(i + samples - 1) % samples].p;
            b = fr[(i + 1) % samples].p;
        } else {
            a = fr[std::max(0, i - 1)].p;
            b = fr[std::min(samples, i + 1)].p;
        }
        fr[i].t = normalize(b - a);
    }
    // The helper axis must not be nearly parallel to the tangent, or the cross product would
    // almost vanish.
    V3 up = std::fabs(fr[0].t.y) < 0.9f ? V3(0, 1, 0) : V3(1, 0, 0);
    fr[0].n = normalize(cross(up, fr[0].t));
    fr[0].b = cross(fr[0].t, fr[0].n);
    for (int i = 1; i <= samples; ++i) {
        // Removes the part of the previous normal that lies along the new tangent, so the ring
        // turns with the path without spinning around it.
        V3 n = fr[i - 1].n - fr[i].t * dot(fr[i - 1].n, fr[i].t);
        fr[i].n = normalize(n);
        fr[i].b = cross(fr[i].t, fr[i].n);
    }
    if (closed) {
        // Spread the twist left at the end of the loop evenly along it.
        float mismatch = std::atan2(dot(fr[samples].n, fr[0].b), dot(fr[samples].n, fr[0].n));
        for (int i = 0; i <= samples; ++i) {
            float a = -mismatch * i / samples;
            V3 n = fr[i].n * std::cos(a) + fr[i].b * std::sin(a);
            fr[i].b = cross(fr[i].t, n);
            fr[i].n = n;
        }
    }
    return fr;
}

}  // namespace

MeshData make_loop_tube(const std::function<V3(float)> &path,
                        const std::function<float(float)> &radius, int samples, int sides,
                        float tile_u, float tile_v)
{
    std::vector<Frame> fr = transport_frames(path, samples, true);
    auto ring = [&](float u) {
        // Rounds because i / samples * samples may land just under i, where truncation would pick
        // the previous ring.
        return std::min(samples, static_cast<int>(std::lround(u * samples)));
    };
    auto pos = [&](float u, float v) {
        int i = ring(u) % samples;  // the last ring repeats the first exactly
        // Angle 0 is reused at v = 1 so that the seam points coincide exactly.
        float b = (v >= 1 ? 0.0f : v) * TWO_PI_F;
        const Frame &f = fr[i];
        return f.p +
               (f.n * std::cos(b) + f.b * std::sin(b)) * radius(static_cast<float>(i) / samples);
    };
    auto core = [&](float u, float) { return fr[ring(u) % samples].p; };
    return grid_surface(samples, sides, pos, core, tile_u, tile_v);
}

MeshData make_open_tube(const std::function<V3(float)> &path,
                        const std::function<float(float)> &radius, int samples, int sides,
                        float tile_u, float tile_v)
{
    std::vector<Frame> fr = transport_frames(path, samples, false);
    auto ring = [&](float u) {
        return std::min(samples, static_cast<int>(std::lround(u * samples)));
    };
    auto pos = [&](float u, float v) {
        // No wrap here, unlike the loop tube: the last ring has its own frame and radius.
        int i = ring(u);
        float b = (v >= 1 ? 0.0f : v) * TWO_PI_F;
        const Frame &f = fr[i];
        return f.p +
               (f.n * std::cos(b) + f.b * std::sin(b)) * radius(static_cast<float>(i) / samples);
    };
    // Lies slightly behind the ring's centre, so it differs from the surface point even where the
    // radius is 0.
    auto core = [&](float u, float) { return fr[ring(u)].p - fr[ring(u)].t * 0.01f; };
    return grid_surface(samples, sides, pos, core, tile_u, tile_v);
}

MeshData make_lathe(const std::vector<V2> &profile, int segments, float tile_u, float tile_v)
{
    // Running length of the profile: (0, 0), (3, 4), (3, 10) gives 0, 5, 11, so the middle row
    // gets texture v 5/11 * tile_v. The total must not be zero, as it is the divisor below.
    std::vector<float> along(profile.size(), 0);
    for (size_t i = 1; i < profile.size(); ++i)
        along[i] = along[i - 1] +
                   std::hypot(profile[i].x - profile[i - 1].x, profile[i].y - profile[i - 1].y);
    int rows = static_cast<int>(profile.size()) - 1;
    auto at = [&](float v) { return std::min(rows, static_cast<int>(std::lround(v * rows))); };
    auto pos = [&](float u, float v) {
        V2 p = profile[at(v)];
        float a = (u >= 1 ? 0.0f : u) * TWO_PI_F;
        return V3(p.x * std::cos(a), p.y, p.x * std::sin(a));
    };
    // The point on the axis at the same height. Flat discs add nothing to the facing sum, their
    // normals being vertical, and simply follow the sides.
    auto core = [&](float, float v) { return V3(0, profile[at(v)].y, 0); };
    MeshData m = grid_surface(segments, rows, pos, core, tile_u, 1);
    // Texture v follows the distance along the profile rather than the row number.
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= segments; ++i)
            m.v[j * (segments + 1) + i].uv.y = along[j] / along.back() * tile_v;
    // Must come last, since the loop above addresses vertices by their full grid numbering.
    return m.drop_unused();
}

MeshData make_box(V3 lo, V3 hi, float texel)
{
    MeshData m;
    V3 c = (lo + hi) * 0.5f;
    // Each side: a corner and two edge vectors; faces are turned outward afterwards.
    struct Side {
        V3 o, du, dv;
    };
    V3 d = hi - lo;
    Side sides[6] = {
        {V3(lo.x, hi.y, lo.z), V3(d.x, 0, 0), V3(0, 0, d.z)},  // top
        {V3(lo.x, lo.y, hi.z), V3(d.x, 0, 0), V3(0, 0, -d.z)},  // bottom
        {V3(lo.x, hi.y, lo.z), V3(d.x, 0, 0), V3(0, -d.y, 0)},  // front (-z)
        {V3(hi.x, hi.y, hi.z), V3(-d.x, 0, 0), V3(0, -d.y, 0)},  // back (+z)
        {V3(lo.x, hi.y, hi.z), V3(0, 0, -d.z), V3(0, -d.y, 0)},  // left
        {V3(hi.x, hi.y, lo.z), V3(0, 0, d.z), V3(0, -d.y, 0)},  // right
    };
    // Sides share no vertices, giving 24 in all, so each has its own texture coordinates. A side 3
    // long with texel 2 runs from 0 to 1.5.
    for (const Side &s : sides) {
        int base = static_cast<int>(m.v.size());
        float su = length(s.du) / texel, sv = length(s.dv) / texel;
        m.v.push_back({s.o, V2(0, 0)});
        m.v.push_back({s.o + s.du, V2(su, 0)});
        m.v.push_back({s.o + s.du + s.dv, V2(su, sv)});
        m.v.push_back({s.o + s.dv, V2(0, sv)});
        MFace f1{base, base + 1, base + 2}, f2{base, base + 2, base + 3};
        V3 n = cross(m.v[base + 1].p - m.v[base].p, m.v[base + 2].p - m.v[base].p);
        V3 centre = s.o + (s.du + s.dv) * 0.5f;
        // Both triangles lie in one plane, so one test against the box centre settles both.
        if (dot(n, centre - c) < 0) {
            std::swap(f1.b, f1.c);
            std::swap(f2.b, f2.c);
        }
        m.f.push_back(f1);
        m.f.push_back(f2);
    }
    return m;
}

MeshData make_ground(float size, int cells, float tile)
{
    // z falls as v grows: for size 100, (u, v) = (0, 0) is at x = -50, z = 50. The inner points
    // lie 1 below, which turns the faces up.
    auto pos = [size](float u, float v) { return V3((u - 0.5f) * size, 0, (0.5f - v) * size); };
    return grid_surface(
        cells, cells, pos,
        [size](float u, float v) { return V3((u - 0.5f) * size, -1, (0.5f - v) * size); }, tile,
        tile);
}
