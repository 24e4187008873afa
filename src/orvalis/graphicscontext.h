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

// The checks of the request and of what was obtained are pure functions of the values
// (orvalis/config.h), so the script checker uses them without a window.

#endif
