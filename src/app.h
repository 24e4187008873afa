// The show's application: start-up, event handling, one frame, shut-down and the main loop over
// them. The capture tool runs the same steps with its own loop.
#ifndef BRAKMOOR_APP_H
#define BRAKMOOR_APP_H

#include <SDL.h>

#include <memory>
#include <vector>

namespace dsys {
class Part;
}
struct GraphicsInitParameters;

// Called by app_startup with the settings read from the configuration file, before the graphics
// context is made from them, so a tool can change them (the capture tool's --size). None by
// default, and the show never sets one. Returns the hook that was set.
typedef void (*AppConfigHook)(GraphicsInitParameters &gip);
AppConfigHook app_set_config_hook(AppConfigHook hook);

// Loads the configuration file (showcontent::CONFIG_FILE) from the working directory, creates
// the graphics context, shows the loading screen, constructs and registers the parts and starts
// the demo. 0 on success; -1 when the configuration or the graphics context failed, after
// printing the panic text and a line end on stderr (nothing set up is taken down then).
int app_startup();

// -1 when the event ends the program (Escape or q pressed, a quit request), 0 otherwise.
int app_handle_event(const SDL_Event &event);

// One demo frame: false when the demo has ended, true to go on.
bool app_frame();

// One pass of the main loop: drains every pending event, then draws one frame, whatever the
// events said. false when the program is to end after this pass.
bool app_pass();

// Makes SIGINT and SIGTERM end the show as a close request does, remembered for the exit status;
// app_release_stop_signals puts the earlier actions back (app_shutdown does it too). The show's
// runs call it before app_startup; a tool with handlers of its own does not.
void app_catch_stop_signals();
void app_release_stop_signals();
// Whether SIGINT or SIGTERM has asked the show to stop.
bool app_stop_requested();
// 0, or 128 + the signal that asked the show to stop (130 for SIGINT, 143 for SIGTERM).
int app_exit_status();
// Waits until an event is queued (it stays queued) or a stop signal has come.
void app_wait_event();

// Deletes the parts in construction order, cleans up the demo system, takes the context down.
void app_shutdown();

// The whole run, as main does it: -1 when start-up failed, 0 after an orderly end, 130 or 143
// after SIGINT or SIGTERM.
int app_run();

// The parts the application owns, in construction order; filled by app_startup, emptied by
// app_shutdown. The demo system's registry (dsys::add_part) holds plain pointers to them.
std::vector<std::unique_ptr<dsys::Part>> &app_parts();

#endif
