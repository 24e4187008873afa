// --from, --to and --loop on the show, and their check against the script.
#include "playrange.h"

#include <cstdio>

#include "check.h"
#include "dsys/part.h"
#include "showcontent.h"
#include "timedisplay.h"

PlayRange::PlayRange(Show &show, const ShowOptions &o) : ShowLayer(show), options(o)
{
    if (o.has_loop) {
        loop_on = true;
        loop_from = o.loop_from;
        loop_to = o.loop_to;
    }
    ScriptCheck check;
    if (check_script_file(showcontent::SCRIPT_FILE, show_part_names(), check))
        end_ms = check.end_ms;
    if (!o.has_loop) {
        loop_from = 0;
        loop_to = end_ms;
    }
    start_ms = o.has_from ? o.from_ms : (o.has_loop ? o.loop_from : 0);
    if (start_ms > 0 && !o.dev)
        show.seek(start_ms);
}

unsigned long PlayRange::now() const
{
    return dsys::demo_time();
}

void PlayRange::set_loop_start(unsigned long ms)
{
    loop_from = ms;
    if (loop_to <= loop_from)
        loop_to = end_ms > loop_from ? end_ms : loop_from + 1000;
}

void PlayRange::set_loop_end(unsigned long ms)
{
    loop_to = ms;
    if (loop_from >= loop_to)
        loop_from = 0;
}

void PlayRange::set_script_end(unsigned long ms)
{
    end_ms = ms;
    if (!options.has_loop && loop_to == 0)
        loop_to = end_ms;
}

bool PlayRange::before_frame()
{
    const unsigned long t = now();
    if (options.has_to && t >= options.to_ms && dsys::demo_running())
        return false;
    if (loop_on && t >= loop_to)
        show.seek(loop_from);
    return true;
}

bool PlayRange::at_end()
{
    // The loop's end may lie at the script's end, and a frame reads the clock a moment after the
    // loop's check: the loop goes round from there too.
    return loop_on && show.seek(loop_from) != -1;
}

int check_range(ShowOptions &options)
{
    ScriptCheck check;
    if (!check_script_file(showcontent::SCRIPT_FILE, show_part_names(), check))
        return 0;  // the show says why, and keeps its loading screen
    if (!check.has_end && check.end_ms == 0)
        return 0;
    const std::string end = format_demo_time(check.end_ms);
    if (options.has_from && options.from_ms >= check.end_ms) {
        std::fprintf(stderr, "brakmoor: the show ends at %s, before --from\n", end.c_str());
        return 1;
    }
    if (options.has_loop && options.loop_from >= check.end_ms) {
        std::fprintf(stderr, "brakmoor: the show ends at %s, before the start of --loop\n",
                     end.c_str());
        return 2;
    }
    if (options.has_loop && options.loop_to > check.end_ms) {
        std::fprintf(stderr, "brakmoor: the show ends at %s: the loop ends there\n", end.c_str());
        options.loop_to = check.end_ms;
    }
    return 0;
}
