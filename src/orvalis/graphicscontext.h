// The one graphics context of the process: SDL, the video mode with its OpenGL context, the
// exactness checks of what was obtained, and its take-down.
#ifndef ORVALIS_GRAPHICSCONTEXT_H
#define ORVALIS_GRAPHICSCONTEXT_H

#include <string>

#include "orvalis/config.h"

// Brings up SDL and the video mode, logs request and result, checks them, detects the
// capabilities, fetches the extension entry points and applies the default render state.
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

// Per-channel bits requested for a colour depth: 16 -> 6-5-6, 32 -> 8-8-8. false for others.
bool channel_bits_for_bpp(int bpp, int &red, int &green, int &blue);

// The reason CreateGraphicsContext refuses `got` for the request `want`, or "" when it passes.
// Checks colour, depth, stencil in that order, each skipped by its dont-care flag.
std::string exactness_failure(const GraphicsInitParameters &want, const ObtainedMode &got);

// The reason for refusing a driver with `units` texture units, or "" when there are enough.
std::string texture_unit_failure(int units);

// The body of the "Trying to set Video Mode ..." log line (without the prefix and line end).
std::string video_mode_request_text(const GraphicsInitParameters &gip);

#endif
