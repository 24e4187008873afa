// Geometry arrays: vertices, triangles and 16-bit indices in client memory, optionally mirrored in
// a GL buffer object that is refilled lazily when the contents changed.
#ifndef ORVALIS_GEOMETRY_H
#define ORVALIS_GEOMETRY_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "math/orvmath.h"

struct TexCoord {
    float u, v;

    TexCoord(float u = 0.0f, float v = 0.0f) : u(u), v(v) {}
};

// The element of vertex arrays. Its memory layout is what the draw operations hand to OpenGL as
// interleaved arrays (stride 56), so it is fixed: see the checks below.
struct Vertex {
    Vector3 pos;
    Vector3 normal;
    Color color;
    TexCoord tex[2];  // texture-coordinate sets 0 and 1

    // Origin, zero normal, opaque white, both sets (0, 0).
    Vertex();
    // Normal (0, 1, 0); (u, v) goes into both texture-coordinate sets.
    Vertex(const Vector3 &position, float u, float v, const Color &color);
};

static_assert(sizeof(Vertex) == 56, "Vertex is handed to GL with a stride of 56 bytes");
static_assert(offsetof(Vertex, normal) == 12, "normal at byte 12");
static_assert(offsetof(Vertex, color) == 24, "colour at byte 24");
static_assert(offsetof(Vertex, tex) == 40, "texture-coordinate set 0 at byte 40, set 1 at 48");

// A vertex number; a vertex array addressed by indices holds at most 65536 vertices.
typedef std::uint16_t Index;

struct Triangle {
    Index v[3];  // corners, in order
    Vector3 normal;  // face normal
    std::uint32_t smoothing_group;  // carried for loaders; nothing in the engine reads it

    Triangle(Index first = 0, Index second = 0, Index third = 0);

    // normal = (p1 - p0) x (p2 - p0) of the corners' positions in vertices; unnormalised its
    // length is twice the area. It points out of the front (clockwise-wound) face.
    void calculate_normal(const Vertex *vertices, bool normalize = false);
};

// An array of T (Vertex or Triangle) owning its elements and, when static, a GL array buffer
// that follows them. A dynamic array is never mirrored. Without buffer-object support every
// array is dynamic.
template <class T>
class GeometryArray {
public:
    explicit GeometryArray(bool dynamic = true);
    GeometryArray(const GeometryArray &other);
    GeometryArray &operator=(const GeometryArray &other);
    ~GeometryArray();

    // Copies n elements in; storage is reallocated only when n differs from the count. A static
    // array then uploads them (a new buffer object when the count changed). nullptr: no change.
    void set_data(const T *elements, unsigned n);
    const T *get_data() const { return data.get(); }
    // For changing the elements: marks the buffer object out of sync.
    T *get_mod_data();
    unsigned get_count() const { return count; }
    // Makes the array n elements long for filling in place, as set_data would without the
    // copy: storage is reallocated (default elements) only when n differs from the count, and
    // then a static array drops its buffer object. Uploads nothing; returns get_mod_data().
    T *set_count(unsigned n);

    // Static requests fall back to dynamic without buffer-object support. Uploads nothing.
    void set_dynamic(bool enable);
    bool get_dynamic() const { return dynamic; }

    // GL buffer name for drawing a static array, uploading first when out of sync; 0 for none.
    unsigned get_buffer_object() const;
    // Makes or refills the buffer object of a static array; a dynamic array is left alone.
    // Needs the GL context current.
    void SyncBufferObject() const;

private:
    std::unique_ptr<T[]> data;  // none until the first set_data or set_count
    unsigned count;
    bool dynamic;
    // The buffer object is a cache of the contents, so drawing a read-only array may update it.
    mutable unsigned buffer_object;
    mutable bool vbo_in_sync;
};

typedef GeometryArray<Vertex> VertexArray;
typedef GeometryArray<Triangle> TriangleArray;

// Both instances live in geometry.cpp, next to the GL code.
extern template class GeometryArray<Vertex>;
extern template class GeometryArray<Triangle>;

// 16-bit indices, with the same storage and buffer-object rules as GeometryArray (element-array
// target, 2 bytes per index). The draw operations read indices from client memory.
class IndexArray {
public:
    explicit IndexArray(bool dynamic = true);
    IndexArray(const Index *indices, unsigned count, bool dynamic);
    // The three corners of each triangle in order; takes the triangle array's dynamic flag.
    explicit IndexArray(const TriangleArray &triangles);
    IndexArray(const IndexArray &other);
    IndexArray &operator=(const IndexArray &other);
    ~IndexArray();

    void set_data(const Index *indices, unsigned n);
    const Index *get_data() const { return data.get(); }
    unsigned get_count() const { return count; }

    void set_dynamic(bool enable);
    bool get_dynamic() const { return dynamic; }

    unsigned get_buffer_object() const;
    void SyncBufferObject() const;

private:
    std::unique_ptr<Index[]> data;  // none until the first set_data
    unsigned count;
    bool dynamic;
    mutable unsigned buffer_object;
    mutable bool vbo_in_sync;
};

#endif
