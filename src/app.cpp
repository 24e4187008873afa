// The show's runs: the stop signals, and the one loop over the show's passes that the program
// runs, with or without options.
#include "app.h"

#include <csignal>

#include "playrange.h"
#include "showsession.h"
#include "dsys/part.h"
#include "orvalis/platform.h"
#include "show.h"

namespace {

// The signal (SIGINT or SIGTERM) that asked the show to stop, 0 while none has: written only by
// on_stop_signal. The actions there were before, put back at shut-down. Not members: a signal
// handler reaches no object, and the signals are the process's, caught before any show exists.
volatile std::sig_atomic_t stop_signal = 0;
bool signals_caught = false;

void on_stop_signal(int sig)
{
    if (!stop_signal)
        stop_signal = sig;
}

}  // namespace

// Set before SDL starts, so SDL leaves both signals to the show (it takes only signals nobody
// has claimed): the loops end on the flag as on a quit request, and the status says which.
void app_catch_stop_signals()
{
    catch_stop_signals(on_stop_signal, false);
    signals_caught = true;
}

void app_release_stop_signals()
{
    if (!signals_caught)
        return;
    release_stop_signals();
    signals_caught = false;
}

bool app_stop_requested()
{
    return stop_signal != 0;
}

void app_wait_event()
{
    // SDL_WaitEvent's own loop, which a stop signal also ends.
    SDL_Event event;
    for (;;) {
        SDL_PumpEvents();
        if (stop_signal || SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 0)
            return;
        SDL_Delay(10);
    }
}

int app_exit_status()
{
    // The shell's convention for a program ended by a signal: 128 + its number.
    return stop_signal ? 128 + stop_signal : 0;
}

int app_run(const ShowOptions &given)
{
    ShowOptions options = given;
    if (int status = check_range(options))
        return status;
    app_catch_stop_signals();
    Show show{ShowDesc()};
    if (show.start() == -1) {
        app_release_stop_signals();
        return -1;
    }
    {
        ShowSession session(show, options);
        while (show.pass()) {
            // Without a running demo nothing on screen changes: sleep until an event comes (it
            // stays queued for the pass) instead of spinning through empty frames. The working
            // mode goes on passing, to see a script that appears.
            if (!options.dev && !dsys::demo_running())
                app_wait_event();
        }
    }
    show.shut_down();
    return app_exit_status();
}
