// The show: the parts, the music, the demo's time source and one step per frame, set up once
// from a description. The plain show, the working mode and the capture tool all run it; what
// they add (keys, a range, the time display) are layers on it.
#ifndef BRAKMOOR_SHOW_H
#define BRAKMOOR_SHOW_H

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dsys/seek.h"
#include "dsys/timer.h"

namespace dsys {
class Part;
}
struct GraphicsInitParameters;
class PartWarmUp;
class ShowLayer;

// What a show is made of besides its content: where time comes from and what to do at the
// moments a driver of the show cares about. Every member may be left empty.
struct ShowDesc {
    // The demo's time source, the caller's. None: the music's clock when the show has music
    // (orvalis.conf), else the show's own wall clock. A source given here keeps the music silent.
    dsys::TimeSource *time = nullptr;
    // The settings read from the configuration file, before the graphics context is made from
    // them (the capture tool's --size).
    std::function<void(GraphicsInitParameters &)> configure;
    // Just before every buffer swap, the loading screen's too, after the layers have drawn.
    std::function<void()> before_flip;
    // After every seek of the show, with the demo time sought.
    std::function<void(unsigned long)> on_seek;
    // When the show pauses (true) or resumes (false).
    std::function<void(bool)> on_pause;
};

class Show {
public:
    // Nothing starts yet; the time source given is the demo's from now on.
    explicit Show(ShowDesc desc);
    // Shuts down a show that started; gives the earlier time source and flip hook back.
    ~Show();

    // Loads the configuration file (showcontent::CONFIG_FILE) from the working directory, creates
    // the graphics context, shows the loading screen, constructs and registers the parts and
    // starts the demo. 0 on success; -1 when the configuration or the graphics context failed,
    // after printing the panic text and a line end on stderr (nothing set up is taken down then).
    int start();
    // Deletes the parts in construction order, cleans up the demo system, takes the context down
    // (a show that did not start has nothing to take down).
    void shut_down();

    // One pass of the run: drains every pending event (a quitting one ends the run, other key
    // presses go to the layers), the layers' work before the frame, a seek past the script's end
    // (the show ends unless a layer holds it), one step at the time source's reading, what the
    // layers do at the script's end and after the frame. false when the program is to end after
    // this pass.
    bool pass();
    // One demo frame at tick `now` of the time source: every timer reads `now` during it, so the
    // frame is drawn at one moment. -1: the script said "end." (nothing drawn); 0: a frame was
    // drawn; 1: the demo is not running.
    int step(std::uint32_t now);

    // The one way the show seeks: the time source first (the music goes there, so a clock that
    // follows it already reads the new position), then the demo (dsys::seek on `grid`), then the
    // description's on_seek. Returns what dsys::seek returned (0 done, -1 the script ended before
    // `ms`, 1 no script); after a -1 the next pass ends the show unless a layer holds it.
    int seek(unsigned long ms, const dsys::FrameGrid &grid = dsys::FrameGrid());
    // Holds or resumes the time source: every timer stops at once (the demo clock and the parts'
    // clocks), so the picture holds. on_pause hears of changes only.
    void pause(bool paused);
    bool paused() const;

    dsys::TimeSource &time() const { return *time_; }
    // The parts the show owns, in construction order; filled by start, emptied by shut_down. The
    // demo system's registry (dsys::add_part) holds plain pointers to them.
    std::vector<std::unique_ptr<dsys::Part>> &parts() { return parts_; }
    // The parts whose warm-up is still to come (one after each frame), in the order it comes.
    std::vector<dsys::Part *> parts_to_warm() const;

    // -1 when the event ends the program (Escape or q pressed, a quit request), 0 otherwise.
    static int handle_event(const SDL_Event &event);

    Show(const Show &) = delete;
    Show &operator=(const Show &) = delete;

private:
    friend class ShowLayer;
    void draw_before_flip();
    static void on_flip();

    ShowDesc desc;
    dsys::TimeSource *time_;
    dsys::TimeSource *earlier_time;  // in use before this show, given back at its end
    dsys::WallClock wall;  // the show's own clock, when it has neither music nor the caller's
    void (*earlier_flip)();
    bool started = false;
    bool over = false;  // the last seek went past the script's end
    std::vector<std::unique_ptr<dsys::Part>> parts_;
    std::vector<ShowLayer *> layers;  // in the order they were put on
    std::unique_ptr<PartWarmUp> warm_up;  // the parts not warmed before the first frame
};

// What a run adds to the show: it is put on the show for its lifetime, and asked in order at
// each moment of a pass. Every moment does nothing unless the layer says otherwise.
class ShowLayer {
public:
    ShowLayer(const ShowLayer &) = delete;
    ShowLayer &operator=(const ShowLayer &) = delete;

    // A key press that does not end the show.
    virtual void key(SDLKey) {}
    // After the events, before the frame: false ends the show (the frame is not drawn).
    virtual bool before_frame() { return true; }
    // A seek went past the script's end: true when this layer keeps the show going there (the
    // layers after it are not asked); when none does, the show ends before the frame.
    virtual bool past_end() { return false; }
    // The frame ran the script's "end.": true when this layer goes on from there (the layers
    // after it are not asked); when none does, the show ends after this pass.
    virtual bool at_end() { return false; }
    // After the frame, whatever it drew.
    virtual void after_frame() {}
    // Draws over the finished picture, just before the swap.
    virtual void before_flip() {}

protected:
    explicit ShowLayer(Show &show);
    virtual ~ShowLayer();
    Show &show;
};

#endif
