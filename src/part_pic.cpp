// The finale: the picture on a finely subdivided plane, its blur sweep, ripples, camera flight and
// fade-out, then the title band and the particle streams.
#include "part_pic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsys/rendertarget.h"
#include "orvalis/curve.h"
#include "orvalis/geometry.h"
#include "orvalis/mesh.h"
#include "orvalis/object.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/xformnode.h"

namespace {

const int PATHS = 5;
const int PARTICLES = 10;
const float SPRITE_HALF = 0.04f;
// Asked for by name every frame the title shows; one string for all of them, so that asking
// allocates nothing.
const std::string TITLE_PICTURE = "data/lumivex.png";

const Vector3 CAMERA_PATH[5] = {
    Vector3(0, 0, -26), Vector3(-30, 10, -66), Vector3(-40, 10, -106), Vector3(0, 0, -116),
    Vector3(30, -10, -96),
};
const Vector3 CAMERA_HOLD(30, -10, -96);
const float PARTICLE_X[4] = {1.3f, 0.9f, 0.4f, -0.2f};

// Part times of the ripple's start and of the fade-out, whose last value is kept after it.
const unsigned long RIPPLE_FROM_MS = 10000;
const unsigned long FADE_OUT_FROM_MS = 20000;
const unsigned long FADE_OUT_TO_MS = 23000;
const unsigned long NEVER_MS = 0xFFFFFFFFul;  // above every part time

// Made by the constructor. plane_rest and cam_path are released by the destructor; the
// particle paths, delays and sprite stay for the whole run.
std::vector<Vertex> plane_rest;
float plane_alpha_at_load = 1.0f;
CatmullRomSpline *cam_path = nullptr;
CatmullRomSpline particle_paths[PATHS];
float particle_delay[PATHS][PARTICLES];
Texture *particle_tex = nullptr;

float seconds(unsigned long T)
{
    return T / 1000.0f;
}

}  // namespace

CatmullRomSpline *pic_camera_path()
{
    return cam_path;
}

CatmullRomSpline &pic_particle_path(int r)
{
    return particle_paths[r];
}

float pic_particle_delay(int r, int q)
{
    return particle_delay[r][q];
}

PartPic::PartPic()
    : Part(), light(Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f)),
      camera(Vector3(0, 0, -10), Vector3(0, 0, 0))
{
    set_name("part_pic");

    light.set_position(Vector3(0, 50, -80), XFORM_LOCAL_PRS);

    // Placed by its path controller alone: its own position is the origin.
    camera = TargetCamera(Vector3(0, 0, 0), Vector3(0, 0, 0));

    plane = new SceneObject();
    create_plane(plane->get_mod_mesh(), Plane(Vector3(0, 0, 0), Vector3(0, 0, -1)),
                 Vector2(32.0f, 24.0f), 50);
    plane->get_material_ptr()->set_texture(get_texture("data/apocalypse.png"), 0);
    plane->set_blending(true);
    plane_alpha_at_load = plane->get_material_ptr()->alpha;

    const VertexArray &va = plane->get_mesh().get_vertex_array();
    plane_rest.assign(va.get_data(), va.get_data() + va.get_count());

    delete cam_path;
    cam_path = new CatmullRomSpline();
    for (const Vector3 &p : CAMERA_PATH)
        cam_path->add_control_point(p);
    cam_path->set_arc_parametrization(true);
    camera.add_controller(MotionController(cam_path, 14000, 23000, TIME_CLAMP), CTRL_TRANSLATION);

    for (int r = 0; r < PATHS; ++r) {
        particle_paths[r] = CatmullRomSpline();
        for (float x : PARTICLE_X)
            particle_paths[r].add_control_point(Vector3(x, 0.25f + 0.5f * frand(), 0.0f));
        particle_paths[r].set_arc_parametrization(true);
        for (int q = 0; q < PARTICLES; ++q)
            particle_delay[r][q] = 0.1f * frand();
    }

    particle_tex = get_texture("data/psys02.png");
    // Loaded with the rest, so that the first frame of the title does not read the file.
    get_texture(TITLE_PICTURE);
}

PartPic::~PartPic()
{
    delete plane;
    plane = nullptr;
    delete cam_path;
    cam_path = nullptr;
    plane_rest.clear();
    plane_rest.shrink_to_fit();
}

bool PartPic::fading_in(unsigned long T)
{
    return T < 1000;
}

float PartPic::fade_alpha(unsigned long T)
{
    return 1.0f - seconds(T);
}

bool PartPic::blur_sweep(unsigned long T)
{
    return T >= 7000 && T < 11000;
}

float PartPic::blur_amount(unsigned long T)
{
    const float d = (seconds(T) - 7.0f) / 4.0f;
    return 2.0f * std::sin(PI * d);
}

Vector2 PartPic::blur_center(unsigned long T)
{
    const float d = (seconds(T) - 7.0f) / 4.0f;
    return Vector2(d / 2.0f + 0.25f, 0.5f);
}

bool PartPic::rippling(unsigned long T)
{
    return T >= RIPPLE_FROM_MS;
}

float PartPic::ripple_height(const Vector3 &rest, unsigned long T)
{
    const float d2 = rest.x * rest.x + rest.y * rest.y + rest.z * rest.z;
    return 2.5f * std::sin(d2 / 20.0f - 3.0f * seconds(T));
}

bool PartPic::fading_out(unsigned long T)
{
    return T >= FADE_OUT_FROM_MS && T < FADE_OUT_TO_MS;
}

float PartPic::plane_alpha(unsigned long T)
{
    return 1.0f - (seconds(T) - 20.0f) / 3.0f;
}

bool PartPic::camera_held(unsigned long T)
{
    return T >= 22900;
}

bool PartPic::title_shown(unsigned long T)
{
    return T >= 22000;
}

float PartPic::title_alpha(unsigned long T)
{
    if (T >= 24000)
        return 1.0f;
    return (seconds(T) - 20.0f) / 2.0f - 1.0f;
}

void PartPic::title_corners(unsigned long T, Vector2 &corner1, Vector2 &corner2)
{
    float s = 0.0f;
    if (T >= 27000 && T < 30000)
        s = (seconds(T) - 27.0f) / 3.0f / 2.0f;
    corner1 = Vector2(0.0f, 0.35f) + Vector2(s, 0.35f * s);
    corner2 = Vector2(1.0f, 0.7f) - Vector2(s, 0.35f * s);
}

float PartPic::particle_param(unsigned long T, int q, float delay)
{
    // Before 22 s the difference wraps to a huge value: the particles wait at their path's end.
    const uint32_t V = static_cast<uint32_t>(T) - 22000u;
    const float p = V / 5000.0f;
    return clamp(p - q * delay, 0.0f, 1.0f);
}

void PartPic::ripple(unsigned long T)
{
    Mesh &mesh = plane->get_mod_mesh();
    VertexArray &va = mesh.get_mod_vertex_array();
    Vertex *v = va.get_mod_data();
    const unsigned n = va.get_count() < plane_rest.size() ? va.get_count()
                                                          : unsigned(plane_rest.size());
    for (unsigned i = 0; i < n; ++i) {
        const Vector3 &rest = plane_rest[i].pos;
        v[i].pos = rest + Vector3(0.0f, 0.0f, ripple_height(rest, T));
    }
    mesh.calculate_normals();
}

void PartPic::catch_up(const dsys::PartHistory &history)
{
    // The plane keeps the last ripple and the last fade-out alpha written; all else is
    // computed anew each frame.
    unsigned long T;
    plane->get_material_ptr()->alpha = history.last_time_in(FADE_OUT_FROM_MS, FADE_OUT_TO_MS, T)
                                           ? plane_alpha(T)
                                           : plane_alpha_at_load;
    if (history.last_time_in(RIPPLE_FROM_MS, NEVER_MS, T)) {
        ripple(T);
    } else {
        VertexArray &va = plane->get_mod_mesh().get_mod_vertex_array();
        const unsigned n = va.get_count() < plane_rest.size() ? va.get_count()
                                                              : unsigned(plane_rest.size());
        std::copy(plane_rest.begin(), plane_rest.begin() + n, va.get_mod_data());
    }
}

void PartPic::draw()
{
    const unsigned long T = time;
    const uint32_t T32 = static_cast<uint32_t>(T);

    if (camera_held(T)) {
        camera.set_position(CAMERA_HOLD, XFORM_LOCAL_PRS);
        camera.activate(XFORM_LOCAL_PRS);
    } else {
        // The hold position must not offset the path when the part is started again.
        camera.set_position(Vector3(0, 0, 0), XFORM_LOCAL_PRS);
        camera.activate(T32);
    }
    light.set_gl_light(0, XFORM_LOCAL_PRS);

    if (blur_sweep(T))
        ::set_render_target(dsys::rt_tex[0]);

    // Outside the fade the alpha keeps the last value written.
    if (fading_out(T))
        plane->get_material_ptr()->alpha = plane_alpha(T);

    if (rippling(T))
        ripple(T);

    plane->render(XFORM_LOCAL_PRS);

    if (blur_sweep(T)) {
        // Many dark layers, added up, give a bright streaked picture.
        dsys::overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f),
                      Color(0.0f, 0.0f, 0.0f, 0.94f), true);
        ::set_render_target(nullptr);
        clear(Color(0));
        dsys::radial_blur(dsys::rt_tex[0], blur_amount(T), blur_center(T), true);
    }

    if (fading_in(T))
        dsys::overlay(nullptr, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f),
                      Color(0.0f, 0.0f, 0.0f, fade_alpha(T)), true);

    if (title_shown(T)) {
        Vector2 corner1, corner2;
        title_corners(T, corner1, corner2);
        dsys::overlay(get_texture(TITLE_PICTURE), corner1, corner2,
                      Color(1.0f, 1.0f, 1.0f, title_alpha(T)), true);
    }

    for (int r = 0; r < PATHS; ++r) {
        set_alpha_blending(true);
        for (int q = 0; q < PARTICLES; ++q) {
            const float x = particle_param(T, q, particle_delay[r][q]);
            const Vector3 P = particle_paths[r].interpolate(x);
            set_blend_func(GL_ONE, GL_ONE);
            dsys::overlay(particle_tex, Vector2(P.x - SPRITE_HALF, P.y - SPRITE_HALF),
                          Vector2(P.x + SPRITE_HALF, P.y + SPRITE_HALF), Color(1), false);
        }
        set_alpha_blending(false);
    }
}
