// Triangle mesh: cached indices, smooth normals and the plane and box generators.
#include "orvalis/mesh.h"

#include <cstdio>
#include <vector>

Mesh::Mesh() : varr(true), tarr(true), iarr(true), indices_valid(false) {}

Mesh::Mesh(const Vertex *vertices, unsigned vertex_count, const Triangle *triangles,
           unsigned triangle_count)
    : Mesh()
{
    set_data(vertices, vertex_count, triangles, triangle_count);
}

void Mesh::set_data(const Vertex *vertices, unsigned vertex_count, const Triangle *triangles,
                    unsigned triangle_count)
{
    get_mod_vertex_array().set_data(vertices, vertex_count);
    get_mod_triangle_array().set_data(triangles, triangle_count);
}

TriangleArray &Mesh::get_mod_triangle_array()
{
    indices_valid = false;
    return tarr;
}

const IndexArray &Mesh::get_index_array()
{
    if (!indices_valid) {
        iarr = IndexArray(tarr);
        indices_valid = true;
    }
    return iarr;
}

// Summing each face normal straight into its corners' vertex normals, triangle by triangle,
// adds to every vertex the same terms in the same order as walking a per-vertex list of its
// triangles would, without building the lists: the picture effect runs this every frame.
void Mesh::calculate_normals()
{
    const unsigned vertex_count = varr.get_count();
    const unsigned triangle_count = tarr.get_count();
    Vertex *vertices = varr.get_mod_data();
    Triangle *triangles = tarr.get_mod_data();

    for (unsigned i = 0; i < vertex_count; ++i)
        vertices[i].normal = Vector3(0.0f, 0.0f, 0.0f);

    for (unsigned t = 0; t < triangle_count; ++t) {
        Triangle &tri = triangles[t];
        // A corner beyond the vertex array would be read and written out of bounds.
        if (tri.v[0] >= vertex_count || tri.v[1] >= vertex_count || tri.v[2] >= vertex_count)
            continue;
        tri.calculate_normal(vertices, false);
        for (int c = 0; c < 3; ++c)
            vertices[tri.v[c]].normal += tri.normal;
    }

    for (unsigned i = 0; i < vertex_count; ++i)
        vertices[i].normal.normalize();
}

void create_plane(Mesh &mesh, const Plane &plane, const Vector2 &size, int subdivisions)
{
    // 254 subdivisions make 256 x 256 vertices, the most 16-bit indices address; more would
    // wrap the corners onto the wrong vertices.
    if (subdivisions < 0 || subdivisions > 254) {
        std::fprintf(stderr, "create_plane(): %d subdivisions, the plane takes 0 to 254\n",
                     subdivisions);
        return;
    }
    const unsigned n = unsigned(subdivisions) + 2;  // vertices per row and per column
    const unsigned m = n - 1;  // cells per row and per column

    std::vector<Vertex> vertices;
    vertices.reserve(n * n);
    for (unsigned r = 0; r < n; ++r) {
        for (unsigned k = 0; k < n; ++k) {
            const float u = float(k) / float(m);
            const float v = float(r) / float(m);
            Vertex vert(Vector3((u - 0.5f) * size.x, (0.5f - v) * size.y, 0.0f), u, v,
                        Color(1.0f, 1.0f, 1.0f, 1.0f));
            vert.normal = Vector3(0.0f, 0.0f, -1.0f);
            vertices.push_back(vert);
        }
    }

    std::vector<Triangle> triangles;
    triangles.reserve(2 * m * m);
    for (unsigned g = 0; g < m * m; ++g) {
        const unsigned tl = g + g / m;
        const unsigned tr = tl + 1;
        const unsigned bl = tl + n;
        const unsigned br = tr + n;
        triangles.push_back(Triangle(Index(tl), Index(tr), Index(br)));
        triangles.push_back(Triangle(Index(tl), Index(br), Index(bl)));
    }

    mesh.set_data(vertices.data(), unsigned(vertices.size()), triangles.data(),
                  unsigned(triangles.size()));
}

void create_box(Mesh &mesh, const Vector3 &size)
{
    // Each face as the camera sees it from outside: its outward normal, the direction that
    // looks right and the one that looks up (right x up points along the view, into the face).
    struct Face {
        Vector3 normal, right, up;
    };
    const Face faces[6] = {
        {Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0)},
        {Vector3(-1, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0)},
        {Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)},
        {Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(0, 0, -1)},
        {Vector3(0, 0, 1), Vector3(-1, 0, 0), Vector3(0, 1, 0)},
        {Vector3(0, 0, -1), Vector3(1, 0, 0), Vector3(0, 1, 0)},
    };
    const Vector3 half = size * 0.5f;
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    vertices.reserve(24);
    triangles.reserve(12);
    for (const Face &f : faces) {
        const unsigned tl = unsigned(vertices.size());
        for (int r = 0; r < 2; ++r) {
            for (int k = 0; k < 2; ++k) {
                const Vector3 unit =
                    f.normal + f.right * float(2 * k - 1) + f.up * float(1 - 2 * r);
                Vertex vert(Vector3(unit.x * half.x, unit.y * half.y, unit.z * half.z), float(k),
                            float(r), Color(1.0f, 1.0f, 1.0f, 1.0f));
                vert.normal = f.normal;
                vertices.push_back(vert);
            }
        }
        const unsigned tr = tl + 1, bl = tl + 2, br = tl + 3;
        triangles.push_back(Triangle(Index(tl), Index(tr), Index(br)));
        triangles.push_back(Triangle(Index(tl), Index(br), Index(bl)));
    }
    mesh.set_data(vertices.data(), unsigned(vertices.size()), triangles.data(),
                  unsigned(triangles.size()));
}
