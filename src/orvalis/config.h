// "orvalis.conf": the key = value reader and the graphics settings read through it.
#ifndef ORVALIS_CONFIG_H
#define ORVALIS_CONFIG_H

#include <cstddef>
#include <cstdint>
#include <string>

// Bits of GraphicsInitParameters::dont_care_flags: the matching request need not be met exactly.
constexpr std::uint16_t DONT_CARE_BPP = 1;
constexpr std::uint16_t DONT_CARE_DEPTH = 2;
constexpr std::uint16_t DONT_CARE_STENCIL = 4;

struct GraphicsInitParameters {
    int x = 640;  // width in pixels
    int y = 480;  // height in pixels
    int bpp = 16;  // colour depth; only 16 and 32 are accepted by the context
    int depth_bits = 16;  // depth-buffer bits requested
    int stencil_bits = 8;  // stencil bits requested
    bool fullscreen = false;  // a file without a "fullscreen" key means a window
    bool desktop = false;  // "resolution = desktop": full screen at the screen's own
        // size, which the context writes into x and y
    bool mipmaps = false;  // "mipmaps = true": pictures from files get mipmap levels
        // and are minified through them
    bool vsync = true;  // swaps wait for the screen's refresh where the driver can
    std::uint16_t dont_care_flags = 0;  // DONT_CARE_*
    // DONT_CARE_* bits of the requests the configuration has no key for: their defaults are a
    // floor (more bits pass), not an exact demand. Set only by LoadGraphicsContextConfig.
    std::uint16_t defaulted_flags = 0;
    std::string music;  // "music": the soundtrack's file, from the working folder; "" none
};

// Reads the settings from `path`. Throws EngineException (source "LoadGraphicsContextConfig")
// with "could not load config file" when the file cannot be read, or "error parsing config file
// <path>" for a malformed value. A UTF-8 byte-order mark at the start is skipped. Reading stops
// quietly at the first line without '='; config_stop_line says where.
GraphicsInitParameters LoadGraphicsContextConfig(const char *path);

// The number of the file's line at which reading of `path` stops with keys still below it (a
// line without '=', or one too long); 0 when every line is read, nothing but blanks and comments
// follows the stop, or the file cannot be read. Uses the key/value reader.
long config_stop_line(const char *path);
// "PATH:LINE: reading stops here: the keys below are ignored" for that line; "" without one.
std::string config_stop_problem(const char *path);
// The number of the file's line whose `key` takes effect (the last one read, as a later key
// overrides an earlier one); 0 when the key is not read or the file cannot be. Uses the reader.
long config_key_line(const char *path, const char *key);

// ---- the generic key/value reader (process-wide, one file at a time) ----

constexpr std::uint16_t CFG_NUMERIC = 1;

// Longest line the reader takes after blanks and comments are dropped. A longer line ends the
// entries, as a line without '=' does.
constexpr std::size_t CFG_MAX_LINE = 100;

struct ConfigEntry {
    std::string key;  // text before the first '='
    std::string value;  // text after it (may be empty, may hold more '=')
    int numeric_value = 0;  // the leading digits of value; valid only with CFG_NUMERIC
    std::uint16_t flags = 0;
    long line = 0;  // the number of the file's line it stands on
};

// Loads the file into the reader with every blank, tab, comment and empty line dropped;
// 0 on success, -1 when the file cannot be read.
int cfg_load(const char *path);
// The next entry, or nullptr at the end of the entries. The entry is overwritten by the next call.
const ConfigEntry *cfg_next_entry();
// Releases the reader's text and entry.
void cfg_free();

// ---- the checks of the graphics context (CreateGraphicsContext), as pure functions of the
// values involved: GL-free, so the script checker runs them without a window ----

// Colour bits obtained from the driver.
struct ObtainedMode {
    int red = 0, green = 0, blue = 0;
    int depth = 0;
    int stencil = 0;
};

// Widest and tallest window X can make: its sizes are 16-bit, and a bigger request makes Xlib
// end the process before SDL can say anything.
constexpr int MAX_WINDOW_SIDE = 65535;
// Longest row of a window's surface in SDL 1.2, in bytes (its pitch is 16-bit).
constexpr int MAX_ROW_BYTES = 65535;

// The reason for refusing a resolution before any window is made ("" when it may be tried):
// no pixels (a side of 0), a side beyond MAX_WINDOW_SIDE, or a row of more than MAX_ROW_BYTES
// at the request's bpp.
std::string resolution_failure(const GraphicsInitParameters &gip);
// The reason for refusing a resolution once the context exists: a side beyond what the driver
// says it can draw (max_width x max_height; 0 means no bound known), or a framebuffer the driver
// had no memory for. "" when it passes.
std::string driver_resolution_failure(const GraphicsInitParameters &gip, int max_width,
                                      int max_height, bool out_of_memory);

// Per-channel bits requested for a colour depth: 16 -> 6-5-6, 32 -> 8-8-8. false for others.
bool channel_bits_for_bpp(int bpp, int &red, int &green, int &blue);

// The reason CreateGraphicsContext refuses `got` for the request `want`, or "" when it passes.
// Checks colour, depth, stencil in that order, each skipped by its dont-care flag. Colour fails
// only when every channel is more than a bit short of its request; more bits always pass. A
// depth or stencil in want.defaulted_flags (no key for it) passes with at least as many bits;
// its refusal names the missing key and what was offered.
std::string exactness_failure(const GraphicsInitParameters &want, const ObtainedMode &got);

// The reason for refusing a driver with `units` texture units, or "" when there are enough.
std::string texture_unit_failure(int units);

// The body of the "Trying to set Video Mode ..." log line (without the prefix and line end).
std::string video_mode_request_text(const GraphicsInitParameters &gip);

#endif
