// Benchmarks of the per-frame vertex work of three parts, without GL: the furry ball's
// displacement over a sphere of its size, the start part's floor wave and the picture's ripple
// over planes of theirs, each followed by the normals pass where the part runs one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/geometry.h"
#include "orvalis/mesh.h"
#include "part_hairy.h"
#include "part_pic.h"
#include "part_start.h"

namespace {

// Points of a unit sphere in `rings` x `segments` quads, seams doubled, as the show's sphere is
// laid out (48 x 32 for the furry ball's).
std::vector<Vector3> sphere_points(int segments, int rings)
{
    std::vector<Vector3> out;
    for (int r = 0; r <= rings; ++r) {
        const float phi = PI * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            const float theta = TWO_PI * float(s) / float(segments);
            out.emplace_back(std::sin(phi) * std::cos(theta), std::cos(phi),
                             std::sin(phi) * std::sin(theta));
        }
    }
    return out;
}

// A plane as the part makes it, and its rest positions.
struct Plane_ {
    Mesh mesh;
    std::vector<Vector3> rest;
    Plane_(Vector2 size, int subdivisions)
    {
        create_plane(mesh, Plane(Vector3(0, 0, 0), Vector3(0, 0, -1)), size, subdivisions);
        const VertexArray &va = mesh.get_vertex_array();
        for (unsigned i = 0; i < va.get_count(); ++i)
            rest.push_back(va.get_data()[i].pos);
    }
};

void BM_HairyDisplace(benchmark::State &state)
{
    const std::vector<Vector3> rest = sphere_points(48, 32);
    std::vector<Vector3> out(rest.size());
    unsigned long T = 3000;  // the fast pulsing
    for (auto _ : state) {
        const float amplitude = part_hairy::displace_amplitude(T),
                    speed = part_hairy::displace_speed(T);
        for (std::size_t i = 0; i < rest.size(); ++i)
            out[i] = part_hairy::displaced(rest[i], amplitude, speed, T);
        T += 16;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(rest.size()));
}
BENCHMARK(BM_HairyDisplace);

void BM_StartFloorWave(benchmark::State &state)
{
    Plane_ floor(Vector2(80.0f, 80.0f), 20);
    Vertex *v = floor.mesh.get_mod_vertex_array().get_mod_data();
    unsigned long T = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < floor.rest.size(); ++i)
            v[i].pos = part_start::floor_wave(floor.rest[i], T);
        floor.mesh.calculate_normals();
        T += 16;
        benchmark::DoNotOptimize(v[0].pos);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(floor.rest.size()));
}
BENCHMARK(BM_StartFloorWave);

void BM_PicRipple(benchmark::State &state)
{
    Plane_ plane(Vector2(32.0f, 24.0f), 50);
    Vertex *v = plane.mesh.get_mod_vertex_array().get_mod_data();
    unsigned long T = 10000;  // the ripple's start
    for (auto _ : state) {
        for (std::size_t i = 0; i < plane.rest.size(); ++i)
            v[i].pos =
                plane.rest[i] + Vector3(0.0f, 0.0f, part_pic::ripple_height(plane.rest[i], T));
        plane.mesh.calculate_normals();
        T += 16;
        benchmark::DoNotOptimize(v[0].pos);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(plane.rest.size()));
}
BENCHMARK(BM_PicRipple);

}  // namespace
