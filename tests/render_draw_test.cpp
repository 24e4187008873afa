// The draw operations against the real context: pixels read back for small draws, and the
// client-array state each draw sets up.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/draw.h"
#include "orvalis/glext.h"
#include "orvalis/mesh.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"

// Counts C++ heap allocations while `counting` is set, to show that drawing allocates nothing.
// AddressSanitizer brings its own allocation functions (every variant); the count is left to the
// plain build there.
#if defined(__SANITIZE_ADDRESS__)
#define COUNT_ALLOCATIONS 0
#else
#define COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

#if COUNT_ALLOCATIONS
// GCC pairs the inlined replacement new with free() and warns; they do match here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
#endif

namespace {

const int W = 640, H = 480;
const std::uint32_t BLACK = 0xFF000000u, RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u;

// Position in normalised device coordinates of the centre of pixel (x, y); with all three
// matrices the identity, that is also the vertex position that lands there.
Vector3 at_pixel(float x, float y)
{
    return Vector3((x + 0.5f) / (W / 2.0f) - 1.0f, (y + 0.5f) / (H / 2.0f) - 1.0f, 0.0f);
}

Vertex vertex(const Vector3 &p, const Color &c)
{
    return Vertex(p, 0.0f, 0.0f, c);
}

std::uint32_t pixel(int x, int y)
{
    std::uint32_t v = 0;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &v);
    return v;
}

GLint get_int(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

class Drawing : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        // Flat colours straight from the vertices, seen through identity matrices.
        set_lighting(false);
        set_zbuffering(false);
        set_backface_culling(false);
        set_matrix(XFORM_WORLD, Matrix4x4());
        set_matrix(XFORM_VIEW, Matrix4x4());
        set_matrix(XFORM_PROJECTION, Matrix4x4());
        set_viewport(0, 0, W, H);
        set_primitive_type(GL_TRIANGLES);
        clear(Color(0.0f));
    }
    void TearDown() override
    {
        for (int u = 0; u < TEXCOORD_UNITS; ++u) {
            disable_texture_unit(u);
            set_texture_coord_index(u, 0);
        }
        set_default_states();
    }

    // A triangle around the centre of the screen in one colour.
    static std::vector<Vertex> centre_triangle(const Color &c)
    {
        return {vertex(Vector3(-0.5f, -0.5f, 0), c), vertex(Vector3(0.0f, 0.5f, 0), c),
                vertex(Vector3(0.5f, -0.5f, 0), c)};
    }

    // After a draw: the three vertex arrays on, texture coordinates only for the units in
    // `units` (bit u: unit u has its texture on), the buffers the draw read bound.
    static void expect_client_state(unsigned units, GLuint array_buffer, GLuint element_buffer)
    {
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
        const GLint client_unit = get_int(GL_CLIENT_ACTIVE_TEXTURE_ARB);
        for (int u = 0; u < TEXCOORD_UNITS; ++u) {
            gl_client_active_texture(GL_TEXTURE0_ARB + u);
            EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_COORD_ARRAY)), bool(units & (1u << u)))
                << "unit " << u;
        }
        gl_client_active_texture(GLenum(client_unit));  // as the layer left it
        EXPECT_EQ(GLuint(get_int(GL_ARRAY_BUFFER_BINDING_ARB)), array_buffer);
        EXPECT_EQ(GLuint(get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB)), element_buffer);
    }

    // The array pointers of the last draw, as byte offsets from `base`; texture coordinates of
    // the units in `units`.
    static void expect_pointers(std::uintptr_t base, GLuint buffer, unsigned units)
    {
        auto offset = [base](GLenum which) {
            GLvoid *p = nullptr;
            glGetPointerv(which, &p);
            return std::intptr_t(reinterpret_cast<std::uintptr_t>(p) - base);
        };
        EXPECT_EQ(offset(GL_VERTEX_ARRAY_POINTER), 0);
        EXPECT_EQ(offset(GL_NORMAL_ARRAY_POINTER), 12);
        EXPECT_EQ(offset(GL_COLOR_ARRAY_POINTER), 24);
        EXPECT_EQ(get_int(GL_VERTEX_ARRAY_STRIDE), 56);
        EXPECT_EQ(GLuint(get_int(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB)), buffer);
        const GLint client_unit = get_int(GL_CLIENT_ACTIVE_TEXTURE_ARB);
        for (int u = 0; u < TEXCOORD_UNITS; ++u) {
            if (!(units & (1u << u)))
                continue;
            gl_client_active_texture(GL_TEXTURE0_ARB + u);
            EXPECT_EQ(offset(GL_TEXTURE_COORD_ARRAY_POINTER), 40 + 8 * get_texture_coord_index(u))
                << "unit " << u;
            EXPECT_EQ(GLuint(get_int(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING_ARB)), buffer);
        }
        gl_client_active_texture(GLenum(client_unit));
    }
};

}  // namespace

TEST_F(Drawing, DynamicArrayDrawsFromClientMemory)
{
    const std::vector<Vertex> tri = centre_triangle(Color(1.0f, 0.0f, 0.0f, 1.0f));
    VertexArray va;
    va.set_data(tri.data(), 3);
    set_texture_coord_index(1, 1);
    enable_texture_unit(1);
    draw(va);
    EXPECT_EQ(pixel(W / 2, H / 2), RED);  // unit 1 has no texture bound: it passes the colour on
    EXPECT_EQ(pixel(10, 10), BLACK);
    expect_client_state(0x2, 0, 0);
    expect_pointers(reinterpret_cast<std::uintptr_t>(va.get_data()), 0, 0x2);
}

TEST_F(Drawing, StaticArrayDrawsFromItsBufferAndUploadsChangesFirst)
{
    const std::vector<Vertex> tri = centre_triangle(Color(0.0f, 1.0f, 0.0f, 1.0f));
    VertexArray va(false);
    va.set_data(tri.data(), 3);
    const Index idx[3] = {0, 1, 2};
    const IndexArray ia(idx, 3, true);
    draw(va, ia);
    EXPECT_EQ(pixel(W / 2, H / 2), GREEN);
    expect_client_state(0, va.get_buffer_object(), 0);
    expect_pointers(0, va.get_buffer_object(), 0);

    for (int i = 0; i < 3; ++i)
        va.get_mod_data()[i].color = Color(0.0f, 0.0f, 1.0f, 1.0f);
    draw(va);
    EXPECT_EQ(pixel(W / 2, H / 2), BLUE);
    expect_client_state(0, va.get_buffer_object(), 0);
}

TEST_F(Drawing, StaticIndicesComeFromTheirBufferDynamicOnesFromClientMemory)
{
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    // Two separate triangles: left and right of the centre.
    const std::vector<Vertex> verts = {
        vertex(at_pixel(100, 100), red), vertex(at_pixel(150, 200), red),
        vertex(at_pixel(200, 100), red), vertex(at_pixel(400, 100), red),
        vertex(at_pixel(450, 200), red), vertex(at_pixel(500, 100), red),
    };
    VertexArray va(false);
    va.set_data(verts.data(), 6);
    const Index left[3] = {0, 1, 2};
    IndexArray ia(left, 3, false);
    ASSERT_NE(ia.get_buffer_object(), 0u);  // its buffer holds the left triangle
    Index *client = const_cast<Index *>(ia.get_data());
    client[0] = 3;
    client[1] = 4;
    client[2] = 5;
    draw(va, ia);
    EXPECT_EQ(pixel(150, 130), RED);
    EXPECT_EQ(pixel(450, 130), BLACK);
    expect_client_state(0, va.get_buffer_object(), ia.get_buffer_object());

    clear(Color(0.0f));
    const IndexArray right(client, 3, true);
    draw(va, right);
    EXPECT_EQ(pixel(450, 130), RED);
    EXPECT_EQ(pixel(150, 130), BLACK);
    expect_client_state(0, va.get_buffer_object(), 0);
}

TEST_F(Drawing, WireframeDrawsIndependentSegments)
{
    const Color green(0.0f, 1.0f, 0.0f, 1.0f);
    // A square of two triangles (0, 1, 2) and (0, 2, 3): as lines, 0-1, 2-0 and 2-3.
    const std::vector<Vertex> verts = {
        vertex(at_pixel(100, 100), green), vertex(at_pixel(300, 100), green),
        vertex(at_pixel(300, 300), green), vertex(at_pixel(100, 300), green)};
    VertexArray va;
    va.set_data(verts.data(), 4);
    const Triangle tris[2] = {Triangle(0, 1, 2), Triangle(0, 2, 3)};
    TriangleArray ta;
    ta.set_data(tris, 2);
    const IndexArray ia(ta);

    set_wireframe(true);
    draw(va, ia);
    EXPECT_EQ(pixel(200, 100), GREEN);  // 0-1
    EXPECT_EQ(pixel(200, 300), GREEN);  // 2-3
    EXPECT_EQ(pixel(300, 200), BLACK);  // 1-2 is not a segment
    EXPECT_EQ(pixel(100, 200), BLACK);  // nor 3-0
    EXPECT_EQ(pixel(250, 150), BLACK);  // inside

    set_wireframe(false);
    draw(va, ia);
    EXPECT_EQ(pixel(250, 150), GREEN);
}

TEST_F(Drawing, UnitOneReadsTheSecondTextureCoordinateSet)
{
    // A 2 x 1 texture: red on the left texel, green on the right one.
    Texture tex;
    tex.add_frame();
    const std::uint32_t texels[2] = {RED, GREEN};
    set_texture(0, &tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    std::vector<Vertex> tri = centre_triangle(Color(0.0f, 0.0f, 1.0f, 1.0f));
    for (Vertex &v : tri) {
        v.tex[0] = TexCoord(0.25f, 0.5f);
        v.tex[1] = TexCoord(0.75f, 0.5f);
    }
    VertexArray va;
    va.set_data(tri.data(), 3);

    disable_texture_unit(0);
    enable_texture_unit(1);
    set_texture(1, &tex);
    set_texture_unit_color(1, GL_REPLACE, GL_TEXTURE, GL_PREVIOUS_ARB, TEXARG_NONE);

    draw(va);  // every unit reads set 0
    EXPECT_EQ(pixel(W / 2, H / 2), RED);
    set_texture_coord_index(1, 1);
    draw(va);
    EXPECT_EQ(pixel(W / 2, H / 2), GREEN);
    expect_client_state(0x2, 0, 0);  // unit 0 is off: no coordinates for it
}

TEST_F(Drawing, ModelviewIsViewTimesWorld)
{
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    const std::vector<Vertex> tri = {vertex(Vector3(-0.2f, -0.2f, 0), red),
                                     vertex(Vector3(0.0f, 0.2f, 0), red),
                                     vertex(Vector3(0.2f, -0.2f, 0), red)};
    VertexArray va;
    va.set_data(tri.data(), 3);
    Matrix4x4 world, view;
    world.set_scaling(Vector4(0.5f, 0.5f, 1, 1));
    view.set_translation(Vector3(0.5f, 0, 0));
    set_matrix(XFORM_WORLD, world);
    set_matrix(XFORM_VIEW, view);
    draw(va);
    // Scaled first, then moved: the centre lands at x = 0.5 (pixel 480), not at 0.25 (400).
    EXPECT_EQ(pixel(480, 240), RED);
    EXPECT_EQ(pixel(400, 240), BLACK);
}

TEST_F(Drawing, EmptyArraysDrawNothing)
{
    VertexArray empty;
    IndexArray none;
    VertexArray empty_static(false);
    draw(empty);
    draw(empty, none);
    draw(empty_static, none);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(pixel(W / 2, H / 2), BLACK);
}

TEST_F(Drawing, FrameDrawPathAllocatesNothing)
{
    if (!COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocation counting needs the plain allocator";
    Mesh mesh;
    create_plane(mesh, Plane(), Vector2(1.5f, 1.5f), 50);
    mesh.get_mod_vertex_array().set_dynamic(false);
    mesh.get_mod_triangle_array().set_dynamic(false);
    Mesh dynamic_mesh(mesh);
    dynamic_mesh.get_mod_vertex_array().set_dynamic(true);

    set_lighting(true);
    for (Mesh *m : {&mesh, &dynamic_mesh}) {  // warm-up: uploads and the driver's first use
        draw(m->get_vertex_array(), m->get_index_array());
        draw(m->get_vertex_array());
    }
    glcontext::finish();

    allocations = 0;
    counting = true;
    for (int frame = 0; frame < 5; ++frame) {
        for (Mesh *m : {&mesh, &dynamic_mesh}) {
            Vertex *v = m->get_mod_vertex_array().get_mod_data();
            v[frame].pos.z += 0.01f;  // the picture effect's per-frame work
            m->calculate_normals();
            draw(m->get_vertex_array(), m->get_index_array());
        }
    }
    glcontext::finish();
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}
