// GLSL programs made of one fragment shader (the vertices stay fixed-function), for drivers that
// have the OpenGL 2.0 shading language: the entry points and the few calls the effects need.
#ifndef ORVALIS_GLSL_H
#define ORVALIS_GLSL_H

#include <string>

// Fetches the shader entry points when `glslang` (SysCaps::glslang) says the driver has the
// shading language and the context is OpenGL 2.0 or later; true when every one was found. Until a call returns true, programs cannot be made.
bool fetch_glsl_entry_points(bool glslang);

// A linked program of `source` (one fragment shader); 0, with the driver's reason in `why`,
// when the shading language is missing or the source does not compile or link.
unsigned make_fragment_program(const char *source, std::string *why);
void delete_program(unsigned program);
// Whether `program` names a program of the current context (false without the shading
// language): a context made after it was linked does not know it.
bool is_program(unsigned program);

// Draws with `program` from now on (0: the fixed-function pipeline again).
void use_program(unsigned program);
// Uniforms of the program in use, found by name (one that is not there is ignored).
void set_uniform(unsigned program, const char *name, float v);
void set_uniform(unsigned program, const char *name, float x, float y);
void set_uniform_int(unsigned program, const char *name, int v);

#endif
