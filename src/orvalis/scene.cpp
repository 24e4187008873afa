// Scene: ownership, drawing order, look-ups by name, light packing and the per-frame render.
#include "orvalis/scene.h"

#include <algorithm>

#include <GL/gl.h>

#include "orvalis/renderstate.h"

namespace {

// The projection's aspect ratio is fixed, whatever the window's shape.
const float SCENE_ASPECT = 1.333333f;

// Walks the list from the front, so where names repeat the first entry in list order wins. The
// list still owns what is returned, and the caller must test for null.
template <class T>
T *find_named(const std::list<std::unique_ptr<T>> &list, const std::string &name)
{
    for (const std::unique_ptr<T> &item : list)
        if (item->name == name)
            return item.get();
    return nullptr;
}

}  // namespace

Scene::Scene() : active_camera(nullptr), ambient_light(0.0f, 0.0f, 0.0f, 1.0f) {}

// In the order the scene has always let its things go: objects, cameras, lights, curves.
Scene::~Scene()
{
    // Cleared by hand to fix the order: left to themselves the members would go in reverse of
    // their declaration, curves first and lights last.
    objects.clear();
    cameras.clear();
    for (std::unique_ptr<Light> &l : lights)
        l.reset();
    curves.clear();
}

void Scene::add_camera(Camera *camera)
{
    add_camera(std::unique_ptr<Camera>(camera));
}

void Scene::add_camera(std::unique_ptr<Camera> camera)
{
    // The plain pointer is read before the move, since `camera` is null after push_back has taken
    // it.
    if (!active_camera)
        active_camera = camera.get();
    cameras.push_back(std::move(camera));
}

int Scene::free_light_slot() const
{
    // The lowest empty slot is used, so a gap left by remove_light is filled first: with slots 0,
    // 1 and 2 taken and 1 removed, the next light goes into 1.
    for (int slot = 0; slot < SCENE_MAX_LIGHTS; ++slot)
        if (!lights[slot])
            return slot;
    return -1;
}

void Scene::add_light(Light *light)
{
    // A light not taken stays the caller's.
    const int slot = free_light_slot();
    if (slot >= 0)
        lights[slot].reset(light);
}

std::unique_ptr<Light> Scene::add_light(std::unique_ptr<Light> light)
{
    const int slot = free_light_slot();
    if (slot >= 0)
        lights[slot] = std::move(light);
    // Once moved into a slot `light` is null, so the caller gets null for a light that was taken
    // and the light itself when all slots were full.
    return light;
}

void Scene::add_object(SceneObject *object)
{
    add_object(std::unique_ptr<SceneObject>(object));
}

void Scene::add_object(std::unique_ptr<SceneObject> object)
{
    // Adding opaque A, transparent B and opaque C gives the list C, A, B: opaque objects end up in
    // reverse order of adding, transparent ones in the order added. Alpha is looked at only here,
    // so changing it later does not move the object.
    if (object->material.alpha < 1.0f)
        objects.push_back(std::move(object));
    else
        objects.push_front(std::move(object));
}

void Scene::add_curve(Curve *curve)
{
    add_curve(std::unique_ptr<Curve>(curve));
}

void Scene::add_curve(std::unique_ptr<Curve> curve)
{
    curves.push_back(std::move(curve));
}

void Scene::remove_object(SceneObject *object)
{
    auto it =
        std::find_if(objects.begin(), objects.end(),
                     [object](const std::unique_ptr<SceneObject> &o) { return o.get() == object; });
    if (it != objects.end()) {
        it->release();  // ownership goes back to the caller, who holds `object`
        objects.erase(it);
    }
}

std::unique_ptr<SceneObject> Scene::take_object(const std::string &name)
{
    auto it =
        std::find_if(objects.begin(), objects.end(),
                     [&name](const std::unique_ptr<SceneObject> &o) { return o->name == name; });
    if (it == objects.end())
        return nullptr;
    // Ownership is moved out before the erase, which would otherwise delete the object along with
    // its list entry.
    std::unique_ptr<SceneObject> object = std::move(*it);
    objects.erase(it);
    return object;
}

void Scene::remove_light(Light *light)
{
    for (std::unique_ptr<Light> &slot : lights) {
        // Empty slots hold null, so without the second test a null argument would match the first
        // of them. The other lights keep their slots; nothing is shifted down.
        if (slot.get() == light && light) {
            slot.release();  // the caller owns it again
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
    for (const std::unique_ptr<Light> &l : lights)
        if (l && l->name == name)
            return l.get();
    return nullptr;
}

Light *Scene::get_light_slot(int slot) const
{
    return slot >= 0 && slot < SCENE_MAX_LIGHTS ? lights[slot].get() : nullptr;
}

void Scene::setup_lights(uint32_t time)
{
    // n counts the lights found, not the slots: lights in slots 0, 2 and 5 become GL lights 0, 1
    // and 2, and GL light 3 is switched off.
    int n = 0;
    for (const std::unique_ptr<Light> &l : lights) {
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
    // Without a camera the stored projection stays as it was. With one, set_matrix only stores the
    // new matrix; load_xform_matrices is what sends it to GL.
    if (!active_camera)
        return;
    set_matrix(XFORM_PROJECTION,
               create_projection_matrix(active_camera->get_fov(), SCENE_ASPECT,
                                        active_camera->get_clipping_plane(0),
                                        active_camera->get_clipping_plane(1)),
               0);
}

// With no active camera only the ambient light is set and nothing is drawn. The camera comes
// before the lights because light positions are given to GL as seen through the view. The `::` on
// the first call is needed, as the member set_ambient_light hides the render-state function.
void Scene::render(uint32_t time)
{
    ::set_ambient_light(ambient_light);
    if (!active_camera)
        return;
    active_camera->activate(time);
    setup_lights(time);
    set_projection();
    // One run serves all the objects of this call and ends with it, so nothing it holds carries
    // over to the next frame.
    ObjectRun run;
    for (const std::unique_ptr<SceneObject> &o : objects)
        run.render(*o, time);
}
