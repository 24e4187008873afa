// Creation and take-down of the graphics context: SDL, the negotiated video mode with its OpenGL
// context, the log of request and result, the exactness checks and the minimum texture units.
#include "orvalis/graphicscontext.h"

#include <SDL.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "orvalis/glext.h"
#include "orvalis/log.h"
#include "orvalis/picturearea.h"
#include "orvalis/platform.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"

GraphicsInitParameters graphics_context_parameters;

namespace {

const char *SOURCE = "GraphicsContext::GraphicsContext()";

void fail(const std::string &reason)
{
    throw EngineException(SOURCE, reason);
}

int gl_attribute(SDL_GLattr attr)
{
    int value = 0;
    SDL_GL_GetAttribute(attr, &value);
    return value;
}

Uint32 video_mode_flags(const GraphicsInitParameters &gip)
{
    return SDL_OPENGL | (gip.fullscreen ? SDL_FULLSCREEN : 0);
}

SDL_Surface *set_video_mode(const GraphicsInitParameters &gip)
{
    return SDL_SetVideoMode(gip.x, gip.y, gip.bpp, video_mode_flags(gip));
}

// SDL's own words for the last failure, so the log says why and not only what.
void log_sdl_error(const char *what)
{
    const char *why = SDL_GetError();
    engine_log(std::string(what) + ": " + (why && *why ? why : "(SDL gave no reason)") + "\n");
}

// The full-screen sizes SDL offers for the mode's flags: a mode it refused is easier to replace.
void log_offered_modes(const GraphicsInitParameters &gip)
{
    SDL_Rect **modes = SDL_ListModes(nullptr, video_mode_flags(gip));
    std::string text = "Full-screen modes offered:";
    if (!modes)
        text += " none";
    else if (modes == reinterpret_cast<SDL_Rect **>(-1))
        text += " any size";
    else
        for (int i = 0; modes[i]; ++i)
            text += " " + std::to_string(modes[i]->w) + "x" + std::to_string(modes[i]->h);
    engine_log(text + "\n");
}

// Clears GL's error flags; true when one of them was GL_OUT_OF_MEMORY. Bounded: a driver that
// keeps reporting cannot hold start-up.
bool drain_gl_errors()
{
    bool out_of_memory = false;
    for (int i = 0; i < 32; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR)
            break;
        out_of_memory = out_of_memory || e == GL_OUT_OF_MEMORY;
    }
    return out_of_memory;
}

// The largest framebuffer the context can draw into: the viewport bound and, where the driver
// names one, the renderbuffer bound. 0 when the driver says nothing.
void driver_size_limit(int &width, int &height)
{
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    width = viewport[0];
    height = viewport[1];
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderbuffer);
    if (renderbuffer > 0) {
        width = width > 0 ? std::min<int>(width, renderbuffer) : renderbuffer;
        height = height > 0 ? std::min<int>(height, renderbuffer) : renderbuffer;
    }
    // A GL 1.x driver may not know the renderbuffer query; its error is no concern of the show.
    drain_gl_errors();
}

// Left to itself SDL tries every video driver it has, down to those that draw into the terminal:
// they switch it to another screen and never give it back, and no GL context comes of them. So
// X11 it is on Linux (Windows' SDL picks its own), unless the user names a driver. True when the
// driver is X11.
bool choose_video_driver()
{
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver)
        return strcasecmp(driver, "x11") == 0;
    const char *chosen = default_video_driver();
    if (!chosen)
        return false;
    set_environment("SDL_VIDEODRIVER", chosen);
    return strcasecmp(chosen, "x11") == 0;
}

// SDL says only "No available video device" when X11 cannot open the display; the display's
// name is what the user can act on.
std::string sdl_init_failure(bool x11)
{
    std::string reason = "Could not initialize SDL library.";
    const char *why = SDL_GetError();
    if (x11 && why && std::strcmp(why, "No available video device") == 0) {
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            reason += std::string(" (cannot open display ") + display + ")";
        else
            reason += " (cannot open display: DISPLAY is not set)";
    }
    return reason;
}

bool buffer_object_entry_points_present()
{
    return gl_bind_buffer && gl_buffer_data && gl_delete_buffers && gl_is_buffer && gl_map_buffer &&
           gl_unmap_buffer && gl_gen_buffers;
}

}  // namespace

void CreateGraphicsContext(const GraphicsInitParameters &gip_in)
{
    GraphicsInitParameters &gip = graphics_context_parameters;
    gip = gip_in;

    start_engine_logs();

    engine_log("Initializing SDL\n");
    const bool x11 = choose_video_driver();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        log_sdl_error("SDL_Init failed");
        fail(sdl_init_failure(x11));
    }

    // The screen's own size: a wide display then shows the picture between bars, its mode
    // unchanged.
    if (gip.desktop) {
        const SDL_VideoInfo *info = SDL_GetVideoInfo();
        if (info && info->current_w > 0 && info->current_h > 0) {
            gip.x = info->current_w;
            gip.y = info->current_h;
        }
        gip.fullscreen = true;
    }
    if (gip.fullscreen)
        SDL_ShowCursor(0);
    else if (const SDL_VideoInfo *info = SDL_GetVideoInfo())
        gip.bpp = info->vfmt->BitsPerPixel;  // a window takes the desktop's depth

    engine_log("Trying to set Video Mode " + video_mode_request_text(gip) + "\n");

    int red = 0, green = 0, blue = 0;
    if (!channel_bits_for_bpp(gip.bpp, red, green, blue))
        fail("Tried to set unsupported pixel format: " + std::to_string(gip.bpp) + " bpp");

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gip.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gip.stencil_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Swaps wait for the screen's refresh where the driver can; a tool that steps time itself
    // turns it off. Drivers without swap control ignore the attribute.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, gip.vsync ? 1 : 0);

    // Sizes no window can have never reach SDL: X ends the process on some, SDL half-makes others.
    std::string reason = resolution_failure(gip);
    if (!reason.empty())
        fail(reason);

    if (!set_video_mode(gip)) {
        log_sdl_error("SDL_SetVideoMode failed");
        // One retry: 32 depth bits are often offered only as 24.
        if (gip.depth_bits == 32)
            gip.depth_bits = 24;
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gip.depth_bits);
        if (!set_video_mode(gip)) {
            log_sdl_error("SDL_SetVideoMode failed");
            if (gip.fullscreen)
                log_offered_modes(gip);
            fail("Could not set requested video mode");
        }
    }

    ObtainedMode got;
    got.red = gl_attribute(SDL_GL_RED_SIZE);
    got.green = gl_attribute(SDL_GL_GREEN_SIZE);
    got.blue = gl_attribute(SDL_GL_BLUE_SIZE);
    got.depth = gl_attribute(SDL_GL_DEPTH_SIZE);
    got.stencil = gl_attribute(SDL_GL_STENCIL_SIZE);

    char line[120];
    engine_log("Initialized Video Mode:\n");
    std::snprintf(line, sizeof line, "    bpp: %d (%d%d%d)\n", got.red + got.green + got.blue,
                  got.red, got.green, got.blue);
    engine_log(line);
    engine_log("zbuffer: " + std::to_string(got.depth) + "\n");
    engine_log("stencil: " + std::to_string(got.stencil) + "\n");

    // A framebuffer the driver could not make would be written past its end at the first swap.
    const bool out_of_memory = drain_gl_errors();
    int max_width = 0, max_height = 0;
    driver_size_limit(max_width, max_height);
    reason = driver_resolution_failure(gip, max_width, max_height, out_of_memory);
    if (!reason.empty())
        fail(reason);

    reason = exactness_failure(gip, got);
    if (!reason.empty())
        fail(reason);

    SysCaps caps = get_system_capabilities();
    reason = texture_unit_failure(caps.max_texture_units);
    if (!reason.empty())
        fail(reason);

    fetch_extension_entry_points(caps);
    // A driver that names buffer objects but lacks one of their entry points draws from
    // client arrays, as one without the extension does.
    if (caps.vertex_buffers && !buffer_object_entry_points_present())
        drop_vertex_buffer_capability();

    // Every projection is 4:3: a screen of another shape shows the picture between black bars.
    const PictureArea area = picture_area();
    set_viewport(area.x, area.y, area.width, area.height);
    set_default_states();
}

void DestroyGraphicsContext()
{
    if (graphics_context_parameters.fullscreen)
        SDL_ShowCursor(1);
    SDL_Quit();
}
