// GL call counting: this program's definitions of the GL entry points the engine calls count the
// call and forward it to the next definition (the GL library's), found once with dlsym.
#include "glcount.h"

#ifdef _WIN32
// Windows programs call opengl32.dll's entry points through their import table, which a
// definition of the same name in the program does not replace: nothing is counted there.
namespace capture {

// Does nothing here, so callers can run the same start-up sequence on either platform without a
// check of their own.
void count_extension_calls() {}

// The difference between two readings is also 0 on this platform, so 0 means that nothing was
// counted, not that nothing was drawn.
std::uint64_t gl_calls()
{
    return 0;
}

}  // namespace capture
#else
#include <GL/gl.h>
#include <GL/glext.h>

#include <dlfcn.h>

#include "orvalis/glext.h"

namespace {

// Written by every counted call, on the thread that owns the GL context.
std::uint64_t calls = 0;

// RTLD_NEXT starts the search after the object that contains this code, so the lookup skips this
// program's own definition of `name`. A plain lookup by name could return the counting definition
// itself, which would then call itself without end. F is the function pointer type the result is
// cast to; nothing checks it against the real signature, so the caller has to state it correctly.
template <class F>
F next_definition(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// One definition per entry point: the same signature as <GL/gl.h> declares.
#define COUNTED(ret, name, params, args)                      \
    extern "C" ret GLAPIENTRY name params                     \
    {                                                         \
        static ret(GLAPIENTRY *const real) params =           \
            next_definition<ret(GLAPIENTRY *) params>(#name); \
        ++calls;                                              \
        return real args;                                     \
    }

// Each line below becomes a full function. For glBegin, `real` is looked up as "glBegin" on the
// first call and kept in a function-local static, so later calls only add one to `calls` and
// forward `mode`. The argument list must repeat the parameters in order, because it is pasted
// straight after `real`. An entry point without a line here still works, but goes directly to the
// library and is not counted.
COUNTED(void, glBegin, (GLenum mode), (mode))
COUNTED(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
COUNTED(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
COUNTED(void, glClear, (GLbitfield mask), (mask))
COUNTED(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
COUNTED(void, glClearDepth, (GLclampd depth), (depth))
COUNTED(void, glClearStencil, (GLint s), (s))
COUNTED(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
COUNTED(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
COUNTED(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *p),
        (size, type, stride, p))
COUNTED(void, glCopyTexSubImage2D,
        (GLenum target, GLint level, GLint xo, GLint yo, GLint x, GLint y, GLsizei w, GLsizei h),
        (target, level, xo, yo, x, y, w, h))
COUNTED(void, glDepthFunc, (GLenum func), (func))
COUNTED(void, glDepthMask, (GLboolean flag), (flag))
COUNTED(void, glDisable, (GLenum cap), (cap))
COUNTED(void, glDisableClientState, (GLenum cap), (cap))
COUNTED(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
COUNTED(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid *indices),
        (mode, count, type, indices))
COUNTED(void, glEnable, (GLenum cap), (cap))
COUNTED(void, glEnableClientState, (GLenum cap), (cap))
COUNTED(void, glEnd, (void), ())
COUNTED(void, glFrontFace, (GLenum mode), (mode))
COUNTED(void, glGenTextures, (GLsizei n, GLuint *textures), (n, textures))
COUNTED(GLenum, glGetError, (void), ())
COUNTED(void, glGetIntegerv, (GLenum pname, GLint *params), (pname, params))
COUNTED(void, glGetTexImage,
        (GLenum target, GLint level, GLenum format, GLenum type, GLvoid *pixels),
        (target, level, format, type, pixels))
COUNTED(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint *params),
        (target, level, pname, params))
COUNTED(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
COUNTED(void, glLightModelfv, (GLenum pname, const GLfloat *params), (pname, params))
COUNTED(void, glLightModeli, (GLenum pname, GLint param), (pname, param))
COUNTED(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))
COUNTED(void, glLightfv, (GLenum light, GLenum pname, const GLfloat *params),
        (light, pname, params))
COUNTED(void, glLoadIdentity, (void), ())
COUNTED(void, glLoadMatrixf, (const GLfloat *m), (m))
COUNTED(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))
COUNTED(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat *params),
        (face, pname, params))
COUNTED(void, glMatrixMode, (GLenum mode), (mode))
COUNTED(void, glNormalPointer, (GLenum type, GLsizei stride, const GLvoid *p), (type, stride, p))
COUNTED(void, glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),
        (l, r, b, t, n, f))
COUNTED(void, glPopMatrix, (void), ())
COUNTED(void, glPushMatrix, (void), ())
COUNTED(void, glShadeModel, (GLenum mode), (mode))
COUNTED(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
COUNTED(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))
COUNTED(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
COUNTED(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *p),
        (size, type, stride, p))
COUNTED(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat *params),
        (target, pname, params))
COUNTED(void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))
COUNTED(void, glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))
COUNTED(void, glTexImage2D,
        (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
         GLenum format, GLenum type, const GLvoid *pixels),
        (target, level, internal, w, h, border, format, type, pixels))
COUNTED(void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat *params),
        (target, pname, params))
COUNTED(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
COUNTED(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
COUNTED(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid *p),
        (size, type, stride, p))
COUNTED(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))

namespace {

// The driver's extension entry points, saved before the engine's pointers are redirected here.
PFNGLACTIVETEXTUREARBPROC real_active_texture;
// These stay null until redirect() fills them. The wrappers below use them unchecked, which holds
// because a wrapper becomes reachable only after redirect() has stored its driver pointer.
PFNGLCLIENTACTIVETEXTUREARBPROC real_client_active_texture;
PFNGLBINDBUFFERARBPROC real_bind_buffer;
PFNGLBUFFERDATAARBPROC real_buffer_data;
PFNGLMAPBUFFERARBPROC real_map_buffer;
PFNGLUNMAPBUFFERARBPROC real_unmap_buffer;
PFNGLLOADTRANSPOSEMATRIXFARBPROC real_load_transpose_matrix;

// The wrappers add to the same `calls` as the core entry points, so one total covers both kinds.
// Unlike those, they forward through a saved pointer instead of a dlsym lookup, and their
// signature and calling convention must match the engine's pointer type for redirect() to accept
// them.
void GLAPIENTRY active_texture(GLenum unit)
{
    ++calls;
    real_active_texture(unit);
}
void GLAPIENTRY client_active_texture(GLenum unit)
{
    ++calls;
    real_client_active_texture(unit);
}
void GLAPIENTRY bind_buffer(GLenum target, GLuint buffer)
{
    ++calls;
    real_bind_buffer(target, buffer);
}
// Counts as one call whatever `size` is: the total measures calls, not the data they move.
void GLAPIENTRY buffer_data(GLenum target, GLsizeiptrARB size, const void *data, GLenum usage)
{
    ++calls;
    real_buffer_data(target, size, data, usage);
}
// The driver's address goes back unchanged. What the caller then writes through it is plain memory
// access and adds nothing to the count.
void *GLAPIENTRY map_buffer(GLenum target, GLenum access)
{
    ++calls;
    return real_map_buffer(target, access);
}
// The driver's result has to be passed on, since GL_FALSE tells the caller that the buffer's
// contents were lost while it was mapped.
GLboolean GLAPIENTRY unmap_buffer(GLenum target)
{
    ++calls;
    return real_unmap_buffer(target);
}
void GLAPIENTRY load_transpose_matrix(const GLfloat *m)
{
    ++calls;
    real_load_transpose_matrix(m);
}

// Puts `wrapper` in the place of the engine's pointer and keeps the old value in `saved` for the
// wrapper to call. F is deduced from all three arguments, so a wrapper whose type differs from the
// pointer's does not compile.
template <class F>
void redirect(F &engine_pointer, F &saved, F wrapper)
{
    // A null pointer stays null, so a test for a missing extension still gives the same answer. A
    // pointer that already holds the wrapper is left alone: saving it again would make the wrapper
    // its own target, and its next call would recurse without end.
    if (!engine_pointer || engine_pointer == wrapper)
        return;
    // Must come before the next line, which overwrites the only other copy of the driver's
    // address.
    saved = engine_pointer;
    engine_pointer = wrapper;
}

}  // namespace

namespace capture {

// Pointers that are still null at this moment are skipped and stay uncounted unless this runs
// again after they are fetched. Repeating it is harmless, and it also picks up pointers that have
// been fetched anew since the last time.
void count_extension_calls()
{
    // Each line must name the same entry point three times. The compiler does not catch every
    // mix-up: the two active-texture functions share one signature, so swapping them would build
    // and forward to the wrong driver function.
    redirect(gl_active_texture, real_active_texture, active_texture);
    redirect(gl_client_active_texture, real_client_active_texture, client_active_texture);
    redirect(gl_bind_buffer, real_bind_buffer, bind_buffer);
    redirect(gl_buffer_data, real_buffer_data, buffer_data);
    redirect(gl_map_buffer, real_map_buffer, map_buffer);
    redirect(gl_unmap_buffer, real_unmap_buffer, unmap_buffer);
    redirect(gl_load_transpose_matrix, real_load_transpose_matrix, load_transpose_matrix);
}

// The total only grows and is never reset, so the calls of one frame are the difference of two
// readings: 1200 before it and 1950 after it make 750. The counter is a plain integer without
// locking, so read it on the thread that makes the GL calls.
std::uint64_t gl_calls()
{
    return calls;
}

}  // namespace capture
#endif
