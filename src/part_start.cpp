// The opening effect: the brakmoor emblem fades in over a waving grid, three objects join it in
// orbit, and the picture is twice shown through a radial blur.
#include "part_start.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "dsys/rendertarget.h"
#include "orvalis/aseimport.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/xformnode.h"

namespace {

const char *const OBJECT_NAMES[4] = {"brakmoor", "zendrik", "grelmot", "sovin"};

// The centre object's alpha is written only inside [FADE_FROM_MS, FADE_TO_MS) and kept after.
const unsigned long FADE_FROM_MS = 2000;
const unsigned long FADE_TO_MS = 6000;
const float ALPHA_AT_LOAD = 0.0f;

const int GRID_SIZE = 128;
const int GRID_SPACING = 6;

float seconds(unsigned long T)
{
    return T / 1000.0f;
}

}  // namespace

PartStart::PartStart()
    : Part(),
      lights{PointLight(Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f)),
             PointLight(Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f))},
      camera(Vector3(0, 20, 0), Vector3(0, 0, 0))
{
    set_name("part_start");

    lights[0].set_position(Vector3(100, 100, -100), XFORM_LOCAL_PRS);
    lights[1].set_position(Vector3(-100, 30, -80), XFORM_LOCAL_PRS);

    set_load_path("data/", PATH_MODELS);
    set_load_path("data/", PATH_TEXTURES);

    for (int i = 0; i < 4; ++i) {
        objects[i] = load_object_ase(OBJECT_NAMES[i], "brakmoor.ase", ASE_FROM_FILE);
        if (!objects[i]) {
            std::fprintf(stderr, "failed to load object \"%s\" from \"brakmoor.ase\"\n",
                         OBJECT_NAMES[i]);
            return;
        }
    }

    for (SceneObject *o : objects)
        o->set_dynamic(false);

    // The centre object starts invisible and fades in.
    objects[0]->get_material_ptr()->alpha = ALPHA_AT_LOAD;
    objects[0]->set_blending(true);

    // One sine and one cosine controller, reused: together they trace a circle in x-z.
    MotionController xctrl(CTRL_SIN, TIME_FREE);
    MotionController zctrl(CTRL_COS, TIME_FREE);
    xctrl.set_control_axis(CTRL_X);
    zctrl.set_control_axis(CTRL_Z);
    struct Orbit {
        XFormNode *node;
        float freq, ampl, phase;
    };
    const Orbit orbits[4] = {
        {objects[1], 1.0f, 30.0f, 0.0f},
        {objects[2], 1.0f, 30.0f, TWO_PI / 3.0f},
        {objects[3], 1.0f, 30.0f, 2.0f * TWO_PI / 3.0f},
        {&camera, 0.5f, 70.0f, 0.0f},
    };
    for (const Orbit &o : orbits) {
        xctrl.set_sin_func(o.freq, o.ampl, o.phase);
        zctrl.set_sin_func(o.freq, o.ampl, o.phase);
        o.node->add_controller(xctrl, CTRL_TRANSLATION);
        o.node->add_controller(zctrl, CTRL_TRANSLATION);
    }

    floor = new SceneObject();
    create_plane(floor->get_mod_mesh(), Plane(Vector3(0, 0, 0), Vector3(0, 0, -1)),
                 Vector2(80.0f, 80.0f), 20);
    floor->rotate(Vector3(-HALF_PI, 0.0f, 0.0f), XFORM_LOCAL_PRS);

    grid_texture = new Texture(GRID_SIZE, GRID_SIZE);
    // Kept by the texture manager for the rest of the run, like every other texture.
    add_texture(grid_texture);
    grid_texture->lock();
    if (grid_texture->pixels) {
        for (int y = 0; y < GRID_SIZE; ++y)
            for (int x = 0; x < GRID_SIZE; ++x) {
                const bool line = x % GRID_SPACING == 0 || y % GRID_SPACING == 0;
                grid_texture->pixels[y * GRID_SIZE + x] = line ? 0xffffffffu : 0xff000000u;
            }
    }
    grid_texture->unlock();

    floor->get_material_ptr()->set_texture(grid_texture, 0);
    floor->set_zwrite(false);
    floor->set_blending(true);

    const VertexArray &va = floor->get_mesh().get_vertex_array();
    floor_rest.assign(va.get_data(), va.get_data() + va.get_count());

    built = true;
}

PartStart::~PartStart()
{
    for (SceneObject *&o : objects) {
        delete o;
        o = nullptr;
    }
    delete floor;
    floor = nullptr;
}

bool PartStart::centre_fading(unsigned long T)
{
    return T >= FADE_FROM_MS && T < FADE_TO_MS;
}

float PartStart::centre_alpha(unsigned long T)
{
    return (seconds(T) - 2.0f) / 6.0f;
}

bool PartStart::renders_to_texture(unsigned long T)
{
    return first_blur(T) || second_blur(T);
}

bool PartStart::first_blur(unsigned long T)
{
    return T >= 7000 && T < 11000;
}

float PartStart::first_blur_amount(unsigned long T)
{
    const float u = (seconds(T) - 7.0f) / 4.0f;
    return 2.0f * std::sin(PI * u);
}

bool PartStart::second_blur(unsigned long T)
{
    return T >= 18000 && T < 21000;
}

float PartStart::second_blur_amount(unsigned long T)
{
    const float u = (seconds(T) - 18.0f) / 3.0f;
    return 2.0f * u;
}

bool PartStart::orbiter_shown(int i, unsigned long T)
{
    static const unsigned long FROM[3] = {12000, 14000, 16000};
    return i >= 0 && i < 3 && T >= FROM[i];
}

Vector3 PartStart::floor_wave(const Vector3 &rest, unsigned long T)
{
    const float w = T / 500.0f;
    const float h = std::cos(rest.x / 10.0f + w) + std::sin(rest.y / 10.0f + w);
    return Vector3(rest.x, rest.y, rest.z + 4.0f * h);
}

void PartStart::catch_up(const dsys::PartHistory &history)
{
    if (!built)
        return;
    // The latched alpha is that of the last frame inside the fade; every other value is
    // computed anew each frame.
    unsigned long T;
    objects[0]->get_material_ptr()->alpha =
        history.last_time_in(FADE_FROM_MS, FADE_TO_MS, T) ? centre_alpha(T) : ALPHA_AT_LOAD;
}

void PartStart::draw()
{
    if (!built)
        return;
    const unsigned long T = time;
    const uint32_t T32 = static_cast<uint32_t>(T);
    const float t = seconds(T);

    camera.activate(T32);
    lights[0].set_gl_light(0, XFORM_LOCAL_PRS);
    lights[1].set_gl_light(1, XFORM_LOCAL_PRS);

    // Outside the window the alpha keeps the last value written.
    if (centre_fading(T))
        objects[0]->get_material_ptr()->alpha = centre_alpha(T);

    if (renders_to_texture(T))
        ::set_render_target(dsys::rt_tex[0]);

    floor->set_position(Vector3(0, -10, 0), XFORM_LOCAL_PRS);
    Mesh &floor_mesh = floor->get_mod_mesh();
    VertexArray &va = floor_mesh.get_mod_vertex_array();
    Vertex *v = va.get_mod_data();
    const unsigned n = va.get_count() < floor_rest.size() ? va.get_count()
                                                          : unsigned(floor_rest.size());
    for (unsigned i = 0; i < n; ++i)
        v[i].pos = floor_wave(floor_rest[i].pos, T);
    floor_mesh.calculate_normals();

    set_zbuffering(false);
    floor->render(XFORM_LOCAL_PRS);
    set_zbuffering(true);

    objects[0]->set_scaling(Vector3(3, 3, 3), XFORM_LOCAL_PRS);
    objects[1]->set_rotation(Vector3(0.0f, t, 0.0f), XFORM_LOCAL_PRS);
    objects[2]->set_rotation(Vector3(0.0f, 1.5f * t, 0.0f), XFORM_LOCAL_PRS);
    objects[3]->set_rotation(Vector3(0.0f, t / 1.5f, 0.0f), XFORM_LOCAL_PRS);

    set_auto_normalize(true);
    objects[0]->render(XFORM_LOCAL_PRS);
    set_auto_normalize(false);

    for (int i = 0; i < 3; ++i)
        if (orbiter_shown(i, T))
            objects[i + 1]->render(T32);

    // The two stretches do not overlap: at most one blur a frame.
    if (renders_to_texture(T)) {
        const float amount = first_blur(T) ? first_blur_amount(T) : second_blur_amount(T);
        ::set_render_target(nullptr);
        clear(Color(0));
        dsys::radial_blur(dsys::rt_tex[0], amount, Vector2(0.5f, 0.5f), false);
    }
}
