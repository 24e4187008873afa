// The sync-tracker editor's link (--sync) as a layer on the show: the editor's keys go into the
// show's tracks, its cursor seeks the show, its pause pauses it, its export writes the track
// files; while the show plays, its row goes back to the editor. A frame never waits on the link.
#ifndef BRAKMOOR_SHOWSYNC_H
#define BRAKMOOR_SHOWSYNC_H

#include <cstdint>
#include <string>

#include "dsys/sync/synclink.h"
#include "show.h"

class WorkingMode;

class ShowSync : public ShowLayer {
public:
    // Links showtracks::show_tracks() to the editor at host:port; nothing is connected until the
    // first frame. The link's lines go to stderr, and as the working mode's problem line when
    // `working` is given (a connection clears it).
    ShowSync(Show &show, const std::string &host, std::uint16_t port, WorkingMode *working);

    // Once a frame: connects when due, takes the editor's commands, tells it the row.
    bool before_frame() override;

    // One line for the time display: connected, or waiting for the editor.
    std::string state() const { return link.state(); }
    bool connected() const { return link.connected(); }

    // The demo time of an editor's row; clamped to the demo's 32-bit clock.
    static unsigned long row_time(std::uint32_t row);

private:
    void save_tracks();
    void say(const std::string &line);

    WorkingMode *working;
    dsys::sync::SyncLink link;
};

#endif
