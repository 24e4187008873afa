// The furry ball: sine-displaced sphere vertices, ten blended fur shells, the turning backdrop,
// a light radial blur over all of it and the greetings added on top.
#include "part_hairy.h"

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

// Made by the constructor, kept until the process ends; read by draw().
SceneObject *greetz_plane = nullptr;
Texture *greetz_background = nullptr;
Texture *greetz_text = nullptr;
// Optional content: a full-screen picture behind the turning backdrop, which leaves the corners
// of the screen uncovered. Without the file the corners stay black.
Texture *greetz_surround = nullptr;

const int SHELLS = 10;

float seconds(unsigned long T)
{
    return T / 1000.0f;
}

}  // namespace

SceneObject *hairy_greetz_plane()
{
    return greetz_plane;
}

Texture *hairy_greetz_background()
{
    return greetz_background;
}

Texture *hairy_greetz_text()
{
    return greetz_text;
}

PartHairy::PartHairy() : Part(), light(Vector3(0, 0, 0), Color(1.0f, 1.0f, 1.0f, 1.0f)), camera()
{
    set_name("part_hairy");

    light.set_position(Vector3(0, 10, -20), XFORM_LOCAL_PRS);
    camera.set_position(Vector3(0, 0, -10), XFORM_LOCAL_PRS);

    set_load_path("data/", PATH_MODELS);

    sphere = load_object_ase("SphereMed", "spheres.ase", ASE_FROM_FILE);
    if (!sphere) {
        std::fprintf(stderr, "failed to load object \"SphereMed\" from \"spheres.ase\"\n");
        return;
    }

    const VertexArray &va = sphere->get_mesh().get_vertex_array();
    sphere_rest.assign(va.get_data(), va.get_data() + va.get_count());

    fur_texture = get_texture("data/fur.png");
    greetz_background = get_texture("data/greetz-background.png");
    greetz_text = get_texture("data/full-greetz-without-background.png");
    // Looked for quietly: a show without it is a complete show.
    greetz_surround = nullptr;
    if (std::FILE *f = std::fopen("data/greetz-surround.png", "rb")) {
        std::fclose(f);
        greetz_surround = get_texture("data/greetz-surround.png");
    }

    // A second construction replaces the backdrop of the first.
    delete greetz_plane;
    greetz_plane = new SceneObject();
    create_plane(greetz_plane->get_mod_mesh(), Plane(Vector3(0, 0, 0), Vector3(0, 0, -1)),
                 Vector2(9.0f, 9.0f), 1);
    greetz_plane->get_material_ptr()->set_texture(greetz_background, 0);
    greetz_plane->set_zwrite(false);
}

PartHairy::~PartHairy()
{
    delete sphere;
    sphere = nullptr;
}

float PartHairy::usin(float x)
{
    return (std::sin(x) + 1.0f) / 2.0f;
}

float PartHairy::ucos(float x)
{
    return (std::cos(x) + 1.0f) / 2.0f;
}

float PartHairy::displace_amplitude(unsigned long T)
{
    const float t = seconds(T);
    if (T < 3000)
        return usin(t / 2.0f);
    return usin(10.0f * t) * 0.5f + 0.8f;
}

float PartHairy::displace_speed(unsigned long T)
{
    return T < 3000 ? 1.0f : 14.0f;
}

Vector3 PartHairy::displaced(const Vector3 &p, float amplitude, float speed, unsigned long T)
{
    const float tau = T * speed / 1000.0f;
    const float a = std::acos(clamp(dot(p, Vector3(0, 0, 1)), -1.0f, 1.0f));
    const float b = std::acos(clamp(dot(p, Vector3(0, 1, 0)), -1.0f, 1.0f));
    float r = (usin(tau * a) + ucos(4.0f * b)) + (ucos(tau * b) + usin(3.0f * a) + 1.0f);
    r = r * amplitude;
    return p + (p * r) / 3.0f;
}

float PartHairy::shell_alpha(int i)
{
    return 1.0f - i / 10.0f;
}

float PartHairy::shell_scale(int i)
{
    // Accumulated step by step, as the shells are drawn.
    const float step = (1.2f - 1.0f) / 10.0f;
    float scale = 1.0f;
    for (int k = 0; k < i; ++k)
        scale += step;
    return scale;
}

bool PartHairy::greetings_shown(unsigned long T)
{
    return T >= 5000;
}

void PartHairy::displace(float amplitude, float speed)
{
    if (!sphere)
        return;
    VertexArray &va = sphere->get_mod_mesh().get_mod_vertex_array();
    Vertex *v = va.get_mod_data();
    const unsigned n = va.get_count() < sphere_rest.size() ? va.get_count()
                                                           : unsigned(sphere_rest.size());
    for (unsigned i = 0; i < n; ++i)
        v[i].pos = displaced(sphere_rest[i].pos, amplitude, speed, time);
}

void PartHairy::draw()
{
    if (!complete())
        return;
    const unsigned long T = time;
    const float t = seconds(T);

    camera.activate(XFORM_LOCAL_PRS);
    light.set_gl_light(0, XFORM_LOCAL_PRS);

    displace(displace_amplitude(T), displace_speed(T));
    sphere->set_rotation(Vector3(t, t, 0.0f), XFORM_LOCAL_PRS);

    ::set_render_target(dsys::rt_tex[0]);

    if (greetz_surround)
        dsys::overlay(greetz_surround, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(1), false);
    greetz_plane->set_rotation(Vector3(0.0f, 0.0f, t), XFORM_LOCAL_PRS);
    greetz_plane->render(XFORM_LOCAL_PRS);
    sphere->render(XFORM_LOCAL_PRS);

    set_zbuffering(false);
    sphere->set_blending(true);
    sphere->get_material_ptr()->set_texture(fur_texture, 0);
    ObjectRun shells;
    for (int i = 0; i < SHELLS; ++i) {
        const float scale = shell_scale(i);
        sphere->get_material_ptr()->alpha = shell_alpha(i);
        sphere->set_scaling(Vector3(scale, scale, scale), XFORM_LOCAL_PRS);
        shells.render(*sphere, XFORM_LOCAL_PRS);
    }
    shells.finish();

    sphere->set_scaling(Vector3(1, 1, 1), XFORM_LOCAL_PRS);
    sphere->get_material_ptr()->set_texture(nullptr, 0);
    sphere->set_blending(false);
    set_zbuffering(true);
    ::set_render_target(nullptr);

    clear(Color(0));
    clear_zbuffer_stencil(1.0f, 0);

    dsys::radial_blur(dsys::rt_tex[0], 0.2f, Vector2(0.5f, 0.5f), false);

    if (greetings_shown(T)) {
        // Added onto the picture: black in the text adds nothing.
        set_alpha_blending(true);
        set_blend_func(GL_ONE, GL_ONE);
        dsys::overlay(greetz_text, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Color(0), false);
        set_alpha_blending(false);
    }
}
