// The show folder being written: files by path relative to it, folders made on demand.
#ifndef MKCONTENT_OUTPUT_H
#define MKCONTENT_OUTPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

class Output {
public:
    explicit Output(std::string root) : root_(std::move(root)) {}
    // channels 3 or 4; the picture is written as it is (callers pick power-of-two sizes).
    void png(const std::string &rel, const Image &img, int channels);
    void text(const std::string &rel, const std::string &content);
    void bytes(const std::string &rel, const std::vector<uint8_t> &content);
    // Counts `rel` as made without writing it: a file that stays as it is on purpose.
    void keep(const std::string &rel);
    const std::string &root() const { return root_; }

    void fail() { ok_ = false; }  // a module found its content wrong (and said why)
    bool ok() const { return ok_; }
    int files() const { return files_; }
    size_t total_bytes() const { return total_; }
    const std::vector<std::string> &written() const { return written_; }  // paths as given

private:
    std::string prepare(const std::string &rel);  // full path, parent folders made
    std::string root_;
    bool ok_ = true;
    int files_ = 0;
    size_t total_ = 0;
    std::vector<std::string> written_;
};

// One module per effect (and one for the loading screen and the script); each writes its files.
void make_loading(Output &out);
void make_start(Output &out);
void make_hairy(Output &out);
void make_pic(Output &out);
void make_volsph(Output &out);
void make_statues(Output &out);
void make_tunnel(Output &out);
void make_tunnel2(Output &out);
void make_script(Output &out);
void make_font(Output &out);
void make_music(Output &out);
void make_sync(Output &out);  // the synced tracks' files and the editor's document

// The script's cuts, for the music to follow: the times at which it starts parts (ms, increasing,
// each once) and the time of its "end.".
struct ScriptCuts {
    std::vector<int> starts_ms;
    int end_ms = 0;
};
ScriptCuts script_cuts();
// The demo script's text as the build takes it (tools/mkcontent/demoscript); "" when it cannot
// be read, which mkcontent has said.
const std::string &demoscript_source();

#endif
