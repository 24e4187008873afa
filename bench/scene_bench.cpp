// Scene model speed: node evaluation with keys and controllers, and a full scene render.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include <GL/gl.h>

#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/mesh.h"
#include "orvalis/renderstate.h"
#include "orvalis/scene.h"
#include "orvalis/textures.h"

namespace {

// Key i sits at i * 250 ms: key 4 is at 1000 ms with position (4, 2, -4), a turn of 0.4 and a y
// scale of 1.04. No two keys agree, so there is a real blend between neighbours.
void add_keys(XFormNode &n, int count)
{
    for (int i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        n.add_key(Key(PRS(Vector3(f, f * 0.5f, -f), Quaternion(Vector3(0, 1, 0), f * 0.1f),
                          Vector3(1, 1 + f * 0.01f, 1)),
                      static_cast<uint32_t>(i) * 250));
    }
}

MotionController sine(int type, int axes, float phase)
{
    MotionController c(type, TIME_FREE);
    c.set_control_axis(axes);
    c.set_sin_func(1.0f, 30.0f, phase);
    return c;
}

// Controllers are given this spline by address, so it is static and outlives the nodes that use
// it. Only the first call adds the points; without the count test each call would lengthen the
// path.
CatmullRomSpline &shared_path()
{
    static CatmullRomSpline path;
    if (path.get_point_count() == 0) {
        const Vector3 pts[] = {{0, 0, 0}, {50, 10, 20}, {80, -5, 60}, {40, 0, 120}, {0, 20, 150}};
        for (const Vector3 &p : pts)
            path.add_control_point(p);
        path.set_arc_parametrization(true);
    }
    return path;
}

// Asks for the transform across the keyed span (a key every 250 ms), 37 ms further each call.
void time_get_prs(benchmark::State &state, const XFormNode &n)
{
    // The argument must be the key count given to add_keys, and above zero because the span is a
    // divisor. Eight keys give 2000 ms, while the last key is at 1750, so some calls ask for a
    // time after it. 37 shares no factor with 2000 or 32000, so t visits every millisecond of the
    // span before it repeats.
    const uint32_t span = static_cast<uint32_t>(state.range(0)) * 250;
    uint32_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(n.get_prs(t));
        t = (t + 37) % span;
    }
}

void BM_GetPrsKeys(benchmark::State &state)
{
    XFormNode n;
    add_keys(n, static_cast<int>(state.range(0)));
    time_get_prs(state, n);
}
BENCHMARK(BM_GetPrsKeys)->Arg(8)->Arg(128);

// What an orbiting, path-following node costs per frame: keys, a circling pair, a spin and a path.
void BM_GetPrsKeysAndControllers(benchmark::State &state)
{
    XFormNode n;
    add_keys(n, static_cast<int>(state.range(0)));
    // Sine on x and cosine on z with the same phase make the circle.
    n.add_controller(sine(CTRL_SIN, CTRL_X, 0.0f), CTRL_TRANSLATION);
    n.add_controller(sine(CTRL_COS, CTRL_Z, 0.0f), CTRL_TRANSLATION);
    // 32000 equals the span of the 128-key run; the 8-key run asks only for times below 2000.
    n.add_controller(MotionController(&shared_path(), 0, 32000, TIME_CLAMP), CTRL_TRANSLATION);
    n.add_controller(sine(CTRL_SIN, CTRL_Y, 0.8f), CTRL_ROTATION);
    time_get_prs(state, n);
}
BENCHMARK(BM_GetPrsKeysAndControllers)->Arg(8)->Arg(128);

// The window for the render benchmark, made once; null when no display is available.
bool have_context()
{
    // The result is kept across calls, so a failed creation is not tried again when the benchmark
    // function is entered once more.
    static int state = 0;  // 0 untried, 1 up, -1 failed
    if (state == 0) {
        GraphicsInitParameters gip;
        gip.bpp = 32;
        gip.depth_bits = 24;
        gip.dont_care_flags = DONT_CARE_BPP | DONT_CARE_DEPTH | DONT_CARE_STENCIL;
        try {
            CreateGraphicsContext(gip);
            state = 1;
        } catch (const EngineException &) {
            state = -1;
        }
    }
    return state == 1;
}

// The materials are given the addresses of map and env, so both textures must outlive the returned
// scene.
std::unique_ptr<Scene> make_scene(int objects, Texture *map, Texture *env)
{
    std::unique_ptr<Scene> scene(new Scene());
    scene->add_camera(new TargetCamera(Vector3(0, 40, -120), Vector3(0, 0, 0)));
    scene->add_light(new PointLight(Vector3(0, 100, -50), Color(1.0f)));
    scene->add_light(new PointLight(Vector3(-80, 20, 0), Color(0.5f, 0.4f, 1.0f, 1.0f)));
    scene->add_light(new PointLight(Vector3(80, 20, 0), Color(1.0f, 0.6f, 0.3f, 1.0f)));
    scene->set_ambient_light(Color(0.1f));

    Mesh plane;
    create_plane(plane, Plane(), Vector2(4, 4), 2);
    for (int i = 0; i < objects; ++i) {
        SceneObject *o = new SceneObject(plane);
        // Rows of 20, 6 apart, with x from -57 to 57; 300 objects fill 15 rows, with y from -45 to
        // 39.
        o->set_position(
            Vector3(static_cast<float>(i % 20) * 6 - 57, static_cast<float>(i / 20) * 6 - 45, 0));
        o->add_controller(sine(CTRL_SIN, CTRL_Z, static_cast<float>(i) * 0.1f), CTRL_TRANSLATION);
        Material *m = o->get_material_ptr();
        // The two remainders mix independently: of 300 objects, 100 are plain, 100 use map and 100
        // use env, and 20 of each kind are blended, 60 in all.
        if (i % 3 == 1)
            m->set_texture(map, 0);
        if (i % 3 == 2)
            m->set_texture(env, 2);
        if (i % 5 == 0) {
            m->alpha = 0.5f;
            o->set_blending(true);
        }
        o->set_dynamic(false);
        scene->add_object(o);
    }
    return scene;
}

void BM_SceneRender(benchmark::State &state)
{
    if (!have_context()) {
        state.SkipWithError("no graphics context (run under Xvfb)");
        return;
    }
    Texture map(64, 64);
    Texture env(64, 64);
    // Declared after the textures, so it is destroyed before them.
    std::unique_ptr<Scene> scene = make_scene(static_cast<int>(state.range(0)), &map, &env);
    uint32_t t = 0;
    scene->render(t);  // first render uploads the buffer objects
    glFinish();
    for (auto _ : state) {
        clear_zbuffer(1.0f);
        scene->render(t);
        glFinish();  // count the driver's work, not just the queueing of it
        t += 16;
    }
    // Items are objects, so one frame with the argument 300 counts as 300.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneRender)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
