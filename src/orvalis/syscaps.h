// Detection of the OpenGL driver's optional features and texture units, and their reports.
#ifndef ORVALIS_SYSCAPS_H
#define ORVALIS_SYSCAPS_H

#include <string>

struct SysCaps {
    bool load_transpose = false;  // GL_ARB_transpose_matrix
    bool gen_mipmaps = false;  // GL_SGIS_generate_mipmap
    bool tex_combine_ops = false;  // GL_ARB_texture_env_combine
    bool bump_dot3 = false;  // GL_ARB_texture_env_dot3
    bool bump_env = false;  // GL_ATI_envmap_bumpmap
    bool vertex_buffers = false;  // GL_ARB_vertex_buffer_object
    bool depth_texture = false;  // GL_ARB_depth_texture
    bool shadow_maps = false;  // GL_ARB_shadow
    bool vertex_programs = false;  // GL_ARB_vertex_program
    bool pixel_programs = false;  // GL_ARB_fragment_program
    bool glslang = false;  // GL_ARB_shading_language_100
    bool point_sprites = false;  // GL_ARB_point_sprites
    // A texture's level-of-detail clamps (GL_TEXTURE_MIN_LOD/MAX_LOD): OpenGL 1.2, or
    // GL_SGIS_texture_lod before it. Not in the report.
    bool texture_lod = false;
    int max_texture_units = 0;  // GL_MAX_TEXTURE_UNITS_ARB
};

// The first call (made by CreateGraphicsContext, with the GL context current) detects the
// capabilities, writes "gl_ext.log" and the report into the engine log, and keeps the record;
// every later call returns the kept record without touching GL or the logs.
SysCaps get_system_capabilities();

// Makes the kept record say "no buffer objects" from now on, for a driver that names the
// extension but lacks an entry point of it (the report already written is left as it is).
void drop_vertex_buffer_capability();

// The twelve features found in an extension string by plain substring search (a name that starts
// a longer extension's name counts too). max_texture_units is left 0.
SysCaps parse_capabilities(const char *extensions);

// The "System Capabilities" report as logged, one line per entry, without the log prefix.
std::string capability_report(const SysCaps &caps);

#endif
