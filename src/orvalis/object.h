// Scene objects: a transform node with a mesh, a material and per-object render settings.
#ifndef ORVALIS_OBJECT_H
#define ORVALIS_OBJECT_H

#include <cstdint>
#include <string>

#include <GL/gl.h>

#include "math/orvmath.h"
#include "orvalis/material.h"
#include "orvalis/mesh.h"
#include "orvalis/xformnode.h"

// The unit that gets drawn. render() expects the view, projection and lights to be set; it
// restores depth writes, shade model, blending and the texture units it enabled, but leaves the
// units' combine set-up, the blend function, the material and the matrices as it set them.
class SceneObject : public XFormNode {
public:
    SceneObject();
    explicit SceneObject(const Mesh &mesh);
    SceneObject(const SceneObject &other);  // the mesh copy makes its own buffer objects
    SceneObject &operator=(const SceneObject &other) = default;
    ~SceneObject();

    void set_mesh(const Mesh &m);
    Mesh &get_mod_mesh() { return mesh; }
    const Mesh &get_mesh() const { return mesh; }

    void set_dynamic(bool enable);  // false: drawn from buffer objects from the next render on
    bool get_dynamic() const;

    void set_material(const Material &m) { material = m; }
    Material *get_material_ptr() { return &material; }
    const Material &get_material() const { return material; }

    void set_shading(GLenum mode) { shading = mode; }  // GL_SMOOTH or GL_FLAT
    void set_zwrite(bool enable) { zwrite = enable; }
    void set_blending(bool enable) { blending = enable; }
    void set_blending_mode(GLenum src, GLenum dest)
    {
        src_blend = src;
        dest_blend = dest;
    }
    GLenum get_shading() const { return shading; }
    bool get_zwrite() const { return zwrite; }
    bool get_blending() const { return blending; }

    const Matrix4x4 &get_world_matrix() const { return world_mat; }  // from the last render

    void render(uint32_t time = XFORM_LOCAL_PRS);  // an ObjectRun of this object alone

    Mesh mesh;
    Material material;
    Matrix4x4 world_mat;
    GLenum shading;
    bool zwrite;
    bool blending;
    GLenum src_blend;
    GLenum dest_blend;
    std::string name;
};

// Objects rendered one after another, each exactly as render() would draw it, but with what
// render() restores (depth writes, shade model, blending, the texture units) restored once, when
// the run finishes: switching a texture unit off and on again between two objects costs the
// driver a new set-up. Between two renders of a run the last object's units are still on.
class ObjectRun {
public:
    ObjectRun() = default;
    ObjectRun(const ObjectRun &) = delete;
    ObjectRun &operator=(const ObjectRun &) = delete;
    ~ObjectRun() { finish(); }

    void render(SceneObject &object, uint32_t time = XFORM_LOCAL_PRS);
    void finish();  // restores; the run can go on afterwards

private:
    struct Left {
        int units = 0;  // texture units 0..units-1 on
        bool blending = false;
        bool zwrite_off = false;
        bool flat = false;
    };
    Left left;
};

#endif
