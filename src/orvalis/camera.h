// Cameras: a lens and up vector on a transform node; free and target (look-at) cameras.
#ifndef ORVALIS_CAMERA_H
#define ORVALIS_CAMERA_H

#include <cstdint>
#include <string>

#include "math/orvmath.h"
#include "orvalis/xformnode.h"

class BaseCamera : public XFormNode {
public:
    BaseCamera(const Vector3 &position, const Quaternion &rotation);
    virtual ~BaseCamera();

    virtual void set_up_vector(const Vector3 &v);
    virtual void set_fov(float angle);  // vertical, radians
    virtual float get_fov() const;
    virtual void set_clipping_planes(float near_dist, float far_dist);
    virtual void set_clipping_plane(float value, int which);  // 0 near, non-zero far
    virtual float get_clipping_plane(int which) const;
    virtual void zoom(float amount, uint32_t time);  // moves the key at `time` (or own position)
    virtual void pan(const Vector2 &dir, uint32_t time);  // always moves the own position
    virtual void roll(float angle, uint32_t time);  // replaces `up`; does not accumulate

    const Vector3 &get_up_vector() const { return up; }

    float fov;
    float near_clip;
    float far_clip;
    Vector3 up;
};

// Free camera: its orientation is the node's rotation.
class Camera : public BaseCamera {
public:
    Camera();
    ~Camera() override;

    // Writes the render-state layer's view matrix for `time`.
    virtual void activate(uint32_t time);

    std::string name;
};

// Looks from its node's position at the target node's position.
class TargetCamera : public Camera {
public:
    TargetCamera(const Vector3 &position = Vector3(0, 0, 0),
                 const Vector3 &target = Vector3(0, 0, 0));
    ~TargetCamera() override;

    void roll(float angle, uint32_t time) override;  // angle taken modulo PI
    void activate(uint32_t time) override;
    virtual void set_target(const Vector3 &position);
    virtual Vector3 get_target(uint32_t time) const;

    // Row-major view matrix for `time` (what activate writes).
    Matrix4x4 get_view_matrix(uint32_t time) const;

    XFormNode target;
};

#endif
