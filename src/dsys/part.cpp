// Parts, the part registry, the running set and the per-frame scheduler.
#include "dsys/part.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "dsys/fade.h"
#include "dsys/rendertarget.h"
#include "dsys/script.h"
#include "orvalis/renderstate.h"

namespace dsys {

// ---- Part ----

Part::Part(const char *n)
{
    set_name(n);
    timer.start();
}

Part::~Part() {}

void Part::set_name(const char *n)
{
    if (!n) {
        name.reset();
        return;
    }
    size_t len = std::strlen(n);
    name = std::make_unique<char[]>(len + 1);
    std::memcpy(name.get(), n, len + 1);
}

const char *Part::get_name() const
{
    return name.get();
}

bool Part::operator<(const Part &other) const
{
    const char *a = get_name();
    const char *b = other.get_name();
    if (!a || !b)
        return !a && b;
    return std::strcmp(a, b) < 0;
}

void Part::set_clear(bool c)
{
    clear_flag = c;
}
void Part::start()
{
    timer.start();
}
void Part::stop() {}
void Part::set_render_target(int target)
{
    render_target = target;
}

void Part::update()
{
    pre_draw();
    draw();
    post_draw();
}

// A target number outside 0-3 other than the frame buffer has no texture; such a part draws
// into the frame buffer as it is.
static Texture *target_texture(int target)
{
    if (target < 0 || target >= RT_COUNT)
        return nullptr;
    return rt_tex[target];
}

void Part::pre_draw()
{
    if (render_target != RT_FRAMEBUFFER)
        ::set_render_target(target_texture(render_target));
    if (clear_flag) {
        clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        clear_zbuffer_stencil(1.0f, 0);
    }
    time = timer.get_msec();
}

void Part::post_draw()
{
    if (render_target != RT_FRAMEBUFFER)
        ::set_render_target(nullptr);
    for (int i = 0; i < 8; ++i)
        set_light_enabled(i, false);
    set_ambient_light(Color(0));
}

// ---- demo-system state (written only by the functions below, on the main thread) ----

namespace {

struct PartNameLess {
    bool operator()(const Part *a, const Part *b) const { return *a < *b; }
};
using PartSet = std::set<Part *, PartNameLess>;

// Every added part with the name it came with, in the order of add_part.
struct AddedPart {
    Part *part;
    bool named;
    std::string name;
};

struct DemoState {
    PartSet registry;  // every added part, running or not
    PartSet running;  // parts started and not yet ended
    std::vector<AddedPart> added;
    std::string script_name;  // the caller names it (init)
    std::unique_ptr<ScriptStream> script;  // the running demo's, from start_demo() to end_demo()
    Timer clock;  // the demo clock
    bool is_running = false;
};
// The one demo of the process. Not a member of the show: the script's commands, the seek's
// replay and the parts' own tests reach the demo system by its free functions, with or without
// a show around them.
DemoState demo;

Part *find(PartSet &set, const char *name)
{
    if (!name)
        return nullptr;
    _KeyPart key(name);
    auto it = set.find(&key);
    return it == set.end() ? nullptr : *it;
}

}  // namespace

unsigned long Part::demo_time_of_frame() const
{
    return static_cast<std::uint32_t>(timer.started() - demo.clock.started() + time);
}

unsigned long Part::demo_time_of_start() const
{
    return static_cast<std::uint32_t>(timer.started() - demo.clock.started());
}

bool init(const char *script_path)
{
    create_render_targets();
    demo.script_name = script_path ? script_path : "";
    return true;
}

void clean_up()
{
    delete_render_targets();
}

void add_part(Part *part)
{
    if (part && demo.registry.insert(part).second)
        demo.added.push_back(
            {part, part->get_name() != nullptr, part->get_name() ? part->get_name() : ""});
}

void remove_all_parts()
{
    demo.registry.clear();
    demo.running.clear();
    demo.added.clear();
}

bool replace_part(Part *old, Part *replacement)
{
    for (AddedPart &a : demo.added)
        if (a.part == old) {
            for (Part *p : demo.running)
                p->stop();
            demo.running.clear();
            a.part = replacement;
            demo.registry.clear();
            for (const AddedPart &b : demo.added)
                demo.registry.insert(b.part);
            return true;
        }
    return false;
}

std::vector<Part *> added_parts()
{
    std::vector<Part *> parts;
    for (const AddedPart &a : demo.added)
        parts.push_back(a.part);
    return parts;
}

void rewind_parts()
{
    for (Part *p : demo.running)
        p->stop();
    demo.running.clear();
    demo.registry.clear();
    for (const AddedPart &a : demo.added) {
        a.part->set_name(a.named ? a.name.c_str() : nullptr);
        a.part->set_render_target(RT_FRAMEBUFFER);
        a.part->set_clear(false);
        demo.registry.insert(a.part);
    }
}

bool start_part(const char *name)
{
    Part *p = find(demo.registry, name);
    if (!p)
        return false;
    demo.running.insert(p);
    p->start();
    return true;
}

bool end_part(const char *name)
{
    Part *p = find(demo.running, name);
    if (!p)
        return false;
    p->stop();
    demo.running.erase(p);
    return true;
}

bool rename_part(const char *name, const char *new_name)
{
    if (!new_name)
        return false;
    Part *p = find(demo.registry, name);
    if (!p)
        return false;
    // The sets are ordered by name: the part must leave them before its name changes.
    demo.registry.erase(p);
    auto it = demo.running.find(p);
    bool was_running = it != demo.running.end() && *it == p;
    if (was_running)
        demo.running.erase(it);
    p->set_name(new_name);
    bool entered = demo.registry.insert(p).second;
    // Onto a taken name the part is out of reach; were it still running, it would be drawn and
    // found (start_part, end_part) as the part that holds the name. So it runs no more.
    if (was_running && entered)
        demo.running.insert(p);
    return entered;
}

bool set_rtarget(const char *name, const char *target)
{
    if (!target)
        return false;
    int number;
    if (std::strcmp(target, "fb") == 0) {
        number = RT_FRAMEBUFFER;
    } else {
        if (target[0] != 't' || target[1] < '0' || target[1] > '9')
            return false;
        long n = std::strtol(target + 1, nullptr, 10);
        if (n < 0 || n > 3)
            return false;
        number = static_cast<int>(n);
    }
    Part *p = find(demo.registry, name);
    if (!p)
        return false;
    p->set_render_target(number);
    return true;
}

bool set_clear(const char *name, const char *value)
{
    if (!value)
        return false;
    bool on;
    if (std::strcmp(value, "true") == 0)
        on = true;
    else if (std::strcmp(value, "false") == 0)
        on = false;
    else
        return false;
    Part *p = find(demo.registry, name);
    if (!p)
        return false;
    p->set_clear(on);
    return true;
}

bool start_demo()
{
    std::unique_ptr<ScriptStream> s = ScriptStream::open(demo.script_name.c_str());
    if (!s)
        return false;
    demo.script = std::move(s);  // a demo started twice reads its script from the top again
    set_fade(0, 0, 0.0f);  // a demo started again starts clear
    demo.is_running = true;
    demo.clock.start();
    return true;
}

void set_script_name(const char *path)
{
    demo.script_name = path ? path : "";
}

void end_demo()
{
    demo.script.reset();
    demo.is_running = false;
}

bool demo_running()
{
    return demo.is_running;
}

unsigned long demo_time()
{
    return demo.is_running ? demo.clock.get_msec() : 0;
}

std::vector<Part *> running_parts()
{
    return std::vector<Part *>(demo.running.begin(), demo.running.end());
}

int run_due_commands()
{
    if (!demo.is_running)
        return 1;
    for (;;) {
        int r = run_next_command(demo.script.get(), demo.clock.get_msec());
        if (r == 1)
            return 0;
        if (r == -1) {
            end_demo();
            return -1;
        }
    }
}

int update_graphics()
{
    if (!demo.is_running)
        return 1;
    if (run_due_commands() == -1)
        return -1;

    clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
    clear_zbuffer_stencil(1.0f, 0);
    for (Part *p : demo.running)
        p->update();
    draw_fade(demo.clock.get_msec());
    flip();
    return 0;
}

}  // namespace dsys
