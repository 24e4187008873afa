// The show's application: brings the engine, the demo system and the parts up in a fixed order,
// runs the main loop, and takes everything down again.
#include "app.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include <GL/gl.h>

#include "dsys/music.h"
#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/seek.h"
#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/platform.h"
#include "orvalis/prefetch.h"
#include "orvalis/renderstate.h"
#include "orvalis/warmup.h"
#include "partcontent.h"
#include "parttable.h"
#include "showcontent.h"

namespace {

using showcontent::LOADING_PICTURE;

// Written only by app_startup (filled) and app_shutdown (emptied). The application owns the
// parts; the demo system's registry only refers to them.
std::vector<std::unique_ptr<dsys::Part>> parts;
// Written only by app_set_config_hook.
AppConfigHook config_hook = nullptr;

// The signal (SIGINT or SIGTERM) that asked the show to stop, 0 while none has: written only by
// on_stop_signal. The actions there were before, put back at shut-down.
volatile std::sig_atomic_t stop_signal = 0;
bool signals_caught = false;

void on_stop_signal(int sig)
{
    if (!stop_signal)
        stop_signal = sig;
}

// Without the picture the overlay is a plain white screen.
void draw_loading_screen()
{
    clear(Color(0));
    dsys::overlay(partcontent::texture(LOADING_PICTURE.path()), Vector2(0.0f, 0.0f),
                  Vector2(1.0f, 1.0f), Color(1), true);
}

// The driver builds its code for a state combination at the first draw that uses it, and a
// part's first frame is the first to use most of its own: each part draws its first frame now,
// into the back buffer, which is cleared again. Only one pixel is let through (the code is built
// all the same), so the frames cost little besides. A seek to the demo's start then gives every
// part the state a fresh one has, and new render targets give the parts their first content.
void warm_up_first_frames()
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    for (const std::unique_ptr<dsys::Part> &part : parts) {
        part->start();
        part->update();
        part->stop();
    }
    glDisable(GL_SCISSOR_TEST);
    const GraphicsInitParameters &gip = get_graphics_init_parameters();
    glScissor(0, 0, gip.x, gip.y);  // the box a new context has
    dsys::seek(0);
    dsys::end_demo();
    dsys::create_render_targets();
    clear(Color(0));
    clear_zbuffer(1.0f);
    glFinish();
}

}  // namespace

std::vector<std::unique_ptr<dsys::Part>> &app_parts()
{
    return parts;
}

AppConfigHook app_set_config_hook(AppConfigHook hook)
{
    AppConfigHook old = config_hook;
    config_hook = hook;
    return old;
}

int app_startup()
{
    // The pictures decode on other cores from the start: the window and the driver take long
    // enough to come up that most are ready by the first request, the loading screen's first.
    std::vector<std::string> pictures = picture_files(showcontent::DATA_DIR);
    std::stable_partition(pictures.begin(), pictures.end(),
                          [](const std::string &p) { return p == LOADING_PICTURE.path(); });

    // Only the engine's set-up throws; everything after it reports by result.
    try {
        GraphicsInitParameters gip = LoadGraphicsContextConfig(showcontent::CONFIG_FILE);
        if (config_hook)
            config_hook(gip);
        // The workers make the pictures' mipmap levels too: the GL thread only uploads them.
        prefetch_pictures(pictures, gip.mipmaps);
        CreateGraphicsContext(gip);
    } catch (const EngineException &e) {
        std::fprintf(stderr, "%s\n", e.panic_text().c_str());
        end_prefetch();
        return -1;
    }

    SDL_WM_SetCaption("Brakmoor Demos", nullptr);

    // The render-target textures need the context that now exists.
    dsys::init();

    // The loading screen stays on view while the parts load their content.
    draw_loading_screen();
    flip();

    // START-UP: construct the parts in the table's order, appending each to `parts` at once.
    for (const PartEntry &entry : show_parts())
        parts.push_back(entry.make());

    for (const std::unique_ptr<dsys::Part> &part : parts)
        dsys::add_part(part.get());
    end_prefetch();
    // No part's first frame builds index arrays, uploads buffers or measures curves.
    warm_up_loaded_content();
    warm_up_first_frames();
    // The warming drew into the back buffer: it holds the loading screen again, as shown.
    draw_loading_screen();

    // The music, when there is one, is the demo clock's source from its first tick.
    dsys::music_begin_show(get_graphics_init_parameters().music);
    // Without a script the demo does not run: the loading screen stays until the viewer quits.
    struct stat st;
    if (!dsys::start_demo() && stat(showcontent::SCRIPT_FILE, &st) != 0 && errno == ENOENT)
        std::fprintf(stderr, "%s: cannot be read: %s; the loading screen stays\n",
                     showcontent::SCRIPT_FILE, std::strerror(ENOENT));

    return 0;
}

void app_music_seek(unsigned long ms)
{
    dsys::music_seek(ms);
}

void app_music_pause(bool paused)
{
    if (paused)
        dsys::music_pause();
    else
        dsys::music_play();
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
    // 0 after a frame, 1 while the demo is not running: both go on.
    return dsys::update_graphics() != -1;
}

bool app_pass()
{
    bool go_on = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (app_handle_event(event) == -1)
            go_on = false;
    }
    if (stop_signal)
        go_on = false;
    if (!app_frame())
        go_on = false;
    return go_on;
}

// Set before SDL starts, so SDL leaves both signals to the show (it takes only signals nobody
// has claimed): the loops end on the flag as on a quit request, and the status says which.
void app_catch_stop_signals()
{
    catch_stop_signals(on_stop_signal, false);
    signals_caught = true;
}

void app_release_stop_signals()
{
    if (!signals_caught)
        return;
    release_stop_signals();
    signals_caught = false;
}

bool app_stop_requested()
{
    return stop_signal != 0;
}

void app_wait_event()
{
    // SDL_WaitEvent's own loop, which a stop signal also ends.
    SDL_Event event;
    for (;;) {
        SDL_PumpEvents();
        if (stop_signal || SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 0)
            return;
        SDL_Delay(10);
    }
}

int app_exit_status()
{
    // The shell's convention for a program ended by a signal: 128 + its number.
    return stop_signal ? 128 + stop_signal : 0;
}

void app_shutdown()
{
    app_release_stop_signals();
    // The sound stops the moment the show does.
    dsys::music_end_show();
    for (std::unique_ptr<dsys::Part> &part : parts)
        part.reset();  // construction order; empty entries are nothing to delete
    parts.clear();
    // The demo system only referred to them; nothing may reach a deleted part through it.
    dsys::remove_all_parts();

    dsys::clean_up();

    DestroyGraphicsContext();
}

int app_run()
{
    app_catch_stop_signals();
    if (app_startup() == -1) {
        app_release_stop_signals();
        return -1;
    }
    bool done = false;
    while (!done) {
        // Without a running demo nothing on screen changes: sleep until an event comes (it
        // stays queued for the pass) instead of spinning through empty frames.
        if (!dsys::demo_running())
            app_wait_event();
        if (!app_pass())
            done = true;
    }
    app_shutdown();
    return app_exit_status();
}
