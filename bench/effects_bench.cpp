// Benchmarks of per-frame effect work: the statues morph and the second tunnel's twist over
// their vertices, and the overlay path (the blur, its layers drawn on the screen, a frame's
// worth of sparks) drawn and finished in a 640 x 480 window (needs a display; run under
// xvfb-run).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchcontext.h"
#include "dsys/blurpass.h"
#include "dsys/rendertarget.h"
#include "math/orvmath.h"
#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/mesh.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "part_statues.h"
#include "part_tunnel2.h"

namespace {

// A bumpy plane of (subdivisions + 1)^2 cells, centred, within the twist's outer ring.
std::vector<Vertex> shape(int subdivisions, float bump)
{
    Mesh mesh;
    create_plane(mesh, Plane(), Vector2(10, 10), subdivisions);
    std::vector<Vertex> v(mesh.get_vertex_array().get_data(),
                          mesh.get_vertex_array().get_data() + mesh.get_vertex_array().get_count());
    for (Vertex &x : v)
        x.pos.z = bump * std::sin(x.pos.x) * std::cos(x.pos.y);
    return v;
}

void BM_StatuesMorph(benchmark::State &state)
{
    const std::vector<Vertex> a = shape(int(state.range(0)), 0.5f),
                              b = shape(int(state.range(0)), -0.5f);
    std::vector<Vertex> out = a;
    std::uint32_t t = 0;
    for (auto _ : state) {
        part_statues::morph_vertices(a.data(), b.data(), out.data(), unsigned(out.size()), t, 2000,
                                     0.6f);
        t += 16;
        benchmark::DoNotOptimize(out[0].pos);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(out.size()));
}
BENCHMARK(BM_StatuesMorph)->Arg(50)->Arg(150);

void BM_Tunnel2Twist(benchmark::State &state)
{
    const std::vector<Vertex> rest = shape(int(state.range(0)), 0.5f);
    std::vector<Vertex> out = rest;
    part_tunnel2::TwistState twist;
    std::uint32_t t = 0;
    for (auto _ : state) {
        t += 40;  // past the minimum interval: every frame updates
        part_tunnel2::twist_zones(twist, t);
        part_tunnel2::twist_vertices(twist, rest.data(), out.data(), unsigned(out.size()));
        benchmark::DoNotOptimize(out[0].pos);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(out.size()));
}
BENCHMARK(BM_Tunnel2Twist)->Arg(50)->Arg(150);

// The context with the render targets the blur reads.
const std::string &context()
{
    static const bool targets_made = [] {
        if (!bench_context().empty())
            return false;
        dsys::create_render_targets();
        return true;
    }();
    (void)targets_made;
    return bench_context();
}

// The blur of a render target as the parts draw it: amount 0.2 gives 24 layers, 2 gives 60;
// drawn at the target's size and laid over the screen once; finished. The second argument: 0
// the layered overlays, 1 the one shader pass (where the driver has GLSL); the third: 1 added
// onto the picture (the finale's sweep), 0 in place of it (the lava ball's).
void BM_RadialBlur(benchmark::State &state)
{
    if (!context().empty()) {
        state.SkipWithError(context().c_str());
        return;
    }
    const float amount = float(state.range(0)) / 10.0f;
    dsys::choose_blur_path(state.range(1) == 0);
    const bool additive = state.range(2) != 0;
    for (auto _ : state) {
        clear(Color(0.0f));
        dsys::radial_blur(dsys::rt_tex[0], amount, Vector2(0.5f, 0.5f), additive);
        glFinish();
    }
    state.counters["layers"] = double(int((amount + 1.0f) * 20.0f));
    state.counters["shader"] = dsys::blur_path() == dsys::BlurPath::SHADER ? 1.0 : 0.0;
    dsys::choose_blur_path(false);
}
BENCHMARK(BM_RadialBlur)
    ->ArgsProduct({{2, 20}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same layers drawn on the screen's pixels, as the blur drew them before it went through a
// target (and as it still draws a slight blur): what the target saves.
void BM_RadialBlurOnScreen(benchmark::State &state)
{
    if (!context().empty()) {
        state.SkipWithError(context().c_str());
        return;
    }
    const float amount = float(state.range(0)) / 10.0f;
    for (auto _ : state) {
        clear(Color(0.0f));
        dsys::draw_blur_layers(dsys::rt_tex[0], amount, Vector2(0.5f, 0.5f), false);
        glFinish();
    }
    state.counters["layers"] = double(int((amount + 1.0f) * 20.0f));
}
BENCHMARK(BM_RadialBlurOnScreen)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fifty small added sprites of one texture, as the finale draws its sparks each frame: one
// overlay each (argument 0), or all in one draw as the finale sends them (argument 1).
void BM_Sparks(benchmark::State &state)
{
    if (!context().empty()) {
        state.SkipWithError(context().c_str());
        return;
    }
    const Texture *sprite = dsys::rt_tex[1];
    const bool one_draw = state.range(0) != 0;
    Vector2 corner1[50], corner2[50];
    for (int i = 0; i < 50; ++i) {
        const float x = 0.1f + 0.016f * float(i), y = 0.5f + 0.3f * std::sin(float(i));
        corner1[i] = Vector2(x - 0.04f, y - 0.04f);
        corner2[i] = Vector2(x + 0.04f, y + 0.04f);
    }
    for (auto _ : state) {
        clear(Color(0.0f));
        set_alpha_blending(true);
        set_blend_func(GL_ONE, GL_ONE);
        if (one_draw) {
            dsys::OverlayBatch sparks(sprite, false);
            for (int i = 0; i < 50; ++i)
                sparks.add_sprite(corner1[i], corner2[i], Color(1));
        } else {
            for (int i = 0; i < 50; ++i)
                dsys::overlay(sprite, corner1[i], corner2[i], Color(1), false);
        }
        set_alpha_blending(false);
        glFinish();
    }
}
BENCHMARK(BM_Sparks)
    ->ArgName("one_draw")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
