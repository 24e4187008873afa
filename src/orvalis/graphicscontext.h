// The one graphics context of the process: SDL, the video mode with its OpenGL context, the
// exactness checks of what was obtained, and its take-down.
#ifndef ORVALIS_GRAPHICSCONTEXT_H
#define ORVALIS_GRAPHICSCONTEXT_H

#include <string>

#include "orvalis/config.h"

// Begins this run's logs, brings up SDL (with the X11 video driver unless SDL_VIDEODRIVER names
// another) and the video mode, logs request and result, checks them, detects the capabilities,
// fetches the extension entry points and applies the default render state.
// Throws EngineException (source "GraphicsContext::GraphicsContext()") on every failure; a failed
// creation undoes nothing.
void CreateGraphicsContext(const GraphicsInitParameters &gip);
// Shows the cursor again after full screen and shuts SDL down.
void DestroyGraphicsContext();

// The process-wide copy of the parameters, written only by CreateGraphicsContext (which changes
// bpp in window mode and depth_bits on the 32 -> 24 fallback). The render-state layer's
// get_graphics_init_parameters() hands it out.
extern GraphicsInitParameters graphics_context_parameters;

// ---- the checks of CreateGraphicsContext, as pure functions of the values involved ----

// Colour bits obtained from the driver.
struct ObtainedMode {
    int red = 0, green = 0, blue = 0;
    int depth = 0;
    int stencil = 0;
};

// Widest and tallest window X can make: its sizes are 16-bit, and a bigger request makes Xlib
// end the process before SDL can say anything.
constexpr int MAX_WINDOW_SIDE = 65535;
// Longest row of a window's surface in SDL 1.2, in bytes (its pitch is 16-bit).
constexpr int MAX_ROW_BYTES = 65535;

// The reason for refusing a resolution before any window is made ("" when it may be tried):
// no pixels (a side of 0), a side beyond MAX_WINDOW_SIDE, or a row of more than MAX_ROW_BYTES
// at the request's bpp.
std::string resolution_failure(const GraphicsInitParameters &gip);
// The reason for refusing a resolution once the context exists: a side beyond what the driver
// says it can draw (max_width x max_height; 0 means no bound known), or a framebuffer the driver
// had no memory for. "" when it passes.
std::string driver_resolution_failure(const GraphicsInitParameters &gip, int max_width,
                                      int max_height, bool out_of_memory);

// Per-channel bits requested for a colour depth: 16 -> 6-5-6, 32 -> 8-8-8. false for others.
bool channel_bits_for_bpp(int bpp, int &red, int &green, int &blue);

// The reason CreateGraphicsContext refuses `got` for the request `want`, or "" when it passes.
// Checks colour, depth, stencil in that order, each skipped by its dont-care flag. Colour fails
// only when every channel is more than a bit short of its request; more bits always pass. A
// depth or stencil in want.defaulted_flags (no key for it) passes with at least as many bits;
// its refusal names the missing key and what was offered.
std::string exactness_failure(const GraphicsInitParameters &want, const ObtainedMode &got);

// The reason for refusing a driver with `units` texture units, or "" when there are enough.
std::string texture_unit_failure(int units);

// The body of the "Trying to set Video Mode ..." log line (without the prefix and line end).
std::string video_mode_request_text(const GraphicsInitParameters &gip);

#endif
