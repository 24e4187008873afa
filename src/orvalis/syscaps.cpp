// Capability detection: the extension list into "gl_ext.log", the driver and feature report into
// the engine log, the SysCaps record kept for the rest of the process.
#include "orvalis/syscaps.h"
#include <SDL.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "orvalis/log.h"

namespace {

// One row ties a SysCaps flag to the extension that sets it and to its label, so parsing and
// reporting run over the same table and a new row serves both.
struct Feature {
    bool SysCaps::*field;
    const char *extension;
    const char *label;
};

// Table order is the order of the report.
const Feature FEATURES[] = {
    {&SysCaps::load_transpose, "GL_ARB_transpose_matrix", "Load transposed matrices: "},
    {&SysCaps::gen_mipmaps, "GL_SGIS_generate_mipmap", "Auto-generate mipmaps (SGIS): "},
    {&SysCaps::tex_combine_ops, "GL_ARB_texture_env_combine",
     "Custom texture combination operations: "},
    {&SysCaps::bump_dot3, "GL_ARB_texture_env_dot3", "Diffuse bump mapping (dot3): "},
    {&SysCaps::bump_env, "GL_ATI_envmap_bumpmap", "Specular bump mapping (env-bump): "},
    {&SysCaps::vertex_buffers, "GL_ARB_vertex_buffer_object",
     "Video memory vertex/index buffers: "},
    {&SysCaps::depth_texture, "GL_ARB_depth_texture", "Depth texture: "},
    {&SysCaps::shadow_maps, "GL_ARB_shadow", "Shadow mapping: "},
    {&SysCaps::vertex_programs, "GL_ARB_vertex_program", "Programmable vertex processing: "},
    {&SysCaps::pixel_programs, "GL_ARB_fragment_program", "Programmable pixel processing: "},
    {&SysCaps::glslang, "GL_ARB_shading_language_100", "OpenGL 2.0 shading language: "},
    {&SysCaps::point_sprites, "GL_ARB_point_sprites", "Point sprites: "},
};

// Written by the first get_system_capabilities() only.
bool not_detected = true;
// All false and zero until detection has run; handed out by value, so callers hold copies.
SysCaps kept_caps;

std::string gl_string(GLenum name)
{
    // glGetString gives null on an error, and a std::string must not be built from null, so that
    // case becomes an empty string.
    const GLubyte *s = glGetString(name);
    return s ? reinterpret_cast<const char *>(s) : "";
}

// Serves both the engine log and capability_report(), which keeps their wording the same. Each
// line carries its own newline.
std::vector<std::string> report_lines(const SysCaps &caps)
{
    std::vector<std::string> lines = {"-------------------\n", "System Capabilities\n",
                                      "-------------------\n"};
    for (const Feature &f : FEATURES)
        lines.push_back(std::string(f.label) + (caps.*f.field ? "yes\n" : "no\n"));
    lines.push_back("Texture units: " + std::to_string(caps.max_texture_units) + "\n");
    return lines;
}

}  // namespace

SysCaps parse_capabilities(const char *extensions)
{
    SysCaps caps;
    if (!extensions)
        return caps;
    // A search for "GL_ARB_shadow" also succeeds in a string that holds only
    // "GL_ARB_shadow_ambient", and then sets shadow_maps.
    for (const Feature &f : FEATURES)
        caps.*f.field = std::strstr(extensions, f.extension) != nullptr;
    caps.texture_lod = std::strstr(extensions, "GL_SGIS_texture_lod") != nullptr;
    return caps;
}

std::string capability_report(const SysCaps &caps)
{
    std::string text;
    for (const std::string &line : report_lines(caps))
        text += line;
    return text;
}

void drop_vertex_buffer_capability()
{
    // Must come after detection, which overwrites the whole record. Copies returned earlier keep
    // their old value.
    kept_caps.vertex_buffers = false;
}

SysCaps get_system_capabilities()
{
    if (!not_detected)
        return kept_caps;
    // Without a window there is no context to ask: report nothing and detect later, so a
    // call made before start-up cannot fix the record at zero texture units.
    if (!SDL_GetVideoSurface())
        return SysCaps();
    // Cleared only once a window exists; from here on the detection is not run again.
    not_detected = false;

    std::string extensions = gl_string(GL_EXTENSIONS);
    // Puts one extension on each log line. The parsing below still works on the changed text,
    // because no name it looks for contains a space.
    for (char &c : extensions)
        if (c == ' ')
            c = '\n';
    append_text("gl_ext.log", "Supported extensions:\n-------------\n");
    append_text("gl_ext.log", extensions.c_str());
    append_text("gl_ext.log", "\n");

    engine_log("Rendering System Information:\n");
    engine_log("  Vendor: " + gl_string(GL_VENDOR) + "\n");
    engine_log("Renderer: " + gl_string(GL_RENDERER) + "\n");
    engine_log(" Version: " + gl_string(GL_VERSION) + "\n");
    engine_log("(note: the list of extensions is logged seperately at \"gl_ext.log\")\n");

    SysCaps caps = parse_capabilities(extensions.c_str());
    // "major.minor[.release] [vendor text]"
    int major = 0, minor = 0;
    // "1.4.0" reads as 1 and 4 and turns the clamps on; "1.1.0" leaves what the extension search
    // found. An empty version string yields no two numbers and changes nothing either.
    if (std::sscanf(gl_string(GL_VERSION).c_str(), "%d.%d", &major, &minor) == 2 &&
        (major > 1 || (major == 1 && minor >= 2)))
        caps.texture_lod = true;
    // Starts at 0 because glGetIntegerv leaves it untouched when the driver does not know the
    // query.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    caps.max_texture_units = units;

    // Comes after the unit count is filled in, since the last report line prints it.
    for (const std::string &line : report_lines(caps))
        engine_log(line);
    kept_caps = caps;
    return caps;
}
