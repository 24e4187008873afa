// A driver that names GL_ARB_vertex_buffer_object but hands out no glBindBufferARB: the engine
// draws from client arrays, as without the extension. The real context, with that one entry
// point hidden from the engine's look-up.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "orvalis/draw.h"
#include "orvalis/geometry.h"
#include "orvalis/glext.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"
#include "support/glcontext.h"

// Replaces SDL's look-up for the engine linked into this program; SDL's own one does the rest.
void *SDL_GL_GetProcAddress(const char *proc)
{
    using Lookup = void *(*)(const char *);
    static const Lookup sdl = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
    if (std::strcmp(proc, "glBindBufferARB") == 0)
        return nullptr;
    return sdl ? sdl(proc) : nullptr;
}

namespace {

std::uint32_t pixel(int x, int y)
{
    std::uint32_t v = 0;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &v);
    return v;
}

}  // namespace

TEST_F(GLContextTest, ListedButMissingBufferEntryPointFallsBackToClientArrays)
{
    const std::string extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions.find("GL_ARB_vertex_buffer_object"), std::string::npos)
        << "the driver must name the extension for this test to mean anything";
    EXPECT_EQ(gl_bind_buffer, nullptr);
    EXPECT_FALSE(get_system_capabilities().vertex_buffers);

    set_lighting(false);
    set_zbuffering(false);
    set_backface_culling(false);
    set_matrix(XFORM_WORLD, Matrix4x4());
    set_matrix(XFORM_VIEW, Matrix4x4());
    set_matrix(XFORM_PROJECTION, Matrix4x4());
    set_viewport(0, 0, 640, 480);
    set_primitive_type(GL_TRIANGLES);
    clear(Color(0.0f));

    // Asked for a buffer object, the array keeps its data in client memory and draws from it.
    const Color green(0.0f, 1.0f, 0.0f, 1.0f);
    const std::vector<Vertex> tri = {Vertex(Vector3(-0.5f, -0.5f, 0), 0, 0, green),
                                     Vertex(Vector3(0.0f, 0.5f, 0), 0, 0, green),
                                     Vertex(Vector3(0.5f, -0.5f, 0), 0, 0, green)};
    VertexArray va(false);
    va.set_data(tri.data(), 3);
    EXPECT_TRUE(va.get_dynamic());
    const Index idx[3] = {0, 1, 2};
    IndexArray ia(idx, 3, false);
    draw(va);
    EXPECT_EQ(pixel(320, 240), 0xFF00FF00u);
    clear(Color(0.0f));
    draw(va, ia);
    EXPECT_EQ(pixel(320, 240), 0xFF00FF00u);
    EXPECT_EQ(pixel(10, 10), 0xFF000000u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
