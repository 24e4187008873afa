// Creation and take-down of the graphics context: SDL, the negotiated video mode with its OpenGL
// context, the log of request and result, the exactness checks and the minimum texture units.
#include "orvalis/graphicscontext.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "orvalis/glext.h"
#include "orvalis/log.h"
#include "orvalis/picturearea.h"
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

SDL_Surface *set_video_mode(const GraphicsInitParameters &gip)
{
    Uint32 flags = SDL_OPENGL | (gip.fullscreen ? SDL_FULLSCREEN : 0);
    return SDL_SetVideoMode(gip.x, gip.y, gip.bpp, flags);
}

} // namespace

bool channel_bits_for_bpp(int bpp, int &red, int &green, int &blue)
{
    if (bpp == 16) {
        red = 6; // 6-5-6, not 5-6-5: within one bit of either 16-bit layout
        green = 5;
        blue = 6;
        return true;
    }
    if (bpp == 32) {
        red = green = blue = 8;
        return true;
    }
    return false;
}

std::string exactness_failure(const GraphicsInitParameters &want, const ObtainedMode &got)
{
    if (!(want.dont_care_flags & DONT_CARE_BPP)) {
        int r = 0, g = 0, b = 0;
        if (!channel_bits_for_bpp(want.bpp, r, g, b))
            return "Tried to set unsupported pixel format: " + std::to_string(want.bpp) + " bpp";
        // One channel within a bit of its request is enough.
        if (std::abs(got.red - r) > 1 && std::abs(got.green - g) > 1 && std::abs(got.blue - b) > 1)
            return "Could not set requested exact bpp mode";
    }
    if (!(want.dont_care_flags & DONT_CARE_DEPTH)) {
        bool same = got.depth == want.depth_bits ||
                    (want.depth_bits == 32 && got.depth == 24) ||
                    (want.depth_bits == 24 && got.depth == 32);
        if (!same)
            return "Could not set requested exact zbuffer depth";
    }
    if (!(want.dont_care_flags & DONT_CARE_STENCIL) && got.stencil != want.stencil_bits)
        return "Could not set exact stencil format";
    return "";
}

std::string texture_unit_failure(int units)
{
    if (units < 2)
        return "Your system does not meet the minimum requirements (at least 2 texture units)";
    return "";
}

std::string video_mode_request_text(const GraphicsInitParameters &gip)
{
    char text[160];
    std::snprintf(text, sizeof text, "%dx%dx%d, d:%d s:%d %s", gip.x, gip.y, gip.bpp,
                  gip.depth_bits, gip.stencil_bits, gip.fullscreen ? "fullscreen" : "windowed");
    return text;
}

void CreateGraphicsContext(const GraphicsInitParameters &gip_in)
{
    GraphicsInitParameters &gip = graphics_context_parameters;
    gip = gip_in;

    std::remove("orvalis.log");
    std::remove("gl_ext.log");

    engine_log("Initializing SDL\n");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0)
        fail("Could not initialize SDL library.");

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
        gip.bpp = info->vfmt->BitsPerPixel; // a window takes the desktop's depth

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

    if (!set_video_mode(gip)) {
        // One retry: 32 depth bits are often offered only as 24.
        if (gip.depth_bits == 32)
            gip.depth_bits = 24;
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gip.depth_bits);
        if (!set_video_mode(gip))
            fail("Could not set requested video mode");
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

    std::string reason = exactness_failure(gip, got);
    if (!reason.empty())
        fail(reason);

    SysCaps caps = get_system_capabilities();
    reason = texture_unit_failure(caps.max_texture_units);
    if (!reason.empty())
        fail(reason);

    fetch_extension_entry_points(caps);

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
