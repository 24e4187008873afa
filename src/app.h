// The show's runs: the program's one loop over the show's passes, and the stop signals that end
// it as a quit request does. The show itself is in show.h.
#ifndef BRAKMOOR_APP_H
#define BRAKMOOR_APP_H

#include <SDL.h>

#include "options.h"

// Makes SIGINT and SIGTERM end the show as a close request does, remembered for the exit status;
// app_release_stop_signals puts the earlier actions back (the show's shut-down does it too). The
// show's runs call it before the show starts; a tool with handlers of its own does not.
void app_catch_stop_signals();
void app_release_stop_signals();
// Whether SIGINT or SIGTERM has asked the show to stop.
bool app_stop_requested();
// 0, or 128 + the signal that asked the show to stop (130 for SIGINT, 143 for SIGTERM).
int app_exit_status();
// Waits until an event is queued (it stays queued) or a stop signal has come.
void app_wait_event();

// The whole run, as main does it, with the options given (none: the plain show): -1 when
// start-up failed, 0 after an orderly end, 1 or 2 when the options ask for a range past the
// script's end (one line says so), 130 or 143 after SIGINT or SIGTERM.
int app_run(const ShowOptions &options = ShowOptions());

#endif
