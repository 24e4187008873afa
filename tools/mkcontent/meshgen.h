// Triangle meshes for the content files, built in the engine's coordinates (y up, left-handed):
// a face (a, b, c) is front-facing on the side its normal cross(b - a, c - a) points to.
// The writers convert to the files' z-up axes and winding.
#ifndef MKCONTENT_MESHGEN_H
#define MKCONTENT_MESHGEN_H

#include <functional>
#include <vector>

#include "vecmath.h"

struct MVertex {
    V3 p;
    V2 uv;  // texture coordinates as the engine uses them: (0, 0) is the picture's top-left
};
struct MFace {
    int a, b, c;
};

struct MeshData {
    std::vector<MVertex> v;
    std::vector<MFace> f;

    void append(const MeshData &o);
    MeshData &translate(V3 d);
    MeshData &scale(V3 s);
    MeshData &rotate(const M3 &m);
    MeshData &flip();  // turns every face to the other side
    MeshData &drop_unused();  // removes vertices no face uses (the poles' spares)
    void bounds(V3 &lo, V3 &hi) const;
    float max_radius() const;  // largest distance of a vertex from the local origin
};

// Surface from a parameter grid u, v in 0..1 with nu x nv cells; texture coordinates are
// (u * tile_u, v * tile_v). `core` gives, for a parameter pair, a point inside the surface:
// faces end up facing away from it (outward) or towards it (inward). Zero-area faces are dropped.
MeshData grid_surface(int nu, int nv, const std::function<V3(float, float)> &pos,
                      const std::function<V3(float, float)> &core, float tile_u, float tile_v,
                      bool outward = true);

MeshData make_sphere(float radius, int segments, int rings);
// The texture's v = 0 lies at the tube angle v_phase (radians; 0 is the outer equator).
MeshData make_torus(float major, float minor, int nu, int nv, float tile_u, float tile_v,
                    bool inward = false, float v_phase = 0);
// Tube around a closed loop given by `path(s)`, s in 0..1 (path(0) == path(1)); radius may vary.
MeshData make_loop_tube(const std::function<V3(float)> &path,
                        const std::function<float(float)> &radius, int samples, int sides,
                        float tile_u, float tile_v);
// Tube along an open path from path(0) to path(1), closed with pointed or flat ends by the radius.
MeshData make_open_tube(const std::function<V3(float)> &path,
                        const std::function<float(float)> &radius, int samples, int sides,
                        float tile_u, float tile_v);
// Surface of revolution about the y axis; the profile runs (radius, height) from the bottom to the
// top. A point given twice makes a sharp edge there.
MeshData make_lathe(const std::vector<V2> &profile, int segments, float tile_u, float tile_v);
MeshData make_box(V3 lo, V3 hi, float texel_size);  // texture repeats every texel_size units
// Flat square grid in the xz plane facing up (+y), centred on the origin.
MeshData make_ground(float size, int cells, float tile);

#endif
