// The show's choreography (data/demoscript), its settings (orvalis.conf) and the cuts the music follows.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "output.h"
#include "showcontent.h"

namespace {

// Part times the cuts of tools/mkcontent/demoscript are chosen for:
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

// The script's text is the plain file tools/mkcontent/demoscript (MKCONTENT_SCRIPT_FILE): a
// maker edits it there, and the build writes it into the show folder and moves the music with it.
std::string read_script_source(std::string &why)
{
    std::ifstream in(MKCONTENT_SCRIPT_FILE, std::ios::binary);
    if (!in) {
        why = std::string(MKCONTENT_SCRIPT_FILE) + ": cannot be read";
        return "";
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What an earlier run wrote into `path`, kept beside the show folder (not in it): an edit made in
// the show folder since is told from a file the build made.
std::string made_stamp_path(const std::string &root)
{
    return root + ".demoscript-made";
}

std::string file_text(const std::string &path, bool &exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = bool(in);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    return text.str();
}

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

const std::string &demoscript_source()
{
    static const std::string text = [] {
        std::string why;
        std::string t = read_script_source(why);
        if (!why.empty())
            std::fprintf(stderr, "mkcontent: %s\n", why.c_str());
        return t;
    }();
    return text;
}

ScriptCuts script_cuts()
{
    ScriptCuts cuts;
    std::istringstream lines(demoscript_source());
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
    const std::string &script = demoscript_source();
    if (script.empty() || !names_every_part(script))
        out.fail();
    // A script edited in the show folder since the build made it is not written over: the maker
    // is told which file the build takes it from.
    const std::string shown = out.root() + "/" + showcontent::SCRIPT_FILE;
    bool exists = false, stamped = false;
    const std::string there = file_text(shown, exists);
    const std::string made = file_text(made_stamp_path(out.root()), stamped);
    if (exists && stamped && there != made && there != script) {
        std::fprintf(stderr,
                     "mkcontent: %s was edited in the show folder: it is kept as it is; the build "
                     "takes the script from %s (edit that one, and remove %s to have it made "
                     "again)\n",
                     shown.c_str(), MKCONTENT_SCRIPT_FILE, shown.c_str());
        out.keep(showcontent::SCRIPT_FILE);
    } else {
        out.text(showcontent::SCRIPT_FILE, script);
        std::ofstream(made_stamp_path(out.root()), std::ios::binary | std::ios::trunc) << script;
    }
    out.text(showcontent::CONFIG_FILE, CONFIG);
}
