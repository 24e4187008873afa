// The parts' warm-up: the script read for when each part first starts, the first ones warmed
// before the demo starts, the others between frames with the show's targets and matrices kept.
#include "partwarmup.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <GL/gl.h>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/script.h"
#include "dsys/seek.h"
#include "orvalis/config.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "orvalis/warmup.h"

namespace {

constexpr unsigned long NEVER = ~0ul;

// The demo time at which the script first starts each of `parts` (registered under the names
// they have now), NEVER for those it does not start. Renames are followed; the script's grammar
// is the runner's, read without running or echoing anything.
std::map<dsys::Part *, unsigned long> first_starts(const char *script_path,
                                                   const std::vector<dsys::Part *> &parts)
{
    std::map<dsys::Part *, unsigned long> first;
    std::map<std::string, dsys::Part *> named;
    for (dsys::Part *p : parts) {
        first[p] = NEVER;
        if (p->get_name() && !named.count(p->get_name()))
            named[p->get_name()] = p;
    }
    std::unique_ptr<dsys::ScriptStream> script = dsys::ScriptStream::open(script_path);
    if (!script)
        return first;
    char line[dsys::SCRIPT_LINE_SIZE];
    bool cut = false;
    while (dsys::read_script_line(script->file, line, &cut)) {
        const dsys::ScriptLine l = dsys::parse_script_line(line);
        if (l.comment || l.fault != dsys::LINE_OK)
            continue;
        if (l.command == dsys::CMD_END)
            break;
        if (l.command == dsys::CMD_START_PART && !l.args.empty()) {
            auto it = named.find(l.args[0]);
            if (it != named.end())
                first[it->second] = std::min(first[it->second], l.time.ms);
        } else if (l.command == dsys::CMD_RENAME_PART && l.args.size() >= 2) {
            auto it = named.find(l.args[0]);
            if (it != named.end() && !named.count(l.args[1])) {
                dsys::Part *p = it->second;
                named.erase(it);
                named[l.args[1]] = p;
            }
        }
    }
    return first;
}

bool contains(const std::vector<dsys::Part *> &parts, const dsys::Part *p)
{
    return std::find(parts.begin(), parts.end(), p) != parts.end();
}

void scissor_to_one_pixel()
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
}

}  // namespace

PartWarmUp::PartWarmUp() = default;
PartWarmUp::~PartWarmUp() = default;

void PartWarmUp::add(dsys::Part *part, std::vector<SceneObject *> objects)
{
    if (part)
        added.push_back(Entry{part, std::move(objects), NEVER});
}

void PartWarmUp::warm(const Entry &entry, bool objects_too)
{
    if (objects_too) {
        // Only the objects that still live: a part may have let some go since.
        std::vector<SceneObject *> alive;
        const std::vector<SceneObject *> &living = warmup_objects();
        for (SceneObject *o : entry.objects)
            if (std::find(living.begin(), living.end(), o) != living.end())
                alive.push_back(o);
        warm_up_objects(alive);
    }
    entry.part->start();
    entry.part->update();
    entry.part->stop();
}

void PartWarmUp::warm_first(const char *script_path)
{
    std::vector<dsys::Part *> parts;
    for (const Entry &e : added)
        parts.push_back(e.part);
    const std::map<dsys::Part *, unsigned long> first = first_starts(script_path, parts);
    unsigned long earliest = NEVER;
    for (Entry &e : added) {
        e.first_start = first.at(e.part);
        earliest = std::min(earliest, e.first_start);
    }
    std::stable_sort(added.begin(), added.end(),
                     [](const Entry &a, const Entry &b) { return a.first_start < b.first_start; });

    scissor_to_one_pixel();
    for (Entry &e : added) {
        if (e.first_start == NEVER)
            break;
        // Their objects' own draws are left out: each builds code for the state it happens to
        // meet (the first frame builds what is drawn), which with an empty shader cache
        // costs more than that frame.
        if (e.first_start == earliest)
            warm(e, false);
        else
            queue.push_back(std::move(e));
    }
    added.clear();
    glDisable(GL_SCISSOR_TEST);
    const GraphicsInitParameters &gip = get_graphics_init_parameters();
    glScissor(0, 0, gip.x, gip.y);  // the box a new context has
    // Every part gets the state a fresh one has, and new render targets their first content.
    dsys::seek(0);
    dsys::end_demo();
    dsys::create_render_targets();
    // The waiting parts draw into stand-ins of the same shapes and wrapping, so they build the
    // same code and leave the show's own targets alone.
    if (!queue.empty())
        for (const Texture *t : dsys::rt_tex) {
            GLint wrap_s = GL_REPEAT, wrap_t = GL_REPEAT;
            set_texture(0, t);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
            spare_targets.push_back(std::make_unique<Texture>(int(t->width), int(t->height)));
            if (wrap_s != GL_REPEAT)  // a new texture repeats
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
            if (wrap_t != GL_REPEAT)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_t);
        }
    set_texture(0, nullptr);
    ::clear(Color(0));
    clear_zbuffer(1.0f);
    glFinish();
}

bool PartWarmUp::warm_next(unsigned long demo_ms)
{
    if (queue.empty())
        return false;  // the show's frames from here on, at no cost
    const std::vector<dsys::Part *> running = dsys::running_parts();
    // A part's first frame is not to be slowed: the warming waits for the next.
    bool first_frame = false;
    for (dsys::Part *p : running)
        if (!contains(seen_running, p)) {
            seen_running.push_back(p);
            first_frame = true;
        }
    if (first_frame)
        return !queue.empty();
    const std::vector<dsys::Part *> registered = dsys::added_parts();
    while (!queue.empty()) {
        const Entry e = std::move(queue.front());
        queue.pop_front();
        if (!contains(registered, e.part) || contains(running, e.part) || e.first_start <= demo_ms)
            continue;

        // What the show's next frame takes from this one: the targets' pictures, the layer's
        // matrices and coordinate sets, the primitive mode and the scissor box.
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        const Matrix4x4 world = get_matrix(XFORM_WORLD), view = get_matrix(XFORM_VIEW),
                        projection = get_matrix(XFORM_PROJECTION);
        Matrix4x4 texture[8];
        for (int n = 0; n < 8; ++n)
            texture[n] = get_matrix(XFORM_TEXTURE, n);
        int coord_sets[TEXCOORD_UNITS];
        for (int u = 0; u < TEXCOORD_UNITS; ++u)
            coord_sets[u] = get_texture_coord_index(u);
        const GLenum primitive = get_primitive_type();
        Texture *targets[dsys::RT_COUNT];
        for (int i = 0; i < dsys::RT_COUNT; ++i) {
            targets[i] = dsys::rt_tex[i];
            if (std::size_t(i) < spare_targets.size())
                dsys::rt_tex[i] = spare_targets[std::size_t(i)].get();
        }

        // Here the objects draw too, for what the part shows only later in its run.
        scissor_to_one_pixel();
        warm(e, true);
        glDisable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);

        for (int i = 0; i < dsys::RT_COUNT; ++i)
            dsys::rt_tex[i] = targets[i];
        // A scene part's catch-up sets its projection: the kept one goes back after it.
        if (auto *seekable = dynamic_cast<dsys::SeekablePart *>(e.part))
            seekable->catch_up(dsys::PartHistory(dsys::FrameGrid(), {}));
        set_primitive_type(primitive);
        for (int u = 0; u < TEXCOORD_UNITS; ++u)
            set_texture_coord_index(u, coord_sets[u]);
        for (int n = 0; n < 8; ++n)
            set_matrix(XFORM_TEXTURE, texture[n], n);
        set_matrix(XFORM_WORLD, world);
        set_matrix(XFORM_VIEW, view);
        set_matrix(XFORM_PROJECTION, projection);
        if (queue.empty())
            spare_targets.clear();
        return true;
    }
    spare_targets.clear();
    return false;
}

void PartWarmUp::sought(unsigned long demo_ms)
{
    seen_running.clear();
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [demo_ms](const Entry &e) { return e.first_start <= demo_ms; }),
                queue.end());
}

std::vector<dsys::Part *> PartWarmUp::waiting() const
{
    std::vector<dsys::Part *> parts;
    for (const Entry &e : queue)
        parts.push_back(e.part);
    return parts;
}

void PartWarmUp::clear()
{
    added.clear();
    queue.clear();
    seen_running.clear();
    spare_targets.clear();
}
