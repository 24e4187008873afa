// The one 640 x 480 graphics context of a benchmark program, made on first use.
#ifndef BENCH_BENCHCONTEXT_H
#define BENCH_BENCHCONTEXT_H

#include <cstdlib>
#include <string>

#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"

// "" when the context is up, else why it is not (a benchmark skips with that text).
inline const std::string &bench_context()
{
    static const std::string why = [] {
        if (!std::getenv("DISPLAY"))
            return std::string("DISPLAY is not set; run under scripts/xrun");
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        GraphicsInitParameters gip;
        gip.x = 640;
        gip.y = 480;
        gip.bpp = 32;
        gip.depth_bits = 24;
        gip.stencil_bits = 8;
        gip.fullscreen = false;
        try {
            CreateGraphicsContext(gip);
        } catch (const EngineException &e) {
            return e.panic_text();
        }
        std::atexit(DestroyGraphicsContext);
        return std::string();
    }();
    return why;
}

#endif
