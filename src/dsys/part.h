// Parts (the show's effects), the part registry and the per-frame scheduler of the demo system.
#ifndef DSYS_PART_H
#define DSYS_PART_H

#include <memory>
#include <vector>

#include "dsys/timer.h"

namespace dsys {

// Render-target number of the frame buffer; 0 to 3 select the render-target textures t0 to t3.
constexpr int RT_FRAMEBUFFER = 4;

// Base of every effect. The demo system starts, stops and draws parts by name; the one who
// constructs a part owns it. Effects override draw() and the destructor only.
//
// Inside member functions the render-state layer's free function set_render_target(texture) is
// hidden by the member set_render_target(int): call it as ::set_render_target.
class Part {
public:
    explicit Part(const char *name = nullptr);  // name may be none; the clock starts here

    // Virtual operations, in this order.
    virtual void pre_draw();  // switch to the render target, clear if asked, read `time`
    virtual void draw() = 0;  // the effect draws itself for `time`
    virtual void post_draw();  // copy into the render target, lights off, ambient black
    virtual ~Part();
    virtual void set_clear(bool clear);
    virtual void start();  // restarts the clock: `time` counts from 0 again
    virtual void stop();
    virtual void set_render_target(int target);  // 0-3 or RT_FRAMEBUFFER; not range-checked
    virtual void update();  // pre_draw(), draw(), post_draw()

    void set_name(const char *name);  // stores a copy; none is allowed
    const char *get_name() const;  // none when the part has no name
    unsigned long get_elapsed() const { return timer.get_msec(); }  // ms since start(), read now
    // The demo clock's time of this frame: the demo time the part started at plus `time`, on
    // the ticks both clocks read, so it is exact in a seek's replay and a capture alike. What
    // the show's synced tracks are read at.
    unsigned long demo_time_of_frame() const;
    // The demo clock's time the part started at (its `time` 0 there).
    unsigned long demo_time_of_start() const;
    // Byte order of the names (strcmp); a part without a name sorts before every named one.
    bool operator<(const Part &other) const;

    Part(const Part &) = delete;
    Part &operator=(const Part &) = delete;

protected:
    std::unique_ptr<char[]> name;
    Timer timer;
    unsigned long time = 0;  // ms on the part's clock, taken once per frame in pre_draw()
    int render_target = RT_FRAMEBUFFER;
    bool clear_flag = false;  // clear colour, depth and stencil before drawing
};

// A part that draws nothing: it only carries a name into a search.
class _KeyPart : public Part {
public:
    explicit _KeyPart(const char *name) : Part(name) {}
    void draw() override {}
};

// Demo system. Everything runs on the main thread.

// Creates the render-target textures and makes `script_path` the script start_demo opens (the
// show passes its content contract's name); needs the graphics context.
bool init(const char *script_path);
// Deletes the render-target textures.
void clean_up();

// Enters `part` in the registry (not owned). A second part under a registered name is ignored.
void add_part(Part *part);
// Drops every part from the registry and the running set (the parts are not deleted), so a new
// set of parts can be registered.
void remove_all_parts();
// Puts `replacement` in the place of `old` under the name `old` registered with (a part made
// anew from changed content). The running set and the names are as a fresh registry's until the
// next seek, which the caller makes to take the script's state again. false, and nothing
// changed, when `old` was never added.
bool replace_part(Part *old, Part *replacement);
// Every part add_part was given, in that order, whatever has become of its name since.
std::vector<Part *> added_parts();
// Undoes what the script did to the parts: nothing runs, every part has the name, render target
// and clear flag it was added with. For a seek, which replays the script from the top.
void rewind_parts();

// Script operations: false when the name is not found (or, for end_part, not running) or a
// value is malformed; nothing changes then.
bool start_part(const char *name);
bool end_part(const char *name);
// false also when another registered part already has `new_name`: the part is renamed but can
// no longer be reached through the registry, and leaves the running set, so it is never drawn
// or found under the name of the part that holds it.
bool rename_part(const char *name, const char *new_name);
bool set_rtarget(const char *name, const char *target);  // "fb" or "t0".."t3"
bool set_clear(const char *name, const char *value);  // "true" or "false"

// Opens the script and starts the demo clock; false (demo not running) when the script
// cannot be opened.
bool start_demo();
// The script start_demo opens; the one init() was given from then on.
void set_script_name(const char *path);
// Closes the script; the demo stops running.
void end_demo();
bool demo_running();
// ms on the demo clock: the time the script's commands are compared with.
unsigned long demo_time();
// The running parts in drawing order (ascending name), for tools that report per part.
std::vector<Part *> running_parts();

// Runs the script commands that are due on the demo clock. -1: the demo ended (end_demo was
// called); 0: nothing more is due now; 1: the demo is not running. No GL.
int run_due_commands();

// One frame: due commands, clear, every running part in name order, buffer swap.
// -1: the demo has ended (nothing drawn); 0: a frame was drawn; 1: the demo is not running.
int update_graphics();

}  // namespace dsys

#endif
