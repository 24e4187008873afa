// Fragment programs through the OpenGL 2.0 entry points, fetched from the driver at run time.
#include "orvalis/glsl.h"

#include <SDL.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <vector>

namespace {

// Written only by fetch_glsl_entry_points(); all of them there, or `ready` false.
struct Entry {
    // Each pointer stays null until fetched, so nothing may be called through this table before
    // `ready` is true.
    PFNGLCREATESHADERPROC create_shader = nullptr;
    PFNGLSHADERSOURCEPROC shader_source = nullptr;
    PFNGLCOMPILESHADERPROC compile_shader = nullptr;
    PFNGLGETSHADERIVPROC get_shader = nullptr;
    PFNGLGETSHADERINFOLOGPROC shader_log = nullptr;
    PFNGLDELETESHADERPROC delete_shader = nullptr;
    PFNGLCREATEPROGRAMPROC create_program = nullptr;
    PFNGLATTACHSHADERPROC attach_shader = nullptr;
    PFNGLLINKPROGRAMPROC link_program = nullptr;
    PFNGLGETPROGRAMIVPROC get_program = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC program_log = nullptr;
    PFNGLDELETEPROGRAMPROC delete_program = nullptr;
    PFNGLISPROGRAMPROC is_program = nullptr;
    PFNGLUSEPROGRAMPROC use_program = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC uniform_location = nullptr;
    PFNGLUNIFORM1FPROC uniform1f = nullptr;
    PFNGLUNIFORM2FPROC uniform2f = nullptr;
    PFNGLUNIFORM1IPROC uniform1i = nullptr;
};
Entry gl;
bool ready = false;

// Reports whether the driver returned an address, so that the caller can combine the results of
// many fetches.
template <class F>
bool fetch(F &into, const char *name)
{
    into = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return into != nullptr;
}

// Works for shaders and programs alike, as the two pairs of entry points have matching signatures.
// The length GL reports includes the closing null. A length of 0 still gives a one-byte buffer, so
// the result is then an empty string.
std::string info_log(GLuint object, bool program)
{
    GLint length = 0;
    (program ? gl.get_program : gl.get_shader)(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(length > 0 ? std::size_t(length) : 1, '\0');
    (program ? gl.program_log : gl.shader_log)(object, GLsizei(text.size()), nullptr, text.data());
    return text.data();
}

}  // namespace

bool fetch_glsl_entry_points(bool glslang)
{
    // Cleared first, so that a call that fails after an earlier success leaves no pointers from
    // the previous context in use.
    ready = false;
    gl = Entry();
    // GLX hands out an address for any name, so the entry points alone prove nothing: the
    // context must be of version 2.0 or later, which has them.
    const GLubyte *version = glGetString(GL_VERSION);
    // atoi stops at the first character that is not a digit, so "2.1" gives 2 and passes while
    // "1.4" gives 1 and is refused. The version string is null when no context is current.
    if (!glslang || !version || std::atoi(reinterpret_cast<const char *>(version)) < 2)
        return false;
    bool all = fetch(gl.create_shader, "glCreateShader");
    // The fetch stands left of && so that it runs even after an earlier one failed; a single
    // missing entry point still makes the final result false.
    all = fetch(gl.shader_source, "glShaderSource") && all;
    all = fetch(gl.compile_shader, "glCompileShader") && all;
    all = fetch(gl.get_shader, "glGetShaderiv") && all;
    all = fetch(gl.shader_log, "glGetShaderInfoLog") && all;
    all = fetch(gl.delete_shader, "glDeleteShader") && all;
    all = fetch(gl.create_program, "glCreateProgram") && all;
    all = fetch(gl.attach_shader, "glAttachShader") && all;
    all = fetch(gl.link_program, "glLinkProgram") && all;
    all = fetch(gl.get_program, "glGetProgramiv") && all;
    all = fetch(gl.program_log, "glGetProgramInfoLog") && all;
    all = fetch(gl.delete_program, "glDeleteProgram") && all;
    all = fetch(gl.is_program, "glIsProgram") && all;
    all = fetch(gl.use_program, "glUseProgram") && all;
    all = fetch(gl.uniform_location, "glGetUniformLocation") && all;
    all = fetch(gl.uniform1f, "glUniform1f") && all;
    all = fetch(gl.uniform2f, "glUniform2f") && all;
    all = fetch(gl.uniform1i, "glUniform1i") && all;
    ready = all;
    return ready;
}

// Shader and program are released on each failing path, so a result of 0 leaves nothing to free. A
// program that is returned belongs to the caller, who ends it with delete_program.
unsigned make_fragment_program(const char *source, std::string *why)
{
    if (!ready) {
        if (why)
            *why = "no shading language";
        return 0;
    }
    const GLuint shader = gl.create_shader(GL_FRAGMENT_SHADER);
    // The null length array tells GL that source ends at its null character.
    gl.shader_source(shader, 1, &source, nullptr);
    gl.compile_shader(shader);
    GLint ok = GL_FALSE;
    gl.get_shader(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (why)
            *why = info_log(shader, false);
        // The log is read before this call, because the shader's name is no longer valid
        // afterwards.
        gl.delete_shader(shader);
        return 0;
    }
    const GLuint program = gl.create_program();
    gl.attach_shader(program, shader);
    gl.link_program(program);
    gl.delete_shader(shader);  // kept while attached
    // Linking can fail even though the shader compiled, so `ok` is used again for a second check.
    gl.get_program(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (why)
            *why = info_log(program, true);
        // This also frees the shader, which was marked for deletion above and lived on only
        // through its attachment.
        gl.delete_program(program);
        return 0;
    }
    return program;
}

void delete_program(unsigned program)
{
    if (ready && program)
        gl.delete_program(program);
}

bool is_program(unsigned program)
{
    // The order matters: `ready` is tested first, so the entry point is not called while it is
    // null.
    return ready && program && gl.is_program(program) == GL_TRUE;
}

void use_program(unsigned program)
{
    if (ready)
        gl.use_program(program);
}

// The location is looked up in `program`, but glUniform1f writes to the program in use, so
// use_program(program) must come first. A name that is not found gives location -1, which GL
// ignores without an error.
void set_uniform(unsigned program, const char *name, float v)
{
    if (ready)
        gl.uniform1f(gl.uniform_location(program, name), v);
}

void set_uniform(unsigned program, const char *name, float x, float y)
{
    if (ready)
        gl.uniform2f(gl.uniform_location(program, name), x, y);
}

// Sampler uniforms are set through this one, with the texture unit's number as the value, since GL
// does not accept glUniform1f for them.
void set_uniform_int(unsigned program, const char *name, int v)
{
    if (ready)
        gl.uniform1i(gl.uniform_location(program, name), v);
}
