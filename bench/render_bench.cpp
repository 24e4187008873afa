// Benchmarks of the per-frame geometry work: smooth normals of a moving mesh and the draw of a
// static mesh from its buffer objects (needs a display; run under xvfb-run).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "benchcontext.h"
#include "math/orvmath.h"
#include "orvalis/config.h"
#include "orvalis/draw.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/mesh.h"
#include "orvalis/renderstate.h"

namespace {

// A plane of (subdivisions + 1)^2 cells with a bumpy surface, so that no two normals agree.
Mesh bumpy_plane(int subdivisions)
{
    Mesh mesh;
    create_plane(mesh, Plane(), Vector2(2, 2), subdivisions);
    Vertex *v = mesh.get_mod_vertex_array().get_mod_data();
    for (unsigned i = 0; i < mesh.get_vertex_array().get_count(); ++i)
        v[i].pos.z = 0.05f * std::sin(7.0f * v[i].pos.x) * std::cos(5.0f * v[i].pos.y);
    return mesh;
}

void normals(benchmark::State &state, int subdivisions)
{
    Mesh mesh = bumpy_plane(subdivisions);
    const unsigned triangles = mesh.get_triangle_array().get_count();
    for (auto _ : state) {
        mesh.calculate_normals();
        benchmark::DoNotOptimize(mesh.get_vertex_array().get_data()[0].normal);
    }
    state.SetItemsProcessed(state.iterations() * triangles);
    state.counters["triangles"] = triangles;
    state.counters["vertices"] = mesh.get_vertex_array().get_count();
}

// The picture effect's plane: 52 x 52 vertices, 5202 triangles, recalculated every frame.
void BM_CalculateNormalsPlane52(benchmark::State &state)
{
    normals(state, 50);
}
BENCHMARK(BM_CalculateNormalsPlane52);

// About 20 000 triangles (101 x 101 vertices, 20 000 triangles).
void BM_CalculateNormals20000(benchmark::State &state)
{
    normals(state, 99);
}
BENCHMARK(BM_CalculateNormals20000);

const std::string &context()
{
    return bench_context();
}

// One lit draw of a 20 000-triangle mesh filling most of the 640 x 480 window, finished before
// the next, so the time includes the software rasteriser's work.
void draw_mesh(benchmark::State &state, bool dynamic)
{
    if (!context().empty()) {
        state.SkipWithError(context().c_str());
        return;
    }
    Mesh mesh = bumpy_plane(99);
    mesh.calculate_normals();
    mesh.get_mod_vertex_array().set_dynamic(dynamic);
    mesh.get_mod_triangle_array().set_dynamic(dynamic);
    const unsigned triangles = mesh.get_triangle_array().get_count();

    set_default_states();
    Matrix4x4 view;
    view.set_translation(Vector3(0, 0, 2.5f));
    set_matrix(XFORM_WORLD, Matrix4x4());
    set_matrix(XFORM_VIEW, view);
    set_viewport(0, 0, 640, 480);
    set_lighting(false);
    clear(Color(0.0f));
    clear_zbuffer(1.0f);
    draw(mesh.get_vertex_array(), mesh.get_index_array());  // uploads the buffer objects
    glFinish();

    for (auto _ : state) {
        draw(mesh.get_vertex_array(), mesh.get_index_array());
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * triangles);
    state.counters["triangles_per_second"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DrawStaticMesh20000(benchmark::State &state)
{
    draw_mesh(state, false);
}
BENCHMARK(BM_DrawStaticMesh20000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same mesh from client memory, for comparison.
void BM_DrawDynamicMesh20000(benchmark::State &state)
{
    draw_mesh(state, true);
}
BENCHMARK(BM_DrawDynamicMesh20000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
