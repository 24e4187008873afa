// Costs of the math the per-frame paths lean on: the GL matrix hand-over, node
// transform products, vertex transforms and key interpolation.
#include <benchmark/benchmark.h>

#include <vector>

#include "math/orvmath.h"

namespace {

// Translation, a turn by a about the y axis and a uniform scale of 2 are combined, so the
// benchmarks below work on a full affine matrix instead of an identity.
Matrix4x4 node_matrix(float a)
{
    Matrix4x4 m;
    m.translate(Vector3(1, 2, 3));
    m *= Matrix4x4(Quaternion(Vector3(0, 1, 0), a).get_rotation_matrix());
    m.scale(Vector4(2, 2, 2, 1));
    return m;
}

// What one draw does with its two matrices on either loader: storage order for the
// transpose-loading entry point, a transposed copy for glLoadMatrixf.
void BM_GLHandOver(benchmark::State &state)
{
    Matrix4x4 view = node_matrix(0.3f), world = node_matrix(1.2f);
    for (auto _ : state) {
        // The product is formed inside the loop and both hand-over forms follow it, so the
        // reported time is the sum of all three steps.
        Matrix4x4 modelview = view * world;
        GLMatrix direct = modelview.opengl_matrix();
        GLMatrix transposed = modelview.transposed().opengl_matrix();
        benchmark::DoNotOptimize(direct);
        benchmark::DoNotOptimize(transposed);
    }
}
BENCHMARK(BM_GLHandOver);

void BM_NodeMatrix(benchmark::State &state)
{
    float a = 0;
    for (auto _ : state) {
        Matrix4x4 m = node_matrix(a);
        benchmark::DoNotOptimize(m);
        // The angle changes on each pass, so the rotation has to be worked out again every time.
        a += 0.001f;
    }
}
BENCHMARK(BM_NodeMatrix);

void BM_TransformPoints(benchmark::State &state)
{
    std::vector<Vector3> points(state.range(0), Vector3(1, 2, 3));
    Matrix4x4 m = node_matrix(0.7f);
    for (auto _ : state) {
        for (Vector3 &p : points)
            p.transform(m);
        benchmark::ClobberMemory();
    }
    // Items are points: 1000 iterations with the argument 2704 count as 2,704,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformPoints)->Arg(2704);

void BM_RotateByQuaternion(benchmark::State &state)
{
    std::vector<Vector3> points(state.range(0), Vector3(1, 2, 3));
    // The points are turned in place, pass after pass; a rotation keeps their lengths up to
    // rounding, so the values stay in range.
    Quaternion q(Vector3(0, 0, 1), 0.01f);
    for (auto _ : state) {
        for (Vector3 &p : points)
            p.transform(q);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RotateByQuaternion)->Arg(2704);

void BM_Slerp(benchmark::State &state)
{
    Quaternion a(Vector3(0, 1, 0), 0.2f), b(Vector3(1, 0, 0), 2.0f);
    float t = 0;
    for (auto _ : state) {
        Quaternion r = slerp(a, b, t);
        benchmark::DoNotOptimize(r);
        // Sweeps the whole blend instead of timing one t. The test comes before the step, so t can
        // pass 1 by less than 0.001 before it returns to 0.
        t = t < 1 ? t + 0.001f : 0;
    }
}
BENCHMARK(BM_Slerp);

void BM_Inverse(benchmark::State &state)
{
    Matrix4x4 m = node_matrix(0.9f);
    for (auto _ : state) {
        Matrix4x4 inv = m.inverse();
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(BM_Inverse);

}  // namespace
