// Cameras: lens bookkeeping, zoom/pan/roll, and the free and look-at view matrices.
#include "orvalis/camera.h"

#include <cmath>

#include "orvalis/renderstate.h"

namespace {

// Computes view matrices from transform nodes and hands them to the render state. Zoom and pan
// move the node, while a roll only turns the up vector away from this fixed direction. A free
// camera inverts its node's position and rotation; a look-at camera instead combines its position,
// a second node's position and the up vector. The matrix is written only by activate, so later
// moves show after another call. Lens values are just stored here.
const Vector3 WORLD_UP(0, 1, 0);

}  // namespace

// ---- BaseCamera ----

BaseCamera::BaseCamera(const Vector3 &position, const Quaternion &rotation)
    : fov(QUARTER_PI), near_clip(1.0f), far_clip(1000.0f), up(0, 1, 0)
{
    set_position(position, XFORM_LOCAL_PRS);
    set_rotation(rotation, XFORM_LOCAL_PRS);
}

BaseCamera::~BaseCamera() = default;

void BaseCamera::set_up_vector(const Vector3 &v)
{
    up = v;
}

void BaseCamera::set_fov(float angle)
{
    fov = angle;
}

float BaseCamera::get_fov() const
{
    return fov;
}

void BaseCamera::set_clipping_planes(float near_dist, float far_dist)
{
    near_clip = near_dist;
    far_clip = far_dist;
}

void BaseCamera::set_clipping_plane(float value, int which)
{
    if (which)
        far_clip = value;
    else
        near_clip = value;
}

float BaseCamera::get_clipping_plane(int which) const
{
    return which ? far_clip : near_clip;
}

void BaseCamera::zoom(float amount, uint32_t time)
{
    const Quaternion inv = get_prs(time).rotation.inverse();
    translate(Vector3(0, 0, amount).transformed(inv), time);
}

// Both directions come from the rotation at `time` before either move is made.
void BaseCamera::pan(const Vector2 &dir, uint32_t time)
{
    const Quaternion inv = get_prs(time).rotation.inverse();
    const Vector3 r = Vector3(1, 0, 0).transformed(inv);
    const Vector3 u = Vector3(0, 1, 0).transformed(inv);
    translate(r * dir.x, XFORM_LOCAL_PRS);
    translate(u * dir.y, XFORM_LOCAL_PRS);
}

void BaseCamera::roll(float angle, uint32_t time)
{
    const Vector3 axis = Vector3(0, 0, 1).transformed(get_prs(time).rotation);
    up = WORLD_UP.transformed(Quaternion(axis, angle));
}

// ---- Camera ----

Camera::Camera() : BaseCamera(Vector3(0, 0, 0), Quaternion(1, 0, 0, 0)) {}

Camera::~Camera() = default;

// Reads position and rotation only, so changing `up`, by roll or directly, leaves this view as it
// is.
void Camera::activate(uint32_t time)
{
    const PRS prs = get_prs(time);
    // Points are moved by -p first, then turned into the camera's frame.
    Matrix4x4 view(prs.rotation.inverse().get_rotation_matrix());
    Matrix4x4 move;
    move.set_translation(-prs.position);
    set_matrix(XFORM_VIEW, view * move, 0);
}

// ---- TargetCamera ----

TargetCamera::TargetCamera(const Vector3 &position, const Vector3 &target_position)
{
    set_position(position, XFORM_LOCAL_PRS);
    fov = QUARTER_PI;
    near_clip = 1.0f;
    far_clip = 1000.0f;
    // A virtual call in a constructor runs this class's version, not an override in a derived
    // class.
    set_target(target_position);
}

TargetCamera::~TargetCamera() = default;

void TargetCamera::set_target(const Vector3 &position)
{
    target.set_position(position, XFORM_LOCAL_PRS);
}

Vector3 TargetCamera::get_target(uint32_t time) const
{
    return target.get_prs(time).position;
}

void TargetCamera::roll(float angle, uint32_t time)
{
    const Vector3 axis = (get_target(time) - get_prs(time).position).normalized();
    // fmod keeps the sign: 1.5 PI turns by 0.5 PI, -1.5 PI by -0.5 PI.
    up = WORLD_UP.transformed(Quaternion(axis, std::fmod(angle, PI)));
}

// The rows are the camera's axes, and the last column moves the eye to the origin. With the eye at
// (0, 0, -5), the target at the origin and up (0, 1, 0), z is (0, 0, 1), x is (1, 0, 0) and the
// target lands at depth 5. Eye and target must differ, and `up` must not be parallel to the line
// between them.
Matrix4x4 TargetCamera::get_view_matrix(uint32_t time) const
{
    const Vector3 e = get_prs(time).position;
    const Vector3 t = get_target(time);
    const Vector3 z = (t - e).normalized();
    const Vector3 x = cross(up, z).normalized();
    const Vector3 y = cross(z, x);
    return Matrix4x4(x.x, x.y, x.z, -dot(x, e), y.x, y.y, y.z, -dot(y, e), z.x, z.y, z.z,
                     -dot(z, e), 0.0f, 0.0f, 0.0f, 1.0f);
}

void TargetCamera::activate(uint32_t time)
{
    set_matrix(XFORM_VIEW, get_view_matrix(time), 0);
}
