// Transform nodes: own position/rotation/scale, time-sorted keyframes and procedural motion controllers.
#ifndef ORVALIS_XFORMNODE_H
#define ORVALIS_XFORMNODE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "math/orvmath.h"

class Curve;

// Not a time: selects a node's own values, without keys or controllers.
const uint32_t XFORM_LOCAL_PRS = 0xFFFFFFFFu;

struct PRS {
    Vector3 position;  // (0, 0, 0)
    Quaternion rotation;  // identity
    Vector3 scale;  // (1, 1, 1)

    PRS();
    PRS(const Vector3 &position, const Quaternion &rotation, const Vector3 &scale);

    Matrix4x4 get_matrix() const;  // translation x rotation x scale: a point is scaled first
};

struct Key : PRS {
    uint32_t time;  // milliseconds

    Key();
    Key(const PRS &prs, uint32_t time);
};

enum TimeMode { TIME_WRAP = 0, TIME_CLAMP = 1, TIME_FREE = 2 };
enum ControllerType { CTRL_CURVE = 0, CTRL_SIN = 1, CTRL_COS = 2 };
enum ControllerKind { CTRL_TRANSLATION = 0, CTRL_ROTATION = 1, CTRL_SCALING = 2 };
enum { CTRL_X = 1, CTRL_Y = 2, CTRL_Z = 4 };

// Procedural motion added on top of a node's keyed values. Sine and cosine controllers need
// set_sin_func(freq, ampl, phase) before use; the phase is in seconds, added before the frequency.
class MotionController {
public:
    typedef std::function<float(float)> ScalarFunc;  // of the time in seconds

    MotionController(int type = CTRL_CURVE, int time_mode = TIME_CLAMP);
    MotionController(Curve *curve, uint32_t start_time, uint32_t end_time, int time_mode);

    void set_curve(Curve *c) { curve = c; }
    void set_time_range(uint32_t start, uint32_t end)
    {
        start_time = start;
        end_time = end;
    }
    void set_time_mode(int mode) { time_mode = mode; }
    void set_controller_type(int type) { ctrl_type = type; }
    void set_control_axis(int flags) { axis_flags = flags; }
    void set_sin_func(float freq, float ampl, float phase);
    void set_sin_func(ScalarFunc freq_func, ScalarFunc ampl_func);

    Curve *get_curve() const { return curve; }
    uint32_t get_start_time() const { return start_time; }
    uint32_t get_end_time() const { return end_time; }
    int get_time_mode() const { return time_mode; }
    int get_controller_type() const { return ctrl_type; }
    int get_control_axis() const { return axis_flags; }

    Vector3 eval(uint32_t time) const;

    Curve *curve;  // not owned
    float freq;
    float ampl;
    float phase;  // seconds
    ScalarFunc freq_func;
    ScalarFunc ampl_func;
    uint32_t start_time;
    uint32_t end_time;  // with TIME_WRAP: the period
    int time_mode;
    int ctrl_type;
    int axis_flags;
};

typedef std::vector<MotionController> ControllerList;

// A place in the world: own PRS, keyframes and controllers. Plain base of objects, lights and
// cameras; no hierarchy. Setters act on the own PRS at XFORM_LOCAL_PRS, otherwise on the key at
// exactly that time (never creating one).
class XFormNode {
public:
    XFormNode();
    XFormNode(const XFormNode &other);
    XFormNode &operator=(const XFormNode &other);
    ~XFormNode();

    void add_controller(const MotionController &controller, int kind);
    ControllerList &get_controllers(int kind);
    const ControllerList &get_controllers(int kind) const;
    bool get_use_controllers() const { return use_controllers; }

    void add_key(const Key &key);
    Key *get_key(uint32_t time);  // exact time, or null
    const Key *get_key(uint32_t time) const;
    void delete_key(uint32_t time);
    int get_key_count() const { return key_count; }
    int get_key_capacity() const { return key_capacity; }
    const Key &get_key_at(int index) const { return keys[index]; }  // in time order

    void set_position(const Vector3 &p, uint32_t time = XFORM_LOCAL_PRS);
    void set_rotation(const Quaternion &q, uint32_t time = XFORM_LOCAL_PRS);
    void set_rotation(const Vector3 &euler, uint32_t time = XFORM_LOCAL_PRS);  // radians
    void set_scaling(const Vector3 &s, uint32_t time = XFORM_LOCAL_PRS);
    void translate(const Vector3 &v, uint32_t time = XFORM_LOCAL_PRS);
    void rotate(const Quaternion &q, uint32_t time = XFORM_LOCAL_PRS);  // rotation = q x rotation
    void rotate(const Vector3 &euler, uint32_t time = XFORM_LOCAL_PRS);
    void rotate(const Matrix3x3 &m, uint32_t time = XFORM_LOCAL_PRS);  // from m's diagonal only
    void scale(const Vector3 &s, uint32_t time = XFORM_LOCAL_PRS);

    PRS get_prs(uint32_t time = XFORM_LOCAL_PRS) const;

    PRS local_prs;

protected:
    // Index of the key at time t, else of the first later key, else of the last; -1 without keys.
    int find_key(uint32_t t) const;
    PRS *target_prs(uint32_t time);

    std::unique_ptr<Key[]> keys;
    int key_count;
    int key_capacity;
    ControllerList translation_controllers;
    ControllerList rotation_controllers;
    ControllerList scaling_controllers;
    bool use_controllers;
};

// Qx(e.x) x Qy(e.y) x Qz(e.z).
Quaternion euler_quaternion(const Vector3 &euler);

#endif
