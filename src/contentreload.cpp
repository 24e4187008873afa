// The working mode's content reload (see contentreload.h).
#include "contentreload.h"

#include <algorithm>
#include <chrono>

#include <sys/stat.h>

#include "dsys/music.h"
#include "dsys/musicdecoder.h"
#include "dsys/part.h"
#include "dsys/sync/trackfile.h"
#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/platform.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "partcontent.h"
#include "parttable.h"
#include "showcontent.h"
#include "showtracks.h"

namespace {

// The size is compared first, because the subtraction would wrap for a string shorter than the
// tail. For "a.track" and ".track" it is 7 - 6, so the comparison starts at 1.
bool ends_with(const std::string &s, const char *tail)
{
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

// Keeps a reference to the caller's parts, so that vector must outlive this object.
ContentReload::ContentReload(std::vector<std::unique_ptr<dsys::Part>> &p, Report r,
                             std::function<void()> script)
    : parts(p), report(std::move(r)), script_changed(std::move(script))
{
    std::vector<std::string> paths = {showcontent::CONFIG_FILE, showcontent::SCRIPT_FILE,
                                      showcontent::LOADING_PICTURE.path(),
                                      showcontent::FONT_PICTURE.path()};
    for (const PartEntry &e : show_parts())
        paths.insert(paths.end(), e.files.begin(), e.files.end());
    for (const dsys::sync::Track &t : showtracks::show_tracks())
        paths.push_back(dsys::sync::track_file_path(showcontent::SYNC_TRACK_BASE, t.name()));
    const GraphicsInitParameters &gip = get_graphics_init_parameters();
    music_path = gip.music;
    mipmaps = gip.mipmaps;
    if (!music_path.empty())
        paths.push_back(music_path);
    // Several parts may read the same file. unique() removes neighbours only, hence the sort
    // first.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // These first stamps are the baseline: what is on disk now counts as already loaded. The list
    // is filled without the lock because the watcher doesn't run yet.
    for (const std::string &p : paths)
        files.push_back({p, stamp_of(p)});
    // Started last, once the list it walks is complete.
    watcher = std::thread([this] { watch(); });
}

// The flag is set under the lock so the watcher can't miss it between testing it and going to
// sleep. The join must come before the members go, since the thread uses them, and destroying a
// joinable std::thread ends the program.
ContentReload::~ContentReload()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    watcher.join();
}

// A file that can't be examined gets the default stamp, so one that stays missing compares equal
// at each look and is not taken for a change.
ContentReload::Stamp ContentReload::stamp_of(const std::string &path)
{
    Stamp s;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.size = st.st_size;
    const struct timespec modified = stat_modified(st);
    s.mtime_ns = std::int64_t(modified.tv_sec) * 1000000000 + modified.tv_nsec;
    return s;
}

void ContentReload::watch()
{
    std::unique_lock<std::mutex> held(lock);
    while (!stopping) {
        // The wait gives up the lock while it sleeps, and the predicate lets the destructor end it
        // before the second is over.
        wake.wait_for(held, std::chrono::seconds(1), [this] { return stopping; });
        if (stopping)
            break;
        // The file system is asked without the lock: the frames never wait on it.
        std::vector<std::string> more;
        more.swap(to_watch);
        held.unlock();
        // A path already in the list is not added twice. A new one is stamped as it is now, so
        // joining the list is not itself a change.
        for (const std::string &p : more)
            if (std::none_of(files.begin(), files.end(),
                             [&p](const Watched &w) { return w.path == p; }))
                files.push_back({p, stamp_of(p)});
        std::vector<std::string> now_changed;
        for (Watched &w : files) {
            const Stamp s = stamp_of(w.path);
            // A file being written is taken once it has stood still for a look: a picture half
            // written now is whole at the next.
            if (s != w.seen) {
                // The stamp is stored for a vanished file too: the deletion is not passed on, but
                // the file's return differs from the stored stamp and is.
                w.seen = s;
                if (s.exists)
                    now_changed.push_back(w.path);
            }
        }
        // Taken again both to fill `changed` and because the wait at the top of the loop needs it
        // held. A path still waiting to be applied is not queued twice.
        held.lock();
        for (const std::string &p : now_changed)
            if (std::find(changed.begin(), changed.end(), p) == changed.end())
                changed.push_back(p);
    }
}

// Runs on the GL thread. It empties the queue under the lock and does the loading without it, so a
// slow load doesn't hold up the watcher.
bool ContentReload::apply(unsigned long now, const std::function<void(unsigned long)> &seek)
{
    std::vector<std::string> taken;
    {
        std::lock_guard<std::mutex> hold(lock);
        taken.swap(changed);
    }
    if (taken.empty())
        return false;
    // `any` is the result; `reseek` gathers the need for a seek, so several rebuilt parts and
    // moved tracks share the one after the loop. A script change alone sets neither.
    bool any = false, reseek = false;
    for (const std::string &path : taken) {
        if (path == showcontent::SCRIPT_FILE) {
            if (script_changed)
                script_changed();
        } else if (path == showcontent::CONFIG_FILE) {
            reseek |= reload_settings(now, seek);
            // Exact paths are tested before the endings, so the configured music file is treated
            // as music whatever its name ends in.
            any = true;
        } else if (path == music_path) {
            reseek |= reload_music(path, now, seek);
            any = true;
        } else if (ends_with(path, ".track")) {
            const bool moved = reload_track(path);
            reseek |= moved;
            any |= moved;
        } else if (ends_with(path, ".png")) {
            reload_picture(path, any);
            if (!find_texture(path)) {
                // A picture a part could not load at its start: the part takes it anew.
                reseek |= rebuild_parts(path);
                any = true;
            }
        } else {
            reseek |= rebuild_parts(path);
            any = true;
        }
    }
    if (reseek)
        seek(now);
    // Whatever the reload drew or bound went past the render layer's record.
    invalidate_render_state();
    return any;
}

// Three outcomes: reloaded, failed with a reason, or failed with an empty reason, which is not
// reported here. The caller then looks for the texture itself and turns to the parts if there is
// none.
void ContentReload::reload_picture(const std::string &path, bool &changed_any)
{
    std::string why;
    if (reload_texture(path, &why)) {
        changed_any = true;
        report(path, "");
        return;
    }
    if (!why.empty())
        report(path, why + "; the last good picture stays");
}

bool ContentReload::reload_track(const std::string &path)
{
    // The change has already left the queue, so it is dropped, not kept until the editor is gone.
    if (tracks_linked && tracks_linked())
        return false;
    for (dsys::sync::Track &t : showtracks::show_tracks()) {
        if (dsys::sync::track_file_path(showcontent::SYNC_TRACK_BASE, t.name()) != path)
            continue;
        std::vector<dsys::sync::Key> keys;
        const std::string why = dsys::sync::read_track_file(path, keys);
        if (!why.empty()) {
            report(path, path + ": " + why + "; the last good keys stay");
            return false;
        }
        // Sent before the keys are compared, so an earlier problem with this file is cleared even
        // if the repaired file holds the keys already in use.
        report(path, "");
        // The same keys again (the show's own export, say) move nothing.
        if (keys == t.keys())
            return false;
        t.set_keys(std::move(keys));
        return true;
    }
    return false;
}

bool ContentReload::rebuild_parts(const std::string &path)
{
    bool rebuilt = false;
    std::vector<std::unique_ptr<dsys::Part>> &owned = parts;
    const std::vector<PartEntry> &table = show_parts();
    for (const PartEntry *entry : parts_reading(path)) {
        // The entry's position in the table is also the part's position in `parts`, so both must
        // keep the same order. A slot that is past the end or empty is passed over.
        const std::size_t at = std::size_t(entry - table.data());
        if (at >= owned.size() || !owned[at])
            continue;
        // make() returns a part even when content was missing, so failure shows in the counter: 3
        // before and 4 after means the new part is discarded and the old one stays.
        const unsigned long missing_before = partcontent::missing_reports();
        std::unique_ptr<dsys::Part> fresh = entry->make();
        if (partcontent::missing_reports() != missing_before) {
            report(path, path + ": " + entry->name + " could not be built from it; the last " +
                             "good content stays");
            continue;
        }
        if (!dsys::replace_part(owned[at].get(), fresh.get()))
            continue;
        // The swap comes first, while both parts are alive; this assignment then destroys the old
        // one.
        owned[at] = std::move(fresh);
        rebuilt = true;
    }
    if (rebuilt)
        report(path, "");
    return rebuilt;
}

// Returns false on all paths, because on success it seeks by itself and apply() need not do so
// again.
bool ContentReload::reload_music(const std::string &path, unsigned long now,
                                 const std::function<void(unsigned long)> &seek)
{
    // Tried on its own first: a piece that does not open leaves the playing one alone.
    std::string why;
    if (!dsys::open_music(path, why)) {
        report(path, "music: " + why + "; the last good piece goes on");
        return false;
    }
    if (!dsys::music_is_open()) {
        report(path, "music: " + path + " is played from the show's next start (it runs on " +
                         "the system clock now)");
        return false;
    }
    // Read before the new piece is opened, so a paused show stays paused after the change.
    const bool was_paused = dsys::music_paused();
    why = dsys::music_open(path);
    if (!why.empty()) {
        report(path, "music: " + why + "; the show goes on silently");
        return false;
    }
    report(path, "");
    if (!was_paused)
        dsys::music_play();
    seek(now);  // the piece and the clock that follows it, at the show's time
    return false;
}

bool ContentReload::reload_settings(unsigned long now,
                                    const std::function<void(unsigned long)> &seek)
{
    GraphicsInitParameters gip;
    try {
        gip = LoadGraphicsContextConfig(showcontent::CONFIG_FILE);
    } catch (const EngineException &e) {
        report(showcontent::CONFIG_FILE, std::string(showcontent::CONFIG_FILE) + ": " + e.reason +
                                             "; the last good settings stay");
        return false;
    }
    report(showcontent::CONFIG_FILE, "");
    // Compared with the value last applied, so an edit to some other key doesn't rework the
    // pictures.
    if (gip.mipmaps != mipmaps) {
        mipmaps = gip.mipmaps;
        std::vector<std::string> failed;
        set_picture_mipmaps(mipmaps, &failed);
        for (const std::string &why : failed)
            report(showcontent::CONFIG_FILE, why + "; that picture stays without mipmap levels");
    }
    if (gip.music != music_path) {
        // Set before the piece is tried: if it can't be opened, a later change to that file still
        // matches music_path in apply() and is tried again.
        music_path = gip.music;
        if (!music_path.empty()) {
            // The list of files belongs to the watcher, so the path is handed over through
            // to_watch. The lock ends with this block, before the music is opened.
            std::lock_guard<std::mutex> hold(lock);
            to_watch.push_back(music_path);
        }
        if (music_path.empty()) {
            dsys::music_pause();
            report(showcontent::CONFIG_FILE,
                   "music: orvalis.conf names no music now; the show goes on silently");
        } else {
            reload_music(music_path, now, seek);
        }
    }
    return false;
}
