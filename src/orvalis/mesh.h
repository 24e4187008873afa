// Triangle mesh: vertex and triangle arrays, the index array derived from the triangles on demand,
// smooth vertex normals, and generators of a subdivided rectangle and a box.
#ifndef ORVALIS_MESH_H
#define ORVALIS_MESH_H

#include "math/orvmath.h"
#include "orvalis/geometry.h"

class Mesh {
public:
    // Three empty dynamic arrays.
    Mesh();
    Mesh(const Vertex *vertices, unsigned vertex_count, const Triangle *triangles,
         unsigned triangle_count);

    // A null pointer leaves that array as it was; the cached indices become invalid either way.
    void set_data(const Vertex *vertices, unsigned vertex_count, const Triangle *triangles,
                  unsigned triangle_count);

    const VertexArray &get_vertex_array() const { return varr; }
    VertexArray &get_mod_vertex_array() { return varr; }  // indices stay valid
    const TriangleArray &get_triangle_array() const { return tarr; }
    TriangleArray &get_mod_triangle_array();  // invalidates the cached indices

    // Three corners per triangle, rebuilt only after the triangles may have changed.
    const IndexArray &get_index_array();

    // Smooth normals: each vertex gets the normalised sum of the unnormalised face normals of the
    // triangles using it (area weighted), in triangle order. Both arrays go out of sync.
    void calculate_normals();

private:
    VertexArray varr;
    TriangleArray tarr;
    IndexArray iarr;
    bool indices_valid;
};

// Fills mesh with a size.x by size.y rectangle in z = 0 centred on the origin, facing -z, made of
// (subdivisions + 1)^2 cells of two triangles; vertices row by row from the top-left, texture
// coordinates (0, 0) there to (1, 1) at the bottom-right, every normal (0, 0, -1). plane is not
// used. Negative subdivisions, and vertex counts beyond what 16-bit indices address
// (subdivisions >= 255), are refused with a line on stderr; the mesh is left as it was.
void create_plane(Mesh &mesh, const Plane &plane, const Vector2 &size, int subdivisions);

// Fills mesh with a size.x by size.y by size.z box centred on the origin: six faces of four
// vertices and two triangles each, in the order +x, -x, +y, -y, +z, -z, so that every face
// keeps its own flat normal (pointing out) and a whole texture. Each face is laid out as the
// plane is, seen from outside with the engine's camera: vertices from the top-left, texture
// coordinates (0, 0) there to (1, 1) at the bottom-right, triangles wound as the plane's (so
// the front faces, facing out, survive back-face culling). The top face (+y) has its top edge
// towards +z, the bottom face (-y) towards -z; the side faces have +y up. Colour white.
void create_box(Mesh &mesh, const Vector3 &size);

#endif
