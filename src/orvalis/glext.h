// The OpenGL extension entry points the engine calls, and the matrix loader, all process-wide.
#ifndef ORVALIS_GLEXT_H
#define ORVALIS_GLEXT_H

#include <GL/gl.h>
#include <GL/glext.h>

#include "math/orvmath.h"

struct SysCaps;

// Written only by fetch_extension_entry_points() (from CreateGraphicsContext); nullptr while
// missing. Multitexture entry points are always fetched, buffer-object ones only when the driver
// has vertex buffer objects.
extern PFNGLACTIVETEXTUREARBPROC gl_active_texture;
extern PFNGLCLIENTACTIVETEXTUREARBPROC gl_client_active_texture;
extern PFNGLBINDBUFFERARBPROC gl_bind_buffer;
extern PFNGLBUFFERDATAARBPROC gl_buffer_data;
extern PFNGLDELETEBUFFERSARBPROC gl_delete_buffers;
extern PFNGLISBUFFERARBPROC gl_is_buffer;
extern PFNGLMAPBUFFERARBPROC gl_map_buffer;
extern PFNGLUNMAPBUFFERARBPROC gl_unmap_buffer;
extern PFNGLGENBUFFERSARBPROC gl_gen_buffers;
extern PFNGLLOADTRANSPOSEMATRIXFARBPROC gl_load_transpose_matrix;

// Loads `m` (row-major, for column vectors) as the current GL matrix, through
// glLoadTransposeMatrixfARB when the driver has it, else by transposing for glLoadMatrixf.
void load_matrix(const Matrix4x4 &m);

// Chooses the matrix loader and fetches the entry points for `caps`. Prints "lorbeth\n" on
// stderr when a multitexture entry point is missing. Needs SDL's GL library loaded.
void fetch_extension_entry_points(const SysCaps &caps);

#endif
