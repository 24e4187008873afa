// The extension entry points fetched from the driver and the two matrix loaders.
#include "orvalis/glext.h"

#include <SDL.h>

#include <cstdio>

#include "orvalis/syscaps.h"

PFNGLACTIVETEXTUREARBPROC gl_active_texture = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC gl_client_active_texture = nullptr;
PFNGLBINDBUFFERARBPROC gl_bind_buffer = nullptr;
PFNGLBUFFERDATAARBPROC gl_buffer_data = nullptr;
PFNGLDELETEBUFFERSARBPROC gl_delete_buffers = nullptr;
PFNGLISBUFFERARBPROC gl_is_buffer = nullptr;
PFNGLMAPBUFFERARBPROC gl_map_buffer = nullptr;
PFNGLUNMAPBUFFERARBPROC gl_unmap_buffer = nullptr;
PFNGLGENBUFFERSARBPROC gl_gen_buffers = nullptr;
PFNGLLOADTRANSPOSEMATRIXFARBPROC gl_load_transpose_matrix = nullptr;

namespace {

// The engine stores matrices row by row for column vectors; GL wants them column by column.
void load_matrix_transposing(const Matrix4x4 &m)
{
    GLfloat t[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            t[col * 4 + row] = m.m[row][col];
    glLoadMatrixf(t);
}

void load_matrix_transposed_ext(const Matrix4x4 &m)
{
    gl_load_transpose_matrix(&m.m[0][0]);
}

// The loader chosen by fetch_extension_entry_points().
void (*matrix_loader)(const Matrix4x4 &) = load_matrix_transposing;

template <class F>
F fetch(const char *name)
{
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

}  // namespace

void load_matrix(const Matrix4x4 &m)
{
    matrix_loader(m);
}

void fetch_extension_entry_points(const SysCaps &caps)
{
    matrix_loader = load_matrix_transposing;
    if (caps.load_transpose) {
        gl_load_transpose_matrix =
            fetch<PFNGLLOADTRANSPOSEMATRIXFARBPROC>("glLoadTransposeMatrixfARB");
        // A driver that names the extension but lacks the entry point keeps the safe loader.
        if (gl_load_transpose_matrix)
            matrix_loader = load_matrix_transposed_ext;
    }

    gl_active_texture = fetch<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
    gl_client_active_texture = fetch<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTextureARB");
    if (!gl_active_texture || !gl_client_active_texture)
        std::fputs("lorbeth\n", stderr);

    if (caps.vertex_buffers) {
        gl_bind_buffer = fetch<PFNGLBINDBUFFERARBPROC>("glBindBufferARB");
        gl_buffer_data = fetch<PFNGLBUFFERDATAARBPROC>("glBufferDataARB");
        gl_delete_buffers = fetch<PFNGLDELETEBUFFERSARBPROC>("glDeleteBuffersARB");
        gl_is_buffer = fetch<PFNGLISBUFFERARBPROC>("glIsBufferARB");
        gl_map_buffer = fetch<PFNGLMAPBUFFERARBPROC>("glMapBufferARB");
        gl_unmap_buffer = fetch<PFNGLUNMAPBUFFERARBPROC>("glUnmapBufferARB");
        gl_gen_buffers = fetch<PFNGLGENBUFFERSARBPROC>("glGenBuffersARB");
    }
}
