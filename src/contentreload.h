// The working mode's content reload: every file the show reads (pictures, ASE objects, 3DS
// scenes and their normals caches, the music, orvalis.conf's music and mipmaps keys, the synced
// tracks' files) is looked at about once a second on a thread of its own, and what changed is
// brought in between frames on the GL thread. A file that fails to load is reported and the last
// good content stays.
#ifndef BRAKMOOR_CONTENTRELOAD_H
#define BRAKMOOR_CONTENTRELOAD_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dsys {
class Part;
}

class ContentReload {
public:
    // Each problem goes to `report` with the file it is about, as one line without a line end;
    // a file that loads again after a problem is reported with an empty line. `parts` are the
    // show's, in the table's order: a rebuilt part takes its place there. The demo script is
    // looked at too: `script_changed` is called, between frames, when it changed.
    using Report = std::function<void(const std::string &file, const std::string &line)>;
    ContentReload(std::vector<std::unique_ptr<dsys::Part>> &parts, Report report,
                  std::function<void()> script_changed);
    ~ContentReload();

    // Between frames: brings in what changed since the last call. A rebuilt part or a reloaded
    // piece of music is put back at demo time `now` through `seek`. true when anything changed.
    bool apply(unsigned long now, const std::function<void(unsigned long)> &seek);

    // While this says so, the tracks' keys are the sync editor's: a changed track file (the
    // show's own export, taken while the maker edits on) is not taken over them.
    std::function<bool()> tracks_linked;

    ContentReload(const ContentReload &) = delete;
    ContentReload &operator=(const ContentReload &) = delete;

private:
    struct Stamp {
        bool exists = false;
        std::int64_t size = 0;
        std::int64_t mtime_ns = 0;
        bool operator!=(const Stamp &o) const
        {
            return exists != o.exists || size != o.size || mtime_ns != o.mtime_ns;
        }
    };
    struct Watched {
        std::string path;
        Stamp seen;
    };
    static Stamp stamp_of(const std::string &path);
    void watch();
    void reload_picture(const std::string &path, bool &changed);
    bool rebuild_parts(const std::string &path);
    // Takes a track file's keys for its track; true when they differ from the ones it had.
    bool reload_track(const std::string &path);
    bool reload_settings(unsigned long now, const std::function<void(unsigned long)> &seek);
    bool reload_music(const std::string &path, unsigned long now,
                      const std::function<void(unsigned long)> &seek);

    std::vector<std::unique_ptr<dsys::Part>> &parts;
    Report report;
    std::function<void()> script_changed;
    std::vector<Watched> files;  // the watcher thread's alone
    std::string music_path;  // the piece playing, as orvalis.conf named it
    bool mipmaps = false;

    std::mutex lock;  // guards `changed`, `to_watch` and `stopping`
    std::condition_variable wake;
    std::vector<std::string> changed;  // seen by the watcher, not yet applied
    std::vector<std::string> to_watch;  // files the watcher is to take into its list
    bool stopping = false;
    std::thread watcher;
};

#endif
