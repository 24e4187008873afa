// Transform nodes: key search and interpolation, setters, motion controller evaluation.
#include "orvalis/xformnode.h"

#include <algorithm>
#include <cmath>

#include "orvalis/curve.h"

namespace {

// Must stay above zero: add_key writes the first key without a capacity check, and doubling zero
// would never grow the array.
const int INITIAL_KEY_CAPACITY = 5;

const Vector3 AXIS_X(1, 0, 0);
const Vector3 AXIS_Y(0, 1, 0);
const Vector3 AXIS_Z(0, 0, 1);

// Zeroes the components whose axis bit is missing from flags, so one controller can drive a chosen
// set of axes.
Vector3 mask_axes(Vector3 v, int flags)
{
    if (!(flags & CTRL_X))
        v.x = 0.0f;
    if (!(flags & CTRL_Y))
        v.y = 0.0f;
    if (!(flags & CTRL_Z))
        v.z = 0.0f;
    return v;
}

}  // namespace

// The components are the angles about X, Y and Z. Quaternion products do not commute, so this
// order is part of the meaning of the angles; set_rotation, rotate and the rotation controllers
// share it by calling here.
Quaternion euler_quaternion(const Vector3 &e)
{
    return Quaternion(AXIS_X, e.x) * Quaternion(AXIS_Y, e.y) * Quaternion(AXIS_Z, e.z);
}

// ---- PRS and Key ----

PRS::PRS() : position(0, 0, 0), rotation(), scale(1, 1, 1) {}

PRS::PRS(const Vector3 &p, const Quaternion &r, const Vector3 &s)
    : position(p), rotation(r), scale(s)
{
}

// Scales column j of the rotation by the scale of axis j and puts the position in the last column.
// For column vectors, scaling thus acts first, then rotation, then translation: with no rotation,
// scale x 2 and position x 5, the point x = 1 goes to 7.
Matrix4x4 PRS::get_matrix() const
{
    const Matrix3x3 r = rotation.get_rotation_matrix();
    const float sc[3] = {scale.x, scale.y, scale.z};
    const float tr[3] = {position.x, position.y, position.z};
    Matrix4x4 m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j] * sc[j];
        m[i][3] = tr[i];
    }
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
    return m;
}

Key::Key() : PRS(), time(0) {}

Key::Key(const PRS &prs, uint32_t t) : PRS(prs), time(t) {}

// ---- MotionController ----

MotionController::MotionController(int type, int mode)
    : curve(nullptr),
      freq(1.0f),
      ampl(1.0f),
      phase(0.0f),
      start_time(0),
      end_time(0),
      time_mode(mode),
      ctrl_type(type),
      axis_flags(CTRL_X | CTRL_Y | CTRL_Z)
{
}

MotionController::MotionController(Curve *c, uint32_t start, uint32_t end, int mode)
    : curve(c),
      freq(1.0f),
      ampl(1.0f),
      phase(0.0f),
      start_time(start),
      end_time(end),
      time_mode(mode),
      ctrl_type(CTRL_CURVE),
      axis_flags(CTRL_X | CTRL_Y | CTRL_Z)
{
}

// The wave is ampl * sin((seconds + phase) * freq), so phase is in seconds and freq in radians per
// second. With freq 2, ampl 3 and phase 0.5, time 1000 gives 3 * sin(3).
void MotionController::set_sin_func(float f, float a, float p)
{
    freq = f;
    ampl = a;
    phase = p;
}

// Both functions receive the time in seconds at each eval and take precedence over the fixed
// numbers. An empty one leaves its fixed number in force; phase has no function.
void MotionController::set_sin_func(ScalarFunc f, ScalarFunc a)
{
    freq_func = std::move(f);
    ampl_func = std::move(a);
}

// Maps t through time_mode first, then lets ctrl_type choose the source of the value. A missing
// curve or an unknown type gives the zero vector.
Vector3 MotionController::eval(uint32_t t) const
{
    switch (time_mode) {
    case TIME_FREE:
        break;
    // With start_time 100 and end_time 400, t = 1000 becomes 100 + 900 % 400 = 200.
    case TIME_WRAP:
        // The period is end_time itself; a zero period leaves the time alone.
        if (end_time != 0)
            t = start_time + (t - start_time) % end_time;
        break;
    default:
        if (t < start_time)
            t = start_time;
        if (t > end_time)
            t = end_time;
        break;
    }

    switch (ctrl_type) {
    case CTRL_CURVE: {
        if (!curve)
            return Vector3(0, 0, 0);
        // Converted before subtracting, so that a free-running t ahead of start_time gives a
        // negative fraction instead of wrapping around as unsigned. From 1000 to 3000, t = 1500
        // gives 0.25.
        const double span = static_cast<double>(end_time) - static_cast<double>(start_time);
        const double f = (static_cast<double>(t) - static_cast<double>(start_time)) / span;
        return mask_axes(curve->interpolate(static_cast<float>(f)), axis_flags);
    }
    case CTRL_SIN:
    case CTRL_COS: {
        const double sec = static_cast<double>(t) / 1000.0;
        const float s = static_cast<float>(sec);
        const double fr = freq_func ? freq_func(s) : freq;
        const double am = ampl_func ? ampl_func(s) : ampl;
        const double arg = (sec + phase) * fr;
        const float w =
            static_cast<float>((ctrl_type == CTRL_SIN ? std::sin(arg) : std::cos(arg)) * am);
        // The same wave value goes to all three axes, and axis_flags picks which of them keep it.
        return mask_axes(Vector3(w, w, w), axis_flags);
    }
    default:
        return Vector3(0, 0, 0);
    }
}

// ---- XFormNode ----

XFormNode::XFormNode()
    : keys(std::make_unique<Key[]>(INITIAL_KEY_CAPACITY)),
      key_count(0),
      key_capacity(INITIAL_KEY_CAPACITY),
      use_controllers(false)
{
}

// Gives the copy its own key array of the same capacity, so the two nodes can be edited
// independently. Only the first key_count slots hold keys and need copying.
XFormNode::XFormNode(const XFormNode &o)
    : local_prs(o.local_prs),
      keys(std::make_unique<Key[]>(o.key_capacity)),
      key_count(o.key_count),
      key_capacity(o.key_capacity),
      translation_controllers(o.translation_controllers),
      rotation_controllers(o.rotation_controllers),
      scaling_controllers(o.scaling_controllers),
      use_controllers(o.use_controllers)
{
    std::copy(o.keys.get(), o.keys.get() + o.key_count, keys.get());
}

XFormNode &XFormNode::operator=(const XFormNode &o)
{
    if (this == &o)
        return *this;
    // Allocated and filled before any member changes, so a failed allocation here leaves this node
    // as it was.
    auto copy = std::make_unique<Key[]>(o.key_capacity);
    std::copy(o.keys.get(), o.keys.get() + o.key_count, copy.get());
    keys = std::move(copy);
    key_count = o.key_count;
    key_capacity = o.key_capacity;
    local_prs = o.local_prs;
    translation_controllers = o.translation_controllers;
    rotation_controllers = o.rotation_controllers;
    scaling_controllers = o.scaling_controllers;
    use_controllers = o.use_controllers;
    return *this;
}

XFormNode::~XFormNode() = default;

// Stores a copy, so later changes to the caller's controller do not reach the node. Controllers of
// one kind are applied by get_prs in the order added.
void XFormNode::add_controller(const MotionController &controller, int kind)
{
    switch (kind) {
    case CTRL_TRANSLATION:
        translation_controllers.push_back(controller);
        break;
    case CTRL_ROTATION:
        rotation_controllers.push_back(controller);
        break;
    case CTRL_SCALING:
        scaling_controllers.push_back(controller);
        break;
    default:
        break;
    }
    use_controllers = true;
}

ControllerList &XFormNode::get_controllers(int kind)
{
    if (kind == CTRL_TRANSLATION)
        return translation_controllers;
    if (kind == CTRL_ROTATION)
        return rotation_controllers;
    return scaling_controllers;
}

const ControllerList &XFormNode::get_controllers(int kind) const
{
    // The cast is sound because the other overload only picks a list and changes nothing.
    return const_cast<XFormNode *>(this)->get_controllers(kind);
}

// Binary search that relies on the keys being in strictly ascending time order. It returns the
// exact key, else the first later one, else the last; -1 only when there are none. With keys at
// 100, 200 and 300, time 150 gives index 1 and time 400 gives index 2. Callers must compare the
// time themselves.
int XFormNode::find_key(uint32_t t) const
{
    if (key_count == 0)
        return -1;
    int lo = 0, hi = key_count;  // answer in [lo, hi]
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const uint32_t kt = keys[mid].time;
        if (kt == t)
            return mid;
        if (kt < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    // When t is past the last key, lo ends one beyond the array and is pulled back to a valid
    // index.
    return lo < key_count ? lo : key_count - 1;
}

// Keeps the order and uniqueness of times that find_key needs: a key at an existing time replaces
// that key's transform instead of adding a second one.
void XFormNode::add_key(const Key &key)
{
    if (key_count == 0) {
        keys[0] = key;
        key_count = 1;
        return;
    }
    const int k = find_key(key.time);
    if (keys[k].time == key.time) {
        static_cast<PRS &>(keys[k]) = key;
        return;
    }
    // k is an index, not a pointer, so it stays valid when the array moves.
    if (key_count == key_capacity) {
        const int capacity = key_capacity * 2;
        auto grown = std::make_unique<Key[]>(capacity);
        std::copy(keys.get(), keys.get() + key_count, grown.get());
        keys = std::move(grown);
        key_capacity = capacity;
    }
    // find_key gives an earlier key only when the new time is past the end. With keys at 100, 200
    // and 300, time 150 goes in at 1 and time 400 at 3.
    const int pos = keys[k].time < key.time ? k + 1 : k;
    // Copies from the back because the ranges overlap; going forward would overwrite keys before
    // they were moved.
    std::copy_backward(keys.get() + pos, keys.get() + key_count, keys.get() + key_count + 1);
    keys[pos] = key;
    ++key_count;
}

// Exact matches only. The pointer goes stale when add_key grows or shifts the array, when
// delete_key closes a gap, or when the node is assigned to.
Key *XFormNode::get_key(uint32_t time)
{
    const int k = find_key(time);
    return k >= 0 && keys[k].time == time ? &keys[k] : nullptr;
}

const Key *XFormNode::get_key(uint32_t time) const
{
    return const_cast<XFormNode *>(this)->get_key(time);
}

void XFormNode::delete_key(uint32_t time)
{
    const int k = find_key(time);
    if (k < 0 || keys[k].time != time)
        return;
    // Closes the gap by shifting the later keys down one place; the capacity stays as it is.
    std::copy(keys.get() + k + 1, keys.get() + key_count, keys.get() + k);
    --key_count;
}

// Common target of the setters: the local transform for XFORM_LOCAL_PRS, else the key at exactly
// that time. Without such a key it gives null and the setters do nothing; none of them creates a
// key.
PRS *XFormNode::target_prs(uint32_t time)
{
    if (time == XFORM_LOCAL_PRS)
        return &local_prs;
    return get_key(time);
}

void XFormNode::set_position(const Vector3 &p, uint32_t time)
{
    if (PRS *prs = target_prs(time))
        prs->position = p;
}

void XFormNode::set_rotation(const Quaternion &q, uint32_t time)
{
    if (PRS *prs = target_prs(time))
        prs->rotation = q;
}

void XFormNode::set_rotation(const Vector3 &e, uint32_t time)
{
    if (PRS *prs = target_prs(time))
        prs->rotation = euler_quaternion(e);
}

void XFormNode::set_scaling(const Vector3 &s, uint32_t time)
{
    if (PRS *prs = target_prs(time))
        prs->scale = s;
}

void XFormNode::translate(const Vector3 &v, uint32_t time)
{
    if (PRS *prs = target_prs(time))
        prs->position += v;
}

void XFormNode::rotate(const Quaternion &q, uint32_t time)
{
    // The new rotation is multiplied on the left of the current one, as for the rotation
    // controllers in get_prs.
    if (PRS *prs = target_prs(time))
        prs->rotation = q * prs->rotation;
}

void XFormNode::rotate(const Vector3 &e, uint32_t time)
{
    if (PRS *prs = target_prs(time))
        prs->rotation = euler_quaternion(e) * prs->rotation;
}

void XFormNode::rotate(const Matrix3x3 &m, uint32_t time)
{
    // Rounding can push a radicand just below zero; that must not turn the rotation into NaN.
    auto root = [](float v) { return std::sqrt(v > 0.0f ? v : 0.0f); };
    const float s = root(m[0][0] + m[1][1] + m[2][2] + 1.0f) / 2.0f;
    const float two_s2 = 2.0f * s * s;
    const float x = root((m[0][0] + 1.0f - two_s2) / 2.0f);
    const float y = root((m[1][1] + 1.0f - two_s2) / 2.0f);
    const float z = root((m[2][2] + 1.0f - two_s2) / 2.0f);
    rotate(Quaternion(s, x, y, z), time);
}

void XFormNode::scale(const Vector3 &s, uint32_t time)
{
    if (PRS *prs = target_prs(time)) {
        prs->scale.x *= s.x;
        prs->scale.y *= s.y;
        prs->scale.z *= s.z;
    }
}

// XFORM_LOCAL_PRS returns the local transform alone, without keys or controllers. For other times,
// existing keys replace the local transform rather than add to it.
PRS XFormNode::get_prs(uint32_t t) const
{
    if (t == XFORM_LOCAL_PRS)
        return local_prs;

    PRS prs = local_prs;
    if (key_count > 0) {
        const int k = find_key(t);
        const Key &kk = keys[k];
        if (kk.time == t)
            return kk;
        const Key *start;
        const Key *end;
        // find_key returns an earlier key only past the last one, so the last key is held.
        // Otherwise kk is the first later key and its predecessor starts the segment; before the
        // first key, that key is held.
        if (kk.time < t) {
            start = end = &kk;
        } else {
            end = &kk;
            start = k > 0 ? &keys[k - 1] : &kk;
        }
        if (start == end) {
            prs = *start;
        } else {
            // Here start->time < t < end->time, so the unsigned differences cannot wrap and the
            // divisor is not zero. Keys at 1000 and 3000 with t = 1500 give f = 0.25, which takes
            // a position x from 0 to 8 to 2.
            const float f = static_cast<float>(static_cast<double>(t - start->time) /
                                               static_cast<double>(end->time - start->time));
            prs.position = start->position + (end->position - start->position) * f;
            prs.scale = start->scale + (end->scale - start->scale) * f;
            prs.rotation = slerp(start->rotation, end->rotation, f);
        }
    }

    // Controllers act on top of the result so far: translations add, rotations multiply on the
    // left, scales multiply per axis. A translation of 0 and a scale of 1 therefore change
    // nothing.
    if (use_controllers) {
        for (const MotionController &c : translation_controllers)
            prs.position += c.eval(t);
        for (const MotionController &c : rotation_controllers)
            prs.rotation = euler_quaternion(c.eval(t)) * prs.rotation;
        for (const MotionController &c : scaling_controllers) {
            const Vector3 v = c.eval(t);
            prs.scale.x *= v.x;
            prs.scale.y *= v.y;
            prs.scale.z *= v.z;
        }
    }
    return prs;
}
