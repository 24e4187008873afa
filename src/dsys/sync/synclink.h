// The demo's side of the sync-tracker link: a TCP client of the editor that asks for every
// track, takes the editor's keys into them, follows its cursor and its pause, exports the tracks
// when asked, and tells it the row while the demo plays. Non-blocking throughout: a frame never
// waits on the editor. No GL, no SDL.
#ifndef DSYS_SYNC_SYNCLINK_H
#define DSYS_SYNC_SYNCLINK_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dsys/sync/track.h"

namespace dsys {
namespace sync {

constexpr std::uint16_t DEFAULT_SYNC_PORT = 1338;

// What the editor asks of the demo, as the protocol's player side knows it: pause, go to a row,
// is it playing, export the tracks.
struct SyncHooks {
    std::function<void(bool paused)> pause;
    std::function<void(std::uint32_t row)> set_row;
    std::function<bool()> is_playing;
    std::function<void()> save_tracks;
};

// "[HOST:]PORT" into its parts ("localhost" without a host); "" or why not.
std::string parse_sync_address(const std::string &text, std::string &host, std::uint16_t &port);

class SyncLink {
public:
    // Takes the editor's keys into `tracks` (which must outlive the link; the editor numbers
    // them in this order): at each connection they replace the keys the tracks held. Each change of the link's state, and each fault, goes to `say` as one
    // line. Nothing is connected yet: update() does that.
    SyncLink(std::string host, std::uint16_t port, std::vector<Track> *tracks, SyncHooks hooks,
             std::function<void(const std::string &)> say);
    ~SyncLink();

    // Once a frame: connects when due (an attempt every RETRY seconds, each bounded by it),
    // takes every command the editor has sent, and while the demo plays sends `row` when it
    // changed. Never waits; allocates nothing once connected, but for keys the editor adds.
    void update(std::uint32_t row);

    // Connects, asks for every track and takes what the editor sends until it has sent nothing
    // for `quiet`, within `limit` in all: the capture tool's one fetch. true when connected.
    bool fetch(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

    // Takes `socket`, already connected to an editor, as the link, the greeting still to come:
    // for tests and the fuzzer, through a socket pair. The link owns it from then on.
    void attach(int socket);

    bool connected() const { return phase == CONNECTED; }
    // One line for the time display: connected, or waiting for the editor.
    std::string state() const;

    SyncLink(const SyncLink &) = delete;
    SyncLink &operator=(const SyncLink &) = delete;

    static constexpr std::chrono::seconds RETRY{2};

private:
    enum Phase { IDLE, CONNECTING, GREETING, CONNECTED };
    void start_connect();
    void drop(const std::string &why);
    bool flush();
    bool receive();
    // Takes whole commands from `pending`; false after a fault (the link is dropped then).
    bool take_commands();
    void ask_for_tracks();

    std::string host;
    std::uint16_t port;
    std::vector<Track> *tracks;
    SyncHooks hooks;
    std::function<void(const std::string &)> say;

    Phase phase = IDLE;
    int fd = -1;
    std::chrono::steady_clock::time_point attempt_at{}, attempt_began{};
    std::string out;  // bytes not yet sent
    unsigned char pending[4096];
    std::size_t pending_size = 0;
    bool row_sent = false;
    std::uint32_t last_row = 0;
    bool said_waiting = false;
};

}  // namespace sync
}  // namespace dsys

#endif
