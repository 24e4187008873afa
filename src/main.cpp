// Brakmoor: the program's entry. Without arguments it plays the show; the options are in options.h.
#include <SDL.h>

#include <cstdio>

#include "app.h"
#include "check.h"
#include "leakcheck.h"
#include "options.h"
#include "orvalis/platform.h"
#include "orvalis/printable.h"

int main(int argc, char *argv[])
{
    attach_console();
    keep_gl_driver_loaded();
    if (argc <= 1)
        return app_run();
    ShowOptions options;
    std::string why = parse_show_options(argc, argv, options);
    if (!why.empty()) {
        std::fprintf(stderr, "brakmoor: %s\n%s\n", printable(why).c_str(), show_usage());
        return 2;
    }
    if (options.help) {
        std::fputs(show_help(), stdout);
        return 0;
    }
    if (options.check)
        return run_check();
    return app_run(options);
}
