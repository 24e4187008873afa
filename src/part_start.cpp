// The opening effect: the brakmoor emblem fades in over a waving grid, three objects join it in
// orbit, and the picture is twice shown through a radial blur.
#include "part_start.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "dsys/rendertarget.h"
#include "dsys/timeline.h"
#include "orvalis/aseimport.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/xformnode.h"
#include "partcontent.h"
#include "showcontent.h"
#include "showtracks.h"

using part_start::ALPHA_AT_LOAD;

namespace {

namespace content = showcontent::start;

// ---- the scene ----
const Vector3 LIGHT_POSITIONS[2] = {Vector3(100, 100, -100), Vector3(-100, 30, -80)};
const Vector3 CAMERA_POSITION(0, 20, 0);
const Vector3 FLOOR_POSITION(0, -10, 0);
const Vector2 FLOOR_SIZE(80.0f, 80.0f);
const int FLOOR_SUBDIVISIONS = 20;
const Vector3 CENTRE_SCALE(3, 3, 3);
const int GRID_SIZE = 128;  // the floor's texture, in pixels
const int GRID_SPACING = 6;  // a line every this many pixels

}  // namespace

// ---- set-up ----

PartStart::PartStart() : Part()
{
    set_name(content::PART);
    part_start::tracks();

    state.lights[0].set_position(LIGHT_POSITIONS[0], XFORM_LOCAL_PRS);
    state.lights[1].set_position(LIGHT_POSITIONS[1], XFORM_LOCAL_PRS);
    state.camera.set_position(CAMERA_POSITION, XFORM_LOCAL_PRS);

    set_load_path(showcontent::DATA_DIR, PATH_MODELS);
    set_load_path(showcontent::DATA_DIR, PATH_TEXTURES);

    for (int i = 0; i < content::OBJECT_COUNT; ++i) {
        const std::string missing = "failed to load object \"" + std::string(content::OBJECTS[i]) +
                                    "\" from \"" + content::MODELS.name() + "\"";
        state.objects[i] =
            partcontent::ase_object(content::OBJECTS[i], content::MODELS.name(), missing);
        if (!state.objects[i])
            return;
    }

    for (const std::unique_ptr<SceneObject> &o : state.objects)
        o->set_dynamic(false);

    // The centre object starts invisible and fades in.
    state.objects[0]->get_material_ptr()->alpha = ALPHA_AT_LOAD;
    state.objects[0]->set_blending(true);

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
        {state.objects[1].get(), 1.0f, 30.0f, 0.0f},
        {state.objects[2].get(), 1.0f, 30.0f, TWO_PI / 3.0f},
        {state.objects[3].get(), 1.0f, 30.0f, 2.0f * TWO_PI / 3.0f},
        {&state.camera, 0.5f, 70.0f, 0.0f},
    };
    for (const Orbit &o : orbits) {
        xctrl.set_sin_func(o.freq, o.ampl, o.phase);
        zctrl.set_sin_func(o.freq, o.ampl, o.phase);
        o.node->add_controller(xctrl, CTRL_TRANSLATION);
        o.node->add_controller(zctrl, CTRL_TRANSLATION);
    }

    build_floor();
    state.built = true;
}

// The floor plane, lying flat, with its grid texture and a copy of its rest vertices.
void PartStart::build_floor()
{
    state.floor = std::make_unique<SceneObject>();
    SceneObject &floor = *state.floor;
    create_plane(floor.get_mod_mesh(), Plane(Vector3(0, 0, 0), Vector3(0, 0, -1)), FLOOR_SIZE,
                 FLOOR_SUBDIVISIONS);
    floor.rotate(Vector3(-HALF_PI, 0.0f, 0.0f), XFORM_LOCAL_PRS);

    // Handed over to the texture manager, which keeps it for the rest of the run like every
    // other texture; the part only borrows it.
    std::unique_ptr<Texture> grid = std::make_unique<Texture>(GRID_SIZE, GRID_SIZE);
    add_texture(grid.get());
    state.grid_texture = grid.release();
    Texture *grid_texture = state.grid_texture;
    grid_texture->lock();
    if (grid_texture->pixels) {
        for (int y = 0; y < GRID_SIZE; ++y)
            for (int x = 0; x < GRID_SIZE; ++x) {
                const bool line = x % GRID_SPACING == 0 || y % GRID_SPACING == 0;
                grid_texture->pixels[y * GRID_SIZE + x] = line ? 0xffffffffu : 0xff000000u;
            }
    }
    grid_texture->unlock();

    floor.get_material_ptr()->set_texture(grid_texture, 0);
    floor.set_zwrite(false);
    floor.set_blending(true);

    const VertexArray &va = floor.get_mesh().get_vertex_array();
    state.floor_rest.assign(va.get_data(), va.get_data() + va.get_count());
}

PartStart::~PartStart() = default;

void PartStart::catch_up(const dsys::PartHistory &history)
{
    if (!state.built)
        return;
    // The latched alpha is that of the last frame inside the fade; every other value is
    // computed anew each frame.
    const unsigned long start = partcontent::demo_start(*this, part_start::SCRIPT_START);
    bool faded = false;
    unsigned long last = 0;
    showtracks::each_stretch_on(part_start::tracks().centre_fade, start,
                                [&](unsigned long from, unsigned long to) {
                                    unsigned long T;
                                    if (history.last_time_in(from, to, T) && (!faded || T > last)) {
                                        faded = true;
                                        last = T;
                                    }
                                });
    state.objects[0]->get_material_ptr()->alpha =
        faded ? part_start::centre_alpha(last, start) : ALPHA_AT_LOAD;
}

// ---- the frame ----

void PartStart::draw()
{
    if (!state.built)
        return;
    const unsigned long T = time;
    const unsigned long start = partcontent::demo_start(*this, part_start::SCRIPT_START);

    set_up_view(static_cast<std::uint32_t>(T));
    fade_centre(T, start);
    const bool blurred = part_start::renders_to_texture(T, start);
    if (blurred)
        ::set_render_target(dsys::rt_tex[0]);
    draw_floor(T);
    draw_objects(T, start);
    if (blurred)
        blur_onto_screen(T, start);
}

void PartStart::set_up_view(std::uint32_t T32)
{
    state.camera.activate(T32);
    state.lights[0].set_gl_light(0, XFORM_LOCAL_PRS);
    state.lights[1].set_gl_light(1, XFORM_LOCAL_PRS);
}

// Outside the fade the alpha keeps the last value written.
void PartStart::fade_centre(unsigned long T, unsigned long start)
{
    if (part_start::centre_fading(T, start))
        state.objects[0]->get_material_ptr()->alpha = part_start::centre_alpha(T, start);
}

// The floor waved from its rest shape, drawn behind everything.
void PartStart::draw_floor(unsigned long T)
{
    state.floor->set_position(FLOOR_POSITION, XFORM_LOCAL_PRS);
    Mesh &floor_mesh = state.floor->get_mod_mesh();
    VertexArray &va = floor_mesh.get_mod_vertex_array();
    Vertex *v = va.get_mod_data();
    const std::vector<Vertex> &rest = state.floor_rest;
    const unsigned n = va.get_count() < rest.size() ? va.get_count() : unsigned(rest.size());
    for (unsigned i = 0; i < n; ++i)
        v[i].pos = part_start::floor_wave(rest[i].pos, T);
    floor_mesh.calculate_normals();

    set_zbuffering(false);
    state.floor->render(XFORM_LOCAL_PRS);
    set_zbuffering(true);
}

// The centre object, then the orbiters that have come in, each turning at its own pace.
void PartStart::draw_objects(unsigned long T, unsigned long start)
{
    const float t = dsys::seconds(T);
    state.objects[0]->set_scaling(CENTRE_SCALE, XFORM_LOCAL_PRS);
    state.objects[1]->set_rotation(Vector3(0.0f, t, 0.0f), XFORM_LOCAL_PRS);
    state.objects[2]->set_rotation(Vector3(0.0f, 1.5f * t, 0.0f), XFORM_LOCAL_PRS);
    state.objects[3]->set_rotation(Vector3(0.0f, t / 1.5f, 0.0f), XFORM_LOCAL_PRS);

    set_auto_normalize(true);
    state.objects[0]->render(XFORM_LOCAL_PRS);
    set_auto_normalize(false);

    for (int i = 0; i < 3; ++i)
        if (part_start::orbiter_shown(i, T, start))
            state.objects[i + 1]->render(static_cast<std::uint32_t>(T));
}

// The picture of t0 back onto the screen through the blur of the stretch. The two stretches do
// not overlap: at most one blur a frame.
void PartStart::blur_onto_screen(unsigned long T, unsigned long start)
{
    const float amount = part_start::first_blur(T, start)
                             ? part_start::first_blur_amount(T, start)
                             : part_start::second_blur_amount(T, start);
    ::set_render_target(nullptr);
    clear(Color(0));
    dsys::radial_blur(dsys::rt_tex[0], amount, Vector2(0.5f, 0.5f), false);
}
