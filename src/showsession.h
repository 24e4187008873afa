// The layers a run puts on the show for its options: the range (--from, --to, --loop) always,
// and in the working mode (--dev) the time display and the working keys, then the editor's link
// (--sync), asked in that order.
#ifndef BRAKMOOR_SHOWSESSION_H
#define BRAKMOOR_SHOWSESSION_H

#include <memory>

#include "options.h"
#include "playrange.h"
#include "show.h"
#include "showsync.h"
#include "timedisplay.h"
#include "workingmode.h"

class ShowSession {
public:
    // After the show started: puts the layers on it and the demo at its first time.
    ShowSession(Show &show, const ShowOptions &options) : range_(show, options)
    {
        if (options.dev) {
            display_ = std::make_unique<TimeDisplay>(show, range_);
            working_ = std::make_unique<WorkingMode>(show, range_);
        }
        if (options.sync) {
            sync_ = std::make_unique<ShowSync>(show, options.sync_host, options.sync_port,
                                               working_.get());
            if (display_)
                display_->link_state = [this] { return sync_->state(); };
            if (working_)
                working_->set_tracks_linked([this] { return sync_ && sync_->connected(); });
        }
    }

    PlayRange &range() { return range_; }
    TimeDisplay *display() { return display_.get(); }  // --dev only
    WorkingMode *working() { return working_.get(); }  // --dev only
    ShowSync *sync() { return sync_.get(); }  // --sync only

private:
    PlayRange range_;
    std::unique_ptr<TimeDisplay> display_;
    std::unique_ptr<WorkingMode> working_;
    std::unique_ptr<ShowSync> sync_;
};

#endif
