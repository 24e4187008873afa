// The show's application: brings the engine, the demo system and the parts up in a fixed order,
// runs the main loop, and takes everything down again.
#include "app.h"

#include <cstdio>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"

namespace {

// Written only by app_startup (filled) and app_shutdown (emptied).
std::vector<dsys::Part *> parts;

} // namespace

std::vector<dsys::Part *> &app_parts()
{
    return parts;
}

int app_startup()
{
    // Only the engine's set-up throws; everything after it reports by result.
    try {
        GraphicsInitParameters gip = LoadGraphicsContextConfig("orvalis.conf");
        CreateGraphicsContext(gip);
    } catch (const EngineException &e) {
        std::fprintf(stderr, "%s\n", e.panic_text().c_str());
        return -1;
    }

    SDL_WM_SetCaption("Brakmoor Demos", nullptr);

    // START-UP: initialise the demo system (dsys::init(); its result is ignored).

    // The loading screen stays on view while the parts load their content. Without the
    // picture the overlay is a plain white screen.
    clear(Color(0));
    dsys::overlay(get_texture("data/loading.png"), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f),
                  Color(1), true);
    flip();

    // START-UP: construct the seven parts in order, appending each to `parts` at once:
    // PartVolSph, PartStart, PartHairy, PartTunnel, PartStatues, PartTunnel2, PartPic.

    // START-UP: register every part with dsys::add_part, first to last.

    // START-UP: dsys::start_demo(); its result is ignored.

    return 0;
}

int app_handle_event(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q)
            return -1;
        return 0;
    case SDL_QUIT:
        return -1;
    default:
        return 0;
    }
}

bool app_frame()
{
    // FRAME: return dsys::update_graphics() != -1;
    return true;
}

bool app_pass()
{
    bool go_on = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (app_handle_event(event) == -1)
            go_on = false;
    }
    if (!app_frame())
        go_on = false;
    return go_on;
}

void app_shutdown()
{
    for (dsys::Part *part : parts)
        delete part; // construction order; empty entries are nothing to delete
    parts.clear();

    // SHUT-DOWN: dsys::clean_up() (the render-target textures).

    DestroyGraphicsContext();
}

int app_run()
{
    if (app_startup() == -1)
        return -1;
    bool done = false;
    while (!done) {
        if (!app_pass())
            done = true;
    }
    app_shutdown();
    return 0;
}
