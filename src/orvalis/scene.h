// Scene: owns up to eight lights, cameras, objects and curves, and draws them for a time.
#ifndef ORVALIS_SCENE_H
#define ORVALIS_SCENE_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/light.h"
#include "orvalis/object.h"

const int SCENE_MAX_LIGHTS = 8;

// Everything added is owned and deleted with the scene; remove_* hands ownership back.
// Objects are drawn in list order: opaque ones (alpha 1 when added) first, transparent after.
class Scene {
public:
    typedef std::list<SceneObject *> ObjectList;
    typedef std::list<Camera *> CameraList;
    typedef std::list<Curve *> CurveList;

    Scene();
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    void add_camera(Camera *camera);     // the first one becomes active
    void add_light(Light *light);        // first empty slot; not taken when all eight are full
    void add_object(SceneObject *object);
    void add_curve(Curve *curve);
    void remove_object(SceneObject *object);
    void remove_light(Light *light);
    // Takes the named object out of the scene and hands it over; none when there is no such object.
    std::unique_ptr<SceneObject> take_object(const std::string &name);

    SceneObject *get_object(const std::string &name) const;
    Camera *get_camera(const std::string &name) const;
    Curve *get_curve(const std::string &name) const;
    Light *get_light(const std::string &name) const;
    Light *get_light_slot(int slot) const;  // null for an empty or out-of-range slot

    ObjectList &get_object_list() { return objects; }
    const ObjectList &get_object_list() const { return objects; }
    const CameraList &get_camera_list() const { return cameras; }
    const CurveList &get_curve_list() const { return curves; }

    void set_active_camera(Camera *camera) { active_camera = camera; }
    Camera *get_active_camera() const { return active_camera; }
    void set_ambient_light(const Color &color) { ambient_light = color; }
    const Color &get_ambient_light() const { return ambient_light; }

    // Packs the lights onto GL_LIGHT0, GL_LIGHT1, ... in slot order and switches the next one off.
    void setup_lights(uint32_t time);
    // Ambient light, camera view, lights, projection (aspect always 1.333333), then every object.
    void render(uint32_t time);
    // The projection of the active camera, as render() sets it (nothing without a camera).
    void set_projection() const;

private:
    Light *lights[SCENE_MAX_LIGHTS];
    CameraList cameras;
    ObjectList objects;
    CurveList curves;
    Camera *active_camera;
    Color ambient_light;
};

#endif
