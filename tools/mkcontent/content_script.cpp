// The show's choreography (data/demoscript), its settings (orvalis.conf) and the cuts the music follows.
#include <cstdio>
#include <sstream>
#include <string>

#include "output.h"
#include "showcontent.h"

namespace {

// Part times the cuts are chosen for:
//   part_start    21 s: the second radial blur has grown to its full strength at 21 s, the cut.
//   part_tunnel   18 s: almost three laps of the ring tunnel.
//   part_statues  32 s: the whole camera path; the blurs and the negative stretch end by 28 s.
//   part_hairy    20 s: the greetings are added from 5 s on.
//   part_tunnel2  24.5 s: the negative band has crossed the screen by 24 s.
//   volsph        23 s alone: the five credits have slid through; it keeps running under the
//                 picture part, renamed so that it draws first and shows where the picture's
//                 plane does not cover the screen (from 14 s, as the camera flies away).
//   part_pic      31.5 s: title at 22 s; from 27 s it shrinks into the centre while the screen
//                 fades to black, black before the title would come back at full size (30 s);
//                 the last particles run out under the black.
// The lava ball fades to black before the picture part starts: the picture fades in from black
// over everything, so a hard cut would show one black frame for no reason.
const char *DEMOSCRIPT =
    "# Brakmoor demo script: time in milliseconds since the demo started, then a command.\n"
    "# Parts draw in the byte order of their names; the lava part is renamed so that it sorts\n"
    "# before part_pic and glows behind the picture in the finale.\n"
    "0       rename_part volsph bg_volsph\n"
    "\n"
    "# opening: the brakmoor emblem over a waving grid, its blur growing into the cut\n"
    "0       start_part part_start\n"
    "21000   end_part part_start\n"
    "\n"
    "# ring tunnel\n"
    "21000   start_part part_tunnel\n"
    "39000   end_part part_tunnel\n"
    "\n"
    "# flight through the statues, knots morphing among the stars\n"
    "39000   start_part part_statues\n"
    "71000   end_part part_statues\n"
    "\n"
    "# greetings around the furry ball\n"
    "71000   start_part part_hairy\n"
    "91000   end_part part_hairy\n"
    "\n"
    "# the twisting thing in the second tunnel\n"
    "91000   start_part part_tunnel2\n"
    "115500  end_part part_tunnel2\n"
    "\n"
    "# credits over the lava ball, which stays on behind the finale\n"
    "115500  start_part bg_volsph\n"
    "\n"
    "# finale: the picture, the title and the particle streams; it goes through black\n"
    "137700  fade 800 1\n"
    "138500  fade 0 0\n"
    "138500  start_part part_pic\n"
    "\n"
    "# ending: the title recedes into the centre as everything fades out\n"
    "165500  fade 2900 1\n"
    "170000  end.\n";

const std::string CONFIG = std::string(
                               "; Brakmoor video settings and the music file\n"
                               "fullscreen = false\n"
                               "resolution = 640x480\n"
                               "bpp = 32\n"
                               "zbuffer = 24\n"
                               "stencil = 8\n"
                               "vsync = true\n"
                               "music = ") +
                           showcontent::MUSIC.path() +
                           "\n"
                           "; the distant floor tiles average out instead of shimmering\n"
                           "mipmaps = true\n";

// The script names the parts by the names they give themselves; one that it does not name
// would never run.
bool names_every_part(const std::string &script)
{
    bool all = true;
    for (const showcontent::PartContent &p : showcontent::SHOW_PARTS) {
        const char *part = p.name;
        std::istringstream lines(script);
        std::string line, ms, command, name;
        bool named = false;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            if (words >> ms >> command >> name &&
                (command == "start_part" || command == "rename_part") && name == part)
                named = true;
        }
        if (!named) {
            std::fprintf(stderr, "mkcontent: the demo script never starts or renames %s\n", part);
            all = false;
        }
    }
    return all;
}

}  // namespace

ScriptCuts script_cuts()
{
    ScriptCuts cuts;
    std::istringstream lines(DEMOSCRIPT);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        long ms = 0;
        std::string command;
        if (!(words >> ms >> command))
            continue;  // comments and blank lines
        if (command == "end.")
            cuts.end_ms = static_cast<int>(ms);
        if (command == "start_part" && (cuts.starts_ms.empty() || cuts.starts_ms.back() != ms))
            cuts.starts_ms.push_back(static_cast<int>(ms));
    }
    return cuts;
}

void make_script(Output &out)
{
    if (!names_every_part(DEMOSCRIPT))
        out.fail();
    out.text(showcontent::SCRIPT_FILE, DEMOSCRIPT);
    out.text(showcontent::CONFIG_FILE, CONFIG);
}
