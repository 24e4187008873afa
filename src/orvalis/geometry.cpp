// Geometry arrays: element storage and the lazy buffer-object mirror of static arrays.
#include "orvalis/geometry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "orvalis/glext.h"
#include "orvalis/log.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"

// Keeps vertices, triangles and indices in client memory and, for static arrays, copies them into
// a GL buffer object. set_data stores the elements and uploads them at once, while set_count and
// get_mod_data only clear vbo_in_sync and leave the upload to the next get_buffer_object or
// SyncBufferObject. A buffer object is refilled in place while the element count stays the same,
// and is dropped and made anew when a static array changes its count. Uploading, and deleting a
// buffer that exists, need the GL context current.
Vertex::Vertex() : pos(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f), color(1.0f, 1.0f, 1.0f, 1.0f) {}

Vertex::Vertex(const Vector3 &position, float u, float v, const Color &color)
    : pos(position), normal(0.0f, 1.0f, 0.0f), color(color)
{
    tex[0] = TexCoord(u, v);
    tex[1] = TexCoord(u, v);
}

Triangle::Triangle(Index first, Index second, Index third)
    : normal(0.0f, 0.0f, 0.0f), smoothing_group(0)
{
    v[0] = first;
    v[1] = second;
    v[2] = third;
}

// The corners index straight into vertices without a range check, so the array must reach past the
// largest of them. For corners at (0, 0, 0), (2, 0, 0) and (0, 3, 0) the result is (0, 0, 6),
// twice the area of 3. Corners on one line give a zero vector.
void Triangle::calculate_normal(const Vertex *vertices, bool normalize)
{
    const Vector3 &p0 = vertices[v[0]].pos;
    const Vector3 &p1 = vertices[v[1]].pos;
    const Vector3 &p2 = vertices[v[2]].pos;
    normal = cross(p1 - p0, p2 - p0);
    if (normalize)
        normal.normalize();
}

namespace {

bool have_buffer_objects()
{
    return get_system_capabilities().vertex_buffers;
}

// Fills an existing buffer object of the array's size through a write-only mapping; returns
// false when the mapping failed (the buffer is unbound either way).
bool refill_buffer(GLenum target, GLuint buffer, const void *src, std::size_t bytes)
{
    bind_buffer(target, buffer);
    // Mapping gives access to the storage the buffer already has and cannot resize it, so bytes
    // must equal the size it was created with. The callers drop the buffer on a count change to
    // keep this true.
    void *dst = gl_map_buffer(target, GL_WRITE_ONLY_ARB);
    if (!dst) {
        bind_buffer(target, 0);
        return false;
    }
    if (bytes)
        std::memcpy(dst, src, bytes);
    gl_unmap_buffer(target);
    bind_buffer(target, 0);
    return true;
}

void create_buffer(GLenum target, GLuint *buffer, const void *src, std::size_t bytes)
{
    gl_gen_buffers(1, buffer);
    bind_buffer(target, *buffer);
    gl_buffer_data(target, GLsizeiptrARB(bytes), src, GL_STATIC_DRAW_ARB);
    // While a buffer is bound to the array target, GL reads client array pointers as offsets into
    // it, so no binding is left behind after an upload.
    bind_buffer(target, 0);
}

// Storage for n elements, default-initialised as new T[n] makes them: indices are not zeroed
// first, since every caller overwrites them at once.
template <class T>
std::unique_ptr<T[]> fresh_storage(std::size_t n)
{
    return std::unique_ptr<T[]>(new T[n]);
}

// Copies n elements into the array's storage, which is reallocated only when n differs from the
// count; returns whether it did. The old storage goes only after the copy: src may point into it.
template <class T>
bool store_elements(std::unique_ptr<T[]> &data, unsigned &count, const T *src, unsigned n)
{
    // Compared before count is overwritten below, because the callers use the answer to decide
    // whether the buffer object still has the right size.
    const bool count_changed = n != count;
    if (!data || count_changed) {
        std::unique_ptr<T[]> fresh = fresh_storage<T>(n);
        std::copy(src, src + n, fresh.get());
        data = std::move(fresh);
    } else if (src != data.get()) {
        std::copy(src, src + n, data.get());
    }
    count = n;
    return count_changed;
}

void delete_buffer(unsigned &buffer)
{
    // Name 0 means no buffer, so an array that was never uploaded makes no GL call here. The
    // render-state layer is told first, since GL may give a deleted name to a later buffer.
    if (buffer) {
        forget_buffer(buffer);
        gl_delete_buffers(1, &buffer);
    }
    buffer = 0;
}

}  // namespace

// ---- GeometryArray<T> ----

template <class T>
GeometryArray<T>::GeometryArray(bool dynamic)
    : data(nullptr), count(0), dynamic(true), buffer_object(0), vbo_in_sync(false)
{
    // The flag goes through set_dynamic and not the initialiser list, so that a static request is
    // checked against the driver's buffer-object support.
    set_dynamic(dynamic);
}

template <class T>
GeometryArray<T>::GeometryArray(const GeometryArray &other)
    : data(nullptr), count(0), dynamic(other.dynamic), buffer_object(0), vbo_in_sync(false)
{
    // Only the elements and the flag are copied. The copy starts with buffer name 0 and makes its
    // own buffer if static, so two arrays never delete the same one. An empty source has null
    // data, and set_data then leaves the copy empty.
    set_data(other.data.get(), other.count);
}

template <class T>
GeometryArray<T> &GeometryArray<T>::operator=(const GeometryArray &other)
{
    if (this != &other) {
        dynamic = other.dynamic;
        set_data(other.data.get(), other.count);
    }
    return *this;
}

template <class T>
GeometryArray<T>::~GeometryArray()
{
    delete_buffer(buffer_object);
}

template <class T>
void GeometryArray<T>::set_data(const T *elements, unsigned n)
{
    if (!elements)
        return;
    const bool count_changed = store_elements(data, count, elements, n);
    vbo_in_sync = false;  // new contents, whatever happens to the upload below

    if (!dynamic) {
        // The old buffer has the wrong size now: going from 4 vertices to 6 needs 336 bytes where
        // 224 were reserved. With its name back at 0, SyncBufferObject creates a new one instead
        // of refilling.
        if (count_changed)
            delete_buffer(buffer_object);
        SyncBufferObject();
    }
}

template <class T>
T *GeometryArray<T>::set_count(unsigned n)
{
    // The test for missing storage matters for set_count(0) on a new array: the count already
    // matches, yet storage is made so that the result is not null. With an unchanged count the old
    // elements stay as they were.
    if (!data || n != count) {
        data = fresh_storage<T>(n);
        if (n != count && !dynamic)
            delete_buffer(buffer_object);
        count = n;
    }
    return get_mod_data();
}

template <class T>
T *GeometryArray<T>::get_mod_data()
{
    // The mark is set when the pointer is handed out, not when it is written through. Code that
    // keeps the pointer and writes after a later upload must call this again, or the buffer object
    // keeps the old contents.
    vbo_in_sync = false;
    return data.get();
}

template <class T>
void GeometryArray<T>::set_dynamic(bool enable)
{
    dynamic = enable;
    if (!dynamic && !have_buffer_objects())
        dynamic = true;
}

template <class T>
unsigned GeometryArray<T>::get_buffer_object() const
{
    // After a failed refill vbo_in_sync is still false, so the next call tries the upload again.
    if (!dynamic && !vbo_in_sync)
        SyncBufferObject();
    return buffer_object;
}

template <class T>
void GeometryArray<T>::SyncBufferObject() const
{
    if (dynamic)
        return;
    const std::size_t bytes = std::size_t(count) * sizeof(T);
    if (!buffer_object) {
        GLuint name = 0;
        create_buffer(GL_ARRAY_BUFFER_ARB, &name, data.get(), bytes);
        buffer_object = name;
    } else {
        // glGetError returns the oldest recorded errors first, so earlier ones are cleared here to
        // let the message below report the failed mapping.
        while (glGetError() != GL_NO_ERROR) {
        }
        if (!refill_buffer(GL_ARRAY_BUFFER_ARB, buffer_object, data.get(), bytes)) {
            std::fprintf(stderr,
                         "GeometryArray<T>::SyncBufferObject(): glMapBuffer failed.\n"
                         "\tOpenGL error: %s\n"
                         "\tbuffer_object = %u\n",
                         gl_error_string(glGetError()), buffer_object);
            return;
        }
    }
    vbo_in_sync = true;
}

// The member templates are defined only in this source file, so another element type needs its own
// instantiation here to link.
template class GeometryArray<Vertex>;
template class GeometryArray<Triangle>;

// ---- IndexArray ----

IndexArray::IndexArray(bool dynamic)
    : data(nullptr), count(0), dynamic(true), buffer_object(0), vbo_in_sync(false)
{
    set_dynamic(dynamic);
}

IndexArray::IndexArray(const Index *indices, unsigned count, bool dynamic) : IndexArray(dynamic)
{
    set_data(indices, count);
}

// Triangle t fills slots 3t to 3t + 2, so corners (2, 1, 3) of triangle 1 land in out[3], out[4]
// and out[5]. The dynamic flag is taken over unchecked because the triangle array has already
// settled it.
IndexArray::IndexArray(const TriangleArray &triangles)
    : data(nullptr),
      count(0),
      dynamic(triangles.get_dynamic()),
      buffer_object(0),
      vbo_in_sync(false)
{
    const unsigned triangle_count = triangles.get_count();
    const Triangle *tris = triangles.get_data();
    // Filled in place: the storage set_data would make, without going through a second copy.
    data = fresh_storage<Index>(std::size_t(triangle_count) * 3);
    Index *out = data.get();
    for (unsigned t = 0; t < triangle_count; ++t) {
        out[3 * t + 0] = tris[t].v[0];
        out[3 * t + 1] = tris[t].v[1];
        out[3 * t + 2] = tris[t].v[2];
    }
    // Must be set before the sync below, which works out the upload size from count. For a dynamic
    // array that call does nothing.
    count = triangle_count * 3;
    SyncBufferObject();
}

IndexArray::IndexArray(const IndexArray &other)
    : data(nullptr), count(0), dynamic(other.dynamic), buffer_object(0), vbo_in_sync(false)
{
    set_data(other.data.get(), other.count);
}

IndexArray &IndexArray::operator=(const IndexArray &other)
{
    if (this != &other) {
        dynamic = other.dynamic;
        set_data(other.data.get(), other.count);
    }
    return *this;
}

IndexArray::~IndexArray()
{
    delete_buffer(buffer_object);
}

void IndexArray::set_data(const Index *indices, unsigned n)
{
    if (!indices)
        return;
    const bool count_changed = store_elements(data, count, indices, n);
    vbo_in_sync = false;  // new contents, whatever happens to the upload below

    if (!dynamic) {
        // Same rule as in GeometryArray: 3 indices take 6 bytes and 6 take 12, so a buffer of the
        // old length cannot be refilled.
        if (count_changed)
            delete_buffer(buffer_object);
        SyncBufferObject();
    }
}

void IndexArray::set_dynamic(bool enable)
{
    dynamic = enable;
    if (!dynamic && !have_buffer_objects())
        dynamic = true;
}

unsigned IndexArray::get_buffer_object() const
{
    if (!dynamic && !vbo_in_sync)
        SyncBufferObject();
    return buffer_object;
}

void IndexArray::SyncBufferObject() const
{
    if (dynamic)
        return;
    const std::size_t bytes = std::size_t(count) * sizeof(Index);
    if (!buffer_object) {
        GLuint name = 0;
        create_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, &name, data.get(), bytes);
        buffer_object = name;
    } else {
        // Errors left by earlier GL calls are printed as they are cleared, unlike in
        // GeometryArray, which drops them silently.
        for (GLenum err = glGetError(); err != GL_NO_ERROR; err = glGetError())
            std::fprintf(stderr, "%s ", gl_error_string(err));
        // A failed mapping leaves vbo_in_sync false without a message, and the next
        // get_buffer_object tries again.
        if (!refill_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, buffer_object, data.get(), bytes))
            return;
    }
    vbo_in_sync = true;
}
