// The show: brings the engine, the demo system and the parts up in a fixed order, steps the demo
// one frame at a time on its time source, and takes everything down again.
#include "show.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include <GL/gl.h>

#include "app.h"
#include "dsys/music.h"
#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/prefetch.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/warmup.h"
#include "partcontent.h"
#include "partwarmup.h"
#include "parttable.h"
#include "showcontent.h"
#include "showtracks.h"

namespace {

using showcontent::LOADING_PICTURE;

// The show the engine's flip hook draws for. Not a member: the hook is a plain function without
// a context of its own. Written only by the show's constructor and destructor.
Show *flipping = nullptr;

// Without the picture the overlay is a plain white screen.
void draw_loading_screen()
{
    clear(Color(0));
    dsys::overlay(partcontent::texture(LOADING_PICTURE.path()), Vector2(0.0f, 0.0f),
                  Vector2(1.0f, 1.0f), Color(1), true);
}

}  // namespace

Show::Show(ShowDesc d) : desc(std::move(d)), warm_up(std::make_unique<PartWarmUp>())
{
    earlier_time = &dsys::time_source();
    // The caller's source from the start: the music sees it and stays silent.
    if (desc.time)
        dsys::use_time_source(desc.time);
    time_ = &dsys::time_source();
    earlier_flip = set_flip_hook(on_flip);
    flipping = this;
}

Show::~Show()
{
    shut_down();
    if (flipping == this)
        flipping = nullptr;
    set_flip_hook(earlier_flip);
    dsys::use_time_source(earlier_time);
}

void Show::on_flip()
{
    if (flipping)
        flipping->draw_before_flip();
}

void Show::draw_before_flip()
{
    for (ShowLayer *layer : layers)
        layer->before_flip();
    if (desc.before_flip)
        desc.before_flip();
}

int Show::start()
{
    // The pictures decode on other cores from the start: the window and the driver take long
    // enough to come up that most are ready by the first request, the loading screen's first.
    std::vector<std::string> pictures = picture_files(showcontent::DATA_DIR);
    std::stable_partition(pictures.begin(), pictures.end(),
                          [](const std::string &p) { return p == LOADING_PICTURE.path(); });

    // Only the engine's set-up throws; everything after it reports by result.
    try {
        GraphicsInitParameters gip = LoadGraphicsContextConfig(showcontent::CONFIG_FILE);
        if (desc.configure)
            desc.configure(gip);
        // The workers make the pictures' mipmap levels too: the GL thread only uploads them.
        prefetch_pictures(pictures, gip.mipmaps);
        CreateGraphicsContext(gip);
    } catch (const EngineException &e) {
        std::fprintf(stderr, "%s\n", e.panic_text().c_str());
        end_prefetch();
        return -1;
    }
    started = true;

    SDL_WM_SetCaption("Brakmoor Demos", nullptr);

    // The render-target textures need the context that now exists.
    dsys::init(showcontent::SCRIPT_FILE);

    // The loading screen stays on view while the parts load their content.
    draw_loading_screen();
    flip();

    // The exported tracks, before the parts that read them are made: a track whose file is
    // missing or damaged plays its shipped keys.
    showtracks::load_track_files(showcontent::SYNC_TRACK_BASE, [](const std::string &line) {
        std::fprintf(stderr, "%s\n", line.c_str());
    });

    // The lava ball's sixty soft shells are drawn larger than their picture: its levels smoothed
    // nothing there and cost every shell a level choice at each pixel (7 % of the lava ball's
    // frames). Its core, smaller on screen, keeps them.
    set_picture_without_levels(showcontent::volsph::SHELL_TEXTURE.path());

    // START-UP: construct the parts in the table's order, appending each to `parts_` at once.
    for (const PartEntry &entry : show_parts()) {
        const std::size_t objects_before = warmup_objects().size();
        parts_.push_back(entry.make());
        const std::vector<SceneObject *> &objects = warmup_objects();
        warm_up->add(parts_.back().get(),
                     std::vector<SceneObject *>(
                         objects.begin() + std::ptrdiff_t(std::min(objects_before, objects.size())),
                         objects.end()));
    }

    for (const std::unique_ptr<dsys::Part> &part : parts_)
        dsys::add_part(part.get());
    end_prefetch();
    // No part's first frame builds index arrays, uploads buffers or measures curves, or waits for
    // the driver to build its code: the first parts are warmed now, the others between frames.
    prepare_loaded_content();
    warm_up->warm_first(showcontent::SCRIPT_FILE);
    // The warming drew into the back buffer: it holds the loading screen again, as shown.
    draw_loading_screen();

    // The music, when there is one, is the demo clock's source from its first tick; without it
    // (or with the caller's source) the show keeps the clock it has.
    if (dsys::music_begin_show(get_graphics_init_parameters().music))
        time_ = &dsys::time_source();
    else if (!desc.time)
        dsys::use_time_source(time_ = &wall);
    // Without a script the demo does not run: the loading screen stays until the viewer quits.
    struct stat st;
    if (!dsys::start_demo() && stat(showcontent::SCRIPT_FILE, &st) != 0 && errno == ENOENT)
        std::fprintf(stderr, "%s: cannot be read: %s; the loading screen stays\n",
                     showcontent::SCRIPT_FILE, std::strerror(ENOENT));

    return 0;
}

void Show::shut_down()
{
    if (!started)
        return;
    started = false;
    warm_up->clear();
    app_release_stop_signals();
    // The sound stops the moment the show does.
    dsys::music_end_show();
    for (std::unique_ptr<dsys::Part> &part : parts_)
        part.reset();  // construction order; empty entries are nothing to delete
    parts_.clear();
    // The demo system only referred to them; nothing may reach a deleted part through it.
    dsys::remove_all_parts();

    dsys::clean_up();

    DestroyGraphicsContext();
    time_ = desc.time ? desc.time : &dsys::time_source();
}

std::vector<dsys::Part *> Show::parts_to_warm() const
{
    return warm_up->waiting();
}

int Show::handle_event(const SDL_Event &event)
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

int Show::step(std::uint32_t now)
{
    dsys::FixedStep frame;
    frame.set(now);
    dsys::TimeSource *live = dsys::use_time_source(&frame);
    const int result = dsys::update_graphics();
    // On the frame's clock, after its swap: the next frame clears what the warming drew.
    if (result == 0)
        warm_up->warm_next(dsys::demo_time());
    dsys::use_time_source(live);
    return result;
}

bool Show::pass()
{
    bool go_on = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (handle_event(event) == -1)
            go_on = false;
        else if (event.type == SDL_KEYDOWN)
            for (ShowLayer *layer : layers)
                layer->key(event.key.keysym.sym);
    }
    if (app_stop_requested())
        return false;
    for (ShowLayer *layer : layers)
        if (!layer->before_frame())
            return false;
    if (over) {
        bool held = false;
        for (ShowLayer *layer : layers)
            if ((held = layer->past_end()))
                break;
        // What the layer did there stands, whatever its own seeks said.
        over = false;
        if (!held)
            return false;
    }
    if (step(time_->now()) == -1) {
        bool goes_on = false;
        for (ShowLayer *layer : layers)
            if ((goes_on = layer->at_end()))
                break;
        if (goes_on)
            over = false;  // as past the end: what the layer did there stands
        else
            go_on = false;
    }
    for (ShowLayer *layer : layers)
        layer->after_frame();
    return go_on;
}

int Show::seek(unsigned long ms, const dsys::FrameGrid &grid)
{
    time_->seek(ms);
    const int result = dsys::seek(ms, grid);
    warm_up->sought(ms);
    over = result == -1;
    if (desc.on_seek)
        desc.on_seek(ms);
    return result;
}

void Show::pause(bool on)
{
    if (on == paused())
        return;
    time_->pause(on);
    if (desc.on_pause)
        desc.on_pause(on);
}

bool Show::paused() const
{
    return !time_->playing();
}

ShowLayer::ShowLayer(Show &s) : show(s)
{
    show.layers.push_back(this);
}

ShowLayer::~ShowLayer()
{
    show.layers.erase(std::find(show.layers.begin(), show.layers.end(), this));
}
