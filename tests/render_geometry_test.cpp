// Geometry arrays: element storage, and the buffer objects of static arrays read back from GL.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/geometry.h"
#include "orvalis/glext.h"
#include "support/glcontext.h"

namespace {

// Fits only state made of one value, because GL writes as many integers as the state has and v
// holds one. The tests use it to read buffer bindings.
GLint get_int(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// Element i sits at (seed + i, -i, i / 2), so a wrong offset and data from another seed both show
// in a byte comparison: with seed 7, element 2 is at (9, -2, 1), with seed 1 at (3, -2, 1).
std::vector<Vertex> some_vertices(unsigned n, float seed)
{
    std::vector<Vertex> v;
    for (unsigned i = 0; i < n; ++i)
        v.push_back(Vertex(Vector3(seed + float(i), -float(i), 0.5f * float(i)), 0.25f, seed,
                           Color(0.0f, 0.5f, 1.0f, 1.0f)));
    return v;
}

// Read-back of buffer objects; the engine itself never reads them.
class GeometryArrays : public GLContextTest {
protected:
    void SetUp() override
    {
        // The base set-up comes before the lookups because SDL can find GL entry points only once
        // a GL library is loaded, and on some platforms the addresses belong to the current
        // context.
        GLContextTest::SetUp();
        get_sub_data = reinterpret_cast<PFNGLGETBUFFERSUBDATAARBPROC>(
            SDL_GL_GetProcAddress("glGetBufferSubDataARB"));
        get_parameter = reinterpret_cast<PFNGLGETBUFFERPARAMETERIVARBPROC>(
            SDL_GL_GetProcAddress("glGetBufferParameterivARB"));
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null pointer.
        ASSERT_TRUE(get_sub_data && get_parameter && gl_is_buffer);
    }

    GLint buffer_size(GLenum target, GLuint name)
    {
        // Starting at -1 keeps a refused query apart from a buffer that is really empty.
        GLint size = -1;
        gl_bind_buffer(target, name);
        get_parameter(target, GL_BUFFER_SIZE_ARB, &size);
        gl_bind_buffer(target, 0);
        return size;
    }

    // Whether the buffer holds exactly `bytes` of `want`.
    bool buffer_holds(GLenum target, GLuint name, const void *want, std::size_t bytes)
    {
        // Compares the first `bytes` bytes only; the length is checked separately with
        // buffer_size. GL refuses this read while the buffer is mapped, so a test that maps a
        // buffer has to unmap it before calling this.
        std::vector<unsigned char> got(bytes);
        gl_bind_buffer(target, name);
        get_sub_data(target, 0, GLsizeiptrARB(bytes), got.data());
        // Leaves nothing bound, because several tests go on to check that the arrays themselves
        // leave the binding at 0.
        gl_bind_buffer(target, 0);
        return std::memcmp(got.data(), want, bytes) == 0;
    }

    PFNGLGETBUFFERSUBDATAARBPROC get_sub_data = nullptr;
    PFNGLGETBUFFERPARAMETERIVARBPROC get_parameter = nullptr;
};

}  // namespace

TEST(GeometryRecords, VertexAndTriangleDefaults)
{
    const Vertex v;
    EXPECT_EQ(v.pos, Vector3(0, 0, 0));
    EXPECT_EQ(v.normal, Vector3(0, 0, 0));
    EXPECT_EQ(v.color.r, 1.0f);
    EXPECT_EQ(v.color.g, 1.0f);
    EXPECT_EQ(v.color.b, 1.0f);
    EXPECT_EQ(v.color.a, 1.0f);
    for (const TexCoord &t : v.tex) {
        EXPECT_EQ(t.u, 0.0f);
        EXPECT_EQ(t.v, 0.0f);
    }

    // This constructor writes its one coordinate pair to both texture sets and points the normal
    // along +Y, where the default constructor leaves it zero.
    const Vertex w(Vector3(1, 2, 3), 0.25f, 0.75f, Color(0.5f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(w.pos, Vector3(1, 2, 3));
    EXPECT_EQ(w.normal, Vector3(0, 1, 0));
    EXPECT_EQ(w.color.r, 0.5f);
    EXPECT_EQ(w.color.a, 0.5f);
    for (const TexCoord &t : w.tex) {
        EXPECT_EQ(t.u, 0.25f);
        EXPECT_EQ(t.v, 0.75f);
    }
    // The bytes OpenGL reads: colour at 24, set 1 at 48.
    float raw[14];
    // As floats, a byte offset becomes offset / 4: red at 24 is raw[6], alpha at 36 is raw[9], and
    // set 1 at 48 and 52 is raw[12] and raw[13]. Fourteen floats are 56 bytes, the vertex size
    // behind the 5600 and 2800 in the buffer tests.
    std::memcpy(raw, &w, sizeof raw);
    EXPECT_EQ(raw[6], 0.5f);
    EXPECT_EQ(raw[9], 0.5f);
    EXPECT_EQ(raw[12], 0.25f);
    EXPECT_EQ(raw[13], 0.75f);

    const Triangle t(4, 5, 6);
    EXPECT_EQ(t.v[0], 4);
    EXPECT_EQ(t.v[1], 5);
    EXPECT_EQ(t.v[2], 6);
    EXPECT_EQ(t.normal, Vector3(0, 0, 0));
    EXPECT_EQ(t.smoothing_group, 0u);
}

TEST(GeometryRecords, FaceNormalIsTwiceTheAreaUnlessNormalised)
{
    Vertex v[4];
    v[0].pos = Vector3(0, 0, 0);
    v[1].pos = Vector3(1, 0, 0);
    v[2].pos = Vector3(0, 1, 0);
    v[3].pos = Vector3(0, 0, 3);
    Triangle t(0, 1, 2);
    // The edges from corner 0 are unit vectors at a right angle, so their cross product is (0, 0,
    // 1) with or without normalising.
    t.calculate_normal(v);
    EXPECT_EQ(t.normal, Vector3(0, 0, 1));
    Triangle big(0, 3, 1);
    // The edges are (0, 0, 3) and (1, 0, 0), and their cross product is (0, 3, 0). Its length 3 is
    // twice the area 1.5, and its sign follows the corner order.
    big.calculate_normal(v, false);
    EXPECT_EQ(big.normal, Vector3(0, 3, 0));
    big.calculate_normal(v, true);
    EXPECT_EQ(big.normal, Vector3(0, 1, 0));
}

// Runs without the GL fixture, so a dynamic array has to answer get_buffer_object() with 0 without
// needing a context.
TEST(GeometryRecords, DynamicArrayStorage)
{
    VertexArray a;
    EXPECT_TRUE(a.get_dynamic());
    EXPECT_EQ(a.get_count(), 0u);
    EXPECT_EQ(a.get_data(), nullptr);

    const std::vector<Vertex> src = some_vertices(10, 1.0f);
    a.set_data(src.data(), 10);
    const Vertex *storage = a.get_data();
    // The array copies the elements, so the caller's vector may change or go away afterwards.
    ASSERT_NE(storage, src.data());
    EXPECT_EQ(std::memcmp(storage, src.data(), 10 * sizeof(Vertex)), 0);

    a.set_data(nullptr, 3);  // nothing changes
    EXPECT_EQ(a.get_count(), 10u);
    EXPECT_EQ(a.get_data(), storage);

    const std::vector<Vertex> other = some_vertices(10, 7.0f);
    a.set_data(other.data(), 10);  // same count: same storage
    EXPECT_EQ(a.get_data(), storage);
    EXPECT_EQ(a.get_data()[9].pos, other[9].pos);

    // The source lies inside the storage that is being resized from 10 to 4 elements. Freeing or
    // overwriting the old block before the copy would lose it; old elements 2 to 5 must become 0
    // to 3.
    a.set_data(a.get_data() + 2, 4);  // a part of its own storage
    ASSERT_EQ(a.get_count(), 4u);
    EXPECT_EQ(a.get_data()[0].pos, other[2].pos);
    EXPECT_EQ(a.get_data()[3].pos, other[5].pos);
    EXPECT_EQ(a.get_buffer_object(), 0u);  // dynamic: never mirrored

    IndexArray ia;
    const Index idx[4] = {3, 2, 1, 0};
    ia.set_data(idx, 4);
    // A null source is ignored together with its count, so the 9 must not enlarge the array.
    ia.set_data(nullptr, 9);
    ASSERT_EQ(ia.get_count(), 4u);
    EXPECT_EQ(ia.get_data()[0], 3);
    EXPECT_EQ(ia.get_buffer_object(), 0u);
}

TEST_F(GeometryArrays, StaticVertexArrayRefillsOrReplacesItsBuffer)
{
    VertexArray a(false);
    ASSERT_FALSE(a.get_dynamic());
    const std::vector<Vertex> first = some_vertices(100, 1.0f);
    a.set_data(first.data(), 100);
    const GLuint name = a.get_buffer_object();
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(gl_is_buffer(name));
    // The array has to unbind after uploading: while a buffer is bound, GL takes the pointers
    // given for vertex arrays as offsets into it.
    EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    // 100 vertices of 56 bytes each.
    EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER_ARB, name), 5600);
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, name, first.data(), 5600));

    const std::vector<Vertex> second = some_vertices(100, 2.0f);
    a.set_data(second.data(), 100);
    // An equal count keeps the buffer object and only replaces its contents, so a name that a
    // caller noted down stays valid.
    EXPECT_EQ(a.get_buffer_object(), name);
    EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER_ARB, name), 5600);
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, name, second.data(), 5600));

    const std::vector<Vertex> third = some_vertices(50, 3.0f);
    a.set_data(third.data(), 50);
    const GLuint smaller = a.get_buffer_object();
    ASSERT_NE(smaller, 0u);
    // GL may hand out a deleted name again at once. Only when the new name differs can the old one
    // be checked for deletion; when they are equal, the name belongs to the new buffer.
    if (smaller != name) {
        EXPECT_FALSE(gl_is_buffer(name));
    }
    EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER_ARB, smaller), 2800);
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, smaller, third.data(), 2800));
    EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING_ARB), 0);
}

TEST_F(GeometryArrays, FillingInPlaceRefillsTheBufferLikeSetData)
{
    VertexArray a(false);
    const std::vector<Vertex> first = some_vertices(100, 1.0f);
    // set_count returns writable storage whose contents the caller still has to supply. The fill
    // must be finished before get_buffer_object(), which uploads whatever the storage holds then.
    std::memcpy(a.set_count(100), first.data(), 100 * sizeof(Vertex));
    EXPECT_EQ(a.get_count(), 100u);
    const GLuint name = a.get_buffer_object();
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, name, first.data(), 5600));

    // Same count: same storage and buffer, refilled at the next request.
    const Vertex *storage = a.get_data();
    const std::vector<Vertex> second = some_vertices(100, 2.0f);
    // Asking for the count it already has must still mark the array as changed, or the next
    // request would take the buffer to be in sync and keep the seed 1 vertices.
    Vertex *fill = a.set_count(100);
    EXPECT_EQ(fill, storage);
    std::memcpy(fill, second.data(), 100 * sizeof(Vertex));
    EXPECT_EQ(a.get_buffer_object(), name);
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, name, second.data(), 5600));

    // Another count: a buffer of the new size with the new contents.
    const std::vector<Vertex> third = some_vertices(50, 3.0f);
    std::memcpy(a.set_count(50), third.data(), 50 * sizeof(Vertex));
    // Not compared with the old name, which GL may have reused for the new buffer.
    const GLuint smaller = a.get_buffer_object();
    ASSERT_NE(smaller, 0u);
    EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER_ARB, smaller), 2800);
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, smaller, third.data(), 2800));
}

TEST_F(GeometryArrays, OnlyModifyingAccessMakesTheNextRequestRefill)
{
    VertexArray a(false);
    const std::vector<Vertex> src = some_vertices(8, 1.0f);
    a.set_data(src.data(), 8);
    const GLuint name = a.get_buffer_object();

    // Writing behind a read-only view: the buffer is believed in sync and stays as it was.
    const_cast<Vertex *>(a.get_data())[3].pos = Vector3(42, 42, 42);
    EXPECT_EQ(a.get_buffer_object(), name);
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, name, src.data(), 8 * sizeof(Vertex)));

    a.get_mod_data()[5].pos = Vector3(-1, -2, -3);
    // get_mod_data() cannot upload by itself, since the caller writes only after it has returned.
    // The buffer therefore keeps the old contents until the next request.
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, name, src.data(), 8 * sizeof(Vertex)));
    EXPECT_EQ(a.get_buffer_object(), name);
    // The refill covers the whole array, so the hidden write to element 3 arrives together with
    // the change to element 5.
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, name, a.get_data(), 8 * sizeof(Vertex)));

    // A dynamic array switched to static makes its buffer at the first request.
    VertexArray d;
    d.set_data(src.data(), 8);
    d.set_dynamic(false);
    const GLuint made = d.get_buffer_object();
    ASSERT_NE(made, 0u);
    EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER_ARB, made), GLint(8 * sizeof(Vertex)));
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, made, src.data(), 8 * sizeof(Vertex)));
    EXPECT_EQ(d.get_buffer_object(), made);
}

TEST_F(GeometryArrays, ArraysDeleteTheirBufferObjects)
{
    // Declared outside the block so that the name can still be queried after the array's
    // destructor has run.
    GLuint name = 0;
    {
        TriangleArray t(false);
        const Triangle tris[2] = {Triangle(0, 1, 2), Triangle(2, 1, 3)};
        t.set_data(tris, 2);
        name = t.get_buffer_object();
        ASSERT_TRUE(gl_is_buffer(name));
        EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER_ARB, name), GLint(2 * sizeof(Triangle)));
    }
    EXPECT_FALSE(gl_is_buffer(name));
}

TEST_F(GeometryArrays, IndexArraysFromTrianglesAndTheirElementBuffer)
{
    const Triangle tris[2] = {Triangle(0, 1, 2), Triangle(2, 1, 3)};
    const Index want[6] = {0, 1, 2, 2, 1, 3};

    TriangleArray dyn_tris;
    dyn_tris.set_data(tris, 2);
    // A triangle also carries a normal and a smoothing group, so the corners have to be picked out
    // one triangle at a time. The new array takes over the dynamic flag of its source.
    const IndexArray from_dynamic(dyn_tris);
    ASSERT_EQ(from_dynamic.get_count(), 6u);
    EXPECT_EQ(std::memcmp(from_dynamic.get_data(), want, sizeof want), 0);
    EXPECT_TRUE(from_dynamic.get_dynamic());
    EXPECT_EQ(from_dynamic.get_buffer_object(), 0u);

    TriangleArray static_tris(false);
    static_tris.set_data(tris, 2);
    const IndexArray from_static(static_tris);
    EXPECT_FALSE(from_static.get_dynamic());
    const GLuint name = from_static.get_buffer_object();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), 0);
    // Six indices of two bytes each; index arrays use the element array target, unlike vertex and
    // triangle arrays.
    EXPECT_EQ(buffer_size(GL_ELEMENT_ARRAY_BUFFER_ARB, name), 12);
    EXPECT_TRUE(buffer_holds(GL_ELEMENT_ARRAY_BUFFER_ARB, name, want, sizeof want));

    const Index other[6] = {5, 4, 3, 2, 1, 0};
    IndexArray direct(other, 6, false);
    const GLuint direct_name = direct.get_buffer_object();
    EXPECT_TRUE(buffer_holds(GL_ELEMENT_ARRAY_BUFFER_ARB, direct_name, other, sizeof other));
    direct.set_data(want, 6);  // same count: refilled in place
    EXPECT_EQ(direct.get_buffer_object(), direct_name);
    EXPECT_TRUE(buffer_holds(GL_ELEMENT_ARRAY_BUFFER_ARB, direct_name, want, sizeof want));
    direct.set_data(want, 3);
    // The count falls from 6 to 3, so the buffer must shrink to 6 bytes and leave no old indices
    // behind.
    EXPECT_EQ(buffer_size(GL_ELEMENT_ARRAY_BUFFER_ARB, direct.get_buffer_object()), 6);
}

TEST_F(GeometryArrays, CopiesAndAssignmentsOwnTheirStorageAndBuffers)
{
    const std::vector<Vertex> src = some_vertices(6, 1.0f);
    VertexArray a(false);
    a.set_data(src.data(), 6);

    const VertexArray copy(a);
    EXPECT_FALSE(copy.get_dynamic());
    EXPECT_NE(copy.get_data(), a.get_data());
    EXPECT_EQ(std::memcmp(copy.get_data(), src.data(), 6 * sizeof(Vertex)), 0);
    EXPECT_NE(copy.get_buffer_object(), 0u);
    // Each array deletes its own buffer when destroyed, so a shared name would leave the surviving
    // array with a deleted one.
    EXPECT_NE(copy.get_buffer_object(), a.get_buffer_object());
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, copy.get_buffer_object(), src.data(),
                             6 * sizeof(Vertex)));

    // Assignment of an equal count: exact elements, own storage, the other's flag.
    VertexArray b;
    const std::vector<Vertex> junk = some_vertices(6, 9.0f);
    // The same count as a but other contents, so the assignment can reuse the storage and any
    // element left uncopied shows in the comparison.
    b.set_data(junk.data(), 6);
    const Vertex *b_storage = b.get_data();
    b = a;
    EXPECT_FALSE(b.get_dynamic());
    EXPECT_EQ(b.get_data(), b_storage);
    EXPECT_EQ(std::memcmp(b.get_data(), src.data(), 6 * sizeof(Vertex)), 0);
    EXPECT_TRUE(
        buffer_holds(GL_ARRAY_BUFFER_ARB, b.get_buffer_object(), src.data(), 6 * sizeof(Vertex)));

    VertexArray c;
    c = copy;
    // An assignment that released its storage before copying would lose the elements here.
    c = c;  // self-assignment keeps everything
    EXPECT_EQ(c.get_count(), 6u);
    EXPECT_EQ(std::memcmp(c.get_data(), src.data(), 6 * sizeof(Vertex)), 0);

    const Index idx[3] = {1, 2, 3};
    IndexArray ia(idx, 3, false);
    IndexArray ib(ia);
    IndexArray ic;
    ic = ia;
    // The list holds pointers, because a list of arrays would copy them and test the copies.
    for (const IndexArray *x : {&ib, &ic}) {
        EXPECT_FALSE(x->get_dynamic());
        EXPECT_NE(x->get_data(), ia.get_data());
        EXPECT_EQ(std::memcmp(x->get_data(), idx, sizeof idx), 0);
        EXPECT_NE(x->get_buffer_object(), ia.get_buffer_object());
    }
}

TEST_F(GeometryArrays, FailedMappingReportsAndStaysOutOfSync)
{
    const std::vector<Vertex> src = some_vertices(4, 1.0f);
    VertexArray a(false);
    a.set_data(src.data(), 4);
    const GLuint name = a.get_buffer_object();

    // Map the buffer here, so that the array's own mapping must fail.
    gl_bind_buffer(GL_ARRAY_BUFFER_ARB, name);
    // GL allows one mapping per buffer, so the array's own attempt gets null and
    // GL_INVALID_OPERATION. Unbinding afterwards does not end the mapping.
    ASSERT_NE(gl_map_buffer(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB), nullptr);
    gl_bind_buffer(GL_ARRAY_BUFFER_ARB, 0);
    a.get_mod_data()[0].pos = Vector3(7, 7, 7);
    std::string text;
    {
        StderrCapture err;
        // The name comes back even though the refill failed, so the caller goes on with the old
        // contents.
        EXPECT_EQ(a.get_buffer_object(), name);
        text = err.finish();
    }
    EXPECT_EQ(text,
              "GeometryArray<T>::SyncBufferObject(): glMapBuffer failed.\n"
              "\tOpenGL error: GL_INVALID_OPERATION\n"
              "\tbuffer_object = " +
                  std::to_string(name) + "\n");
    // The failure path has to unbind as well.
    EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING_ARB), 0);

    gl_bind_buffer(GL_ARRAY_BUFFER_ARB, name);
    gl_unmap_buffer(GL_ARRAY_BUFFER_ARB);
    gl_bind_buffer(GL_ARRAY_BUFFER_ARB, 0);
    {
        StderrCapture err;
        a.get_buffer_object();  // still out of sync: tries again
        EXPECT_EQ(err.finish(), "");
    }
    EXPECT_TRUE(buffer_holds(GL_ARRAY_BUFFER_ARB, name, a.get_data(), 4 * sizeof(Vertex)));

    // Index arrays name the pending errors before mapping and print nothing when it fails.
    const Index first[3] = {0, 1, 2}, second[3] = {2, 1, 0};
    IndexArray ia(first, 3, false);
    const GLuint iname = ia.get_buffer_object();
    glEnable(0xDEAD);
    {
        StderrCapture err;
        // set_data on an index array that already has its buffer refills it at once: the message
        // appears during this call, and the new indices are in the buffer without another request.
        ia.set_data(second, 3);
        EXPECT_EQ(err.finish(), "GL_INVALID_ENUM ");
    }
    EXPECT_TRUE(buffer_holds(GL_ELEMENT_ARRAY_BUFFER_ARB, iname, second, sizeof second));

    gl_bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, iname);
    ASSERT_NE(gl_map_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB), nullptr);
    gl_bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    {
        StderrCapture err;
        ia.set_data(first, 3);
        EXPECT_EQ(err.finish(), "");
    }
    EXPECT_EQ(get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), 0);
    // Left in place, this error would be printed as pending by the refill below.
    glGetError();  // the failed mapping's own error
    gl_bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, iname);
    gl_unmap_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB);
    gl_bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    // The refused mapping wrote nothing, so the previous indices are still there.
    EXPECT_TRUE(buffer_holds(GL_ELEMENT_ARRAY_BUFFER_ARB, iname, second, sizeof second));
    ia.get_buffer_object();  // out of sync since the failure: refilled now
    EXPECT_TRUE(buffer_holds(GL_ELEMENT_ARRAY_BUFFER_ARB, iname, first, sizeof first));
}
