// Per-draw cost: many small textured, lit objects drawn through the engine (an ObjectRun, as a
// scene renders them) against a lean hand-written GL sequence drawing the same thing, timed back
// to back in one process; the counter "ratio" is engine / lean (goal: 1.2 or less). Needs a
// display.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchcontext.h"
#include "math/orvmath.h"
#include "orvalis/config.h"
#include "orvalis/glext.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"

namespace {

const int DRAWS = 800;  // objects per frame
const int MESHES = 8;  // distinct meshes they cycle through, so every draw re-points its arrays
const int GRID = 40;  // objects per row on screen

const std::string &context()
{
    return bench_context();
}

// A few pixels wide on screen: the draws are set-up bound, not fill bound.
Mesh small_plane(int subdivisions)
{
    Mesh mesh;
    create_plane(mesh, Plane(), Vector2(0.04f, 0.04f), subdivisions);
    mesh.get_mod_vertex_array().set_dynamic(false);
    mesh.get_mod_triangle_array().set_dynamic(false);
    return mesh;
}

// A 4 x 4 texture of two colours.
Texture *checker()
{
    static Texture tex;
    if (tex.tex_id == 0) {
        tex.add_frame();
        unsigned texels[16];
        for (int i = 0; i < 16; ++i)
            texels[i] = ((i + i / 4) % 2) ? 0xFF2080FFu : 0xFFFFFFFFu;
        glBindTexture(GL_TEXTURE_2D, tex.tex_id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        invalidate_render_state();
    }
    return &tex;
}

struct Frame {
    std::vector<std::unique_ptr<SceneObject>> objects;
    Matrix4x4 view;

    Frame()
    {
        Material material(Color(0.9f, 0.8f, 0.7f, 1.0f));
        material.set_texture(checker(), 0);
        for (int i = 0; i < DRAWS; ++i) {
            auto o = std::make_unique<SceneObject>(small_plane(1 + i % MESHES));
            o->material = material;
            o->set_position(Vector3(-1.0f + 2.0f * float(i % GRID) / GRID,
                                    -0.7f + 1.4f * float(i / GRID) / (DRAWS / GRID), 0.0f));
            o->get_mod_mesh().get_index_array();  // built before timing, as a loaded scene has it
            objects.push_back(std::move(o));
        }
        view.set_translation(Vector3(0, 0, 2.0f));
    }

    void set_up()
    {
        set_default_states();
        set_matrix(XFORM_VIEW, view);
        set_viewport(0, 0, 640, 480);
        set_light_enabled(0, true);
    }

    void engine()
    {
        set_up();  // after the lean frame went around the layer
        ObjectRun run;  // as Scene::render draws its objects
        for (auto &o : objects)
            run.render(*o);
    }

    // What a careful program writes by hand for the same pictures: state set once per frame,
    // per object only its matrix, its buffers and its draw.
    void lean()
    {
        glMatrixMode(GL_PROJECTION);
        load_matrix(get_matrix(XFORM_PROJECTION));
        glMatrixMode(GL_MODELVIEW);
        const Material &m = objects[0]->material;
        m.set_glmaterial();
        gl_active_texture(GL_TEXTURE0_ARB);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m.get_texture(0)->tex_id);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        gl_client_active_texture(GL_TEXTURE0_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const GLsizei stride = sizeof(Vertex);
        for (auto &o : objects) {
            load_matrix(view * o->get_prs(XFORM_LOCAL_PRS).get_matrix());
            gl_bind_buffer(GL_ARRAY_BUFFER_ARB,
                           o->get_mesh().get_vertex_array().get_buffer_object());
            glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const GLvoid *>(0));
            glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const GLvoid *>(12));
            glColorPointer(4, GL_FLOAT, stride, reinterpret_cast<const GLvoid *>(24));
            glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const GLvoid *>(40));
            const IndexArray &ia = o->get_mod_mesh().get_index_array();
            gl_bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, ia.get_buffer_object());
            glDrawElements(GL_TRIANGLES, GLsizei(ia.get_count()), GL_UNSIGNED_SHORT, nullptr);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_bind_buffer(GL_ARRAY_BUFFER_ARB, 0);
        gl_bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        glDisable(GL_TEXTURE_2D);
        invalidate_render_state();  // the lean frame went around the engine's layer
    }
};

double median(std::vector<double> &v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

template <class F>
double time_us(F &&f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    glFinish();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// Both sequences each iteration, back to back; medians keep a preempted run from moving the
// ratio. Per-draw microseconds of each are reported too.
void BM_SmallDrawsEngineVsLean(benchmark::State &state)
{
    if (!context().empty()) {
        state.SkipWithError(context().c_str());
        return;
    }
    Frame frame;
    frame.set_up();
    frame.engine();  // first use: uploads and the driver's first compilations
    frame.lean();
    glFinish();

    std::vector<double> engine_us, lean_us;
    for (auto _ : state) {
        clear(Color(0.0f));
        clear_zbuffer(1.0f);
        engine_us.push_back(time_us([&] { frame.engine(); }));
        clear(Color(0.0f));
        clear_zbuffer(1.0f);
        lean_us.push_back(time_us([&] { frame.lean(); }));
    }
    const double e = median(engine_us), l = median(lean_us);
    state.counters["engine_us_per_draw"] = e / DRAWS;
    state.counters["lean_us_per_draw"] = l / DRAWS;
    state.counters["ratio"] = l > 0.0 ? e / l : 0.0;
}
BENCHMARK(BM_SmallDrawsEngineVsLean)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
