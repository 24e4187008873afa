// Scene: ownership, drawing order, look-ups by name, light packing and the per-frame render.
#include "orvalis/scene.h"

#include <algorithm>

#include <GL/gl.h>

#include "orvalis/renderstate.h"

namespace {

// The projection's aspect ratio is fixed, whatever the window's shape.
const float SCENE_ASPECT = 1.333333f;

template <class T>
T *find_named(const std::list<T *> &list, const std::string &name)
{
    for (T *item : list)
        if (item->name == name)
            return item;
    return nullptr;
}

}  // namespace

Scene::Scene() : lights{}, active_camera(nullptr), ambient_light(0.0f, 0.0f, 0.0f, 1.0f) {}

Scene::~Scene()
{
    for (SceneObject *o : objects)
        delete o;
    for (Camera *c : cameras)
        delete c;
    for (Light *l : lights)
        delete l;
    for (Curve *c : curves)
        delete c;
}

void Scene::add_camera(Camera *camera)
{
    cameras.push_back(camera);
    if (!active_camera)
        active_camera = camera;
}

void Scene::add_light(Light *light)
{
    for (Light *&slot : lights) {
        if (!slot) {
            slot = light;
            return;
        }
    }
}

void Scene::add_object(SceneObject *object)
{
    if (object->material.alpha < 1.0f)
        objects.push_back(object);
    else
        objects.push_front(object);
}

void Scene::add_curve(Curve *curve)
{
    curves.push_back(curve);
}

void Scene::remove_object(SceneObject *object)
{
    auto it = std::find(objects.begin(), objects.end(), object);
    if (it != objects.end())
        objects.erase(it);
}

std::unique_ptr<SceneObject> Scene::take_object(const std::string &name)
{
    SceneObject *object = get_object(name);
    if (object)
        remove_object(object);
    return std::unique_ptr<SceneObject>(object);
}

void Scene::remove_light(Light *light)
{
    for (Light *&slot : lights) {
        if (slot == light && light) {
            slot = nullptr;
            return;
        }
    }
}

SceneObject *Scene::get_object(const std::string &name) const
{
    return find_named(objects, name);
}

Camera *Scene::get_camera(const std::string &name) const
{
    return find_named(cameras, name);
}

Curve *Scene::get_curve(const std::string &name) const
{
    return find_named(curves, name);
}

Light *Scene::get_light(const std::string &name) const
{
    for (Light *l : lights)
        if (l && l->name == name)
            return l;
    return nullptr;
}

Light *Scene::get_light_slot(int slot) const
{
    return slot >= 0 && slot < SCENE_MAX_LIGHTS ? lights[slot] : nullptr;
}

void Scene::setup_lights(uint32_t time)
{
    int n = 0;
    for (Light *l : lights) {
        if (l) {
            l->set_gl_light(n, time);
            ++n;
        }
    }
    // With all eight in use there is no next light; GL_LIGHT0 + 8 would only raise a GL error.
    if (n < SCENE_MAX_LIGHTS)
        set_light_enabled(n, false);
}

void Scene::set_projection() const
{
    if (!active_camera)
        return;
    set_matrix(XFORM_PROJECTION,
               create_projection_matrix(active_camera->get_fov(), SCENE_ASPECT,
                                        active_camera->get_clipping_plane(0),
                                        active_camera->get_clipping_plane(1)),
               0);
}

void Scene::render(uint32_t time)
{
    ::set_ambient_light(ambient_light);
    if (!active_camera)
        return;
    active_camera->activate(time);
    setup_lights(time);
    set_projection();
    ObjectRun run;
    for (SceneObject *o : objects)
        run.render(*o, time);
}
