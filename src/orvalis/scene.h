// Scene: owns up to eight lights, cameras, objects and curves, and draws them for a time.
#ifndef ORVALIS_SCENE_H
#define ORVALIS_SCENE_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <string>

#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/curve.h"
#include "orvalis/light.h"
#include "orvalis/object.h"

const int SCENE_MAX_LIGHTS = 8;

// A look at a list of things a scene owns: iterating gives borrowed plain pointers, in list
// order. It stays valid as long as the scene; adding or removing does not disturb it.
template <class T>
class BorrowedList {
public:
    typedef std::list<std::unique_ptr<T>> Owned;

    class const_iterator {
    public:
        typedef std::bidirectional_iterator_tag iterator_category;
        typedef T *value_type;
        typedef std::ptrdiff_t difference_type;
        typedef void pointer;
        typedef T *reference;

        const_iterator() = default;
        explicit const_iterator(typename Owned::const_iterator at) : at(at) {}
        T *operator*() const { return at->get(); }
        const_iterator &operator++()
        {
            ++at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++at;
            return was;
        }
        const_iterator &operator--()
        {
            --at;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --at;
            return was;
        }
        bool operator==(const const_iterator &o) const { return at == o.at; }
        bool operator!=(const const_iterator &o) const { return at != o.at; }

    private:
        typename Owned::const_iterator at;
    };
    typedef const_iterator iterator;

    explicit BorrowedList(const Owned &owned) : owned(&owned) {}
    const_iterator begin() const { return const_iterator(owned->begin()); }
    const_iterator end() const { return const_iterator(owned->end()); }
    std::size_t size() const { return owned->size(); }
    bool empty() const { return owned->empty(); }
    T *front() const { return owned->front().get(); }
    T *back() const { return owned->back().get(); }

private:
    const Owned *owned;
};

// Everything added is owned and deleted with the scene; remove_* hands ownership back. The
// get_* operations and the lists lend plain pointers that live as long as the scene holds them.
// Objects are drawn in list order: opaque ones (alpha 1 when added) first, transparent after.
class Scene {
public:
    typedef BorrowedList<SceneObject> ObjectList;
    typedef BorrowedList<Camera> CameraList;
    typedef BorrowedList<Curve> CurveList;

    Scene();
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // The plain-pointer forms take ownership of what they are given, as the others do.
    void add_camera(Camera *camera);  // the first one becomes active
    void add_camera(std::unique_ptr<Camera> camera);
    void add_light(Light *light);  // first empty slot; not taken when all eight are full
    // The same; a light not taken (all eight full) is handed back, else none.
    std::unique_ptr<Light> add_light(std::unique_ptr<Light> light);
    void add_object(SceneObject *object);
    void add_object(std::unique_ptr<SceneObject> object);
    void add_curve(Curve *curve);
    void add_curve(std::unique_ptr<Curve> curve);
    // Takes the first entry of `object` out; the caller owns it from then on.
    void remove_object(SceneObject *object);
    // Empties the light's slot; the caller owns the light from then on.
    void remove_light(Light *light);
    // Takes the named object out of the scene and hands it over; none when there is no such object.
    std::unique_ptr<SceneObject> take_object(const std::string &name);

    SceneObject *get_object(const std::string &name) const;
    Camera *get_camera(const std::string &name) const;
    Curve *get_curve(const std::string &name) const;
    Light *get_light(const std::string &name) const;
    Light *get_light_slot(int slot) const;  // null for an empty or out-of-range slot

    ObjectList get_object_list() const { return ObjectList(objects); }
    CameraList get_camera_list() const { return CameraList(cameras); }
    CurveList get_curve_list() const { return CurveList(curves); }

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
    int free_light_slot() const;  // -1 when all eight are taken

    std::unique_ptr<Light> lights[SCENE_MAX_LIGHTS];
    ObjectList::Owned objects;
    CameraList::Owned cameras;
    CurveList::Owned curves;
    Camera *active_camera;  // one of `cameras`, or none
    Color ambient_light;
};

#endif
