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

#endif
