// The key = value reader of "orvalis.conf" and LoadGraphicsContextConfig over it.
#include "orvalis/config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "orvalis/contentfile.h"
#include "orvalis/log.h"
#include "orvalis/printable.h"

namespace {

// The reader's process-wide state, written only by cfg_load, cfg_next_entry and cfg_free:
// the compacted text (no blanks, no comments, no empty lines), the cursor into it, and the one
// entry handed out; for each line of the text, the number of the file's line it came from, and
// how many lines the cursor has passed.
std::string cfg_text;
std::size_t cfg_cursor = 0;
ConfigEntry cfg_entry;
std::vector<long> cfg_line_numbers;
std::size_t cfg_lines_read = 0;

// Editors on some systems start a UTF-8 file with these three bytes; they are no part of a key.
const char UTF8_BOM[] = "\xEF\xBB\xBF";

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Value of the decimal digits at the start of s; saturates instead of overflowing.
int leading_number(const char *s)
{
    long long n = 0;
    for (; is_digit(*s); ++s) {
        n = n * 10 + (*s - '0');
        if (n > INT_MAX)
            n = INT_MAX;
    }
    return static_cast<int>(n);
}

// Appends the compacted form of one physical line (its line break already removed) to the text.
void compact_line(const std::string &line, bool had_break, long number)
{
    if (line.empty() && had_break)
        return;  // an empty line contributes nothing
    if (line[0] != ';')
        cfg_line_numbers.push_back(number);
    std::size_t i = 0;
    for (; i < line.size() && line[i] != ';'; ++i) {
        if (line[i] != ' ' && line[i] != '\t')
            cfg_text += line[i];
    }
    if (i < line.size()) {
        // A comment in the first column drops the whole line; after content it ends the line.
        if (i > 0)
            cfg_text += '\n';
        return;
    }
    if (had_break)
        cfg_text += '\n';
}

}  // namespace

int cfg_load(const char *path)
{
    if (!path)
        return -1;
    std::string why;
    std::FILE *f = open_content_file(path, "rb", MAX_CONFIG_FILE_BYTES, &why);
    if (!f) {
        // A missing file is the panic's to report; a device, a FIFO or a huge file is not
        // what anyone would guess from it.
        if (errno != ENOENT)
            std::fprintf(stderr, "%s: cannot be read: %s\n", printable(path).c_str(), why.c_str());
        return -1;
    }
    int result = 0;
    try {
        std::string line;
        long number = 0;
        cfg_text.clear();
        cfg_line_numbers.clear();
        // Whole physical lines, however long: a long line never runs on into the next one.
        char piece[100];
        while (std::fgets(piece, sizeof piece, f)) {
            // The size was checked at the open; a file that grows meanwhile is cut off too.
            if (static_cast<unsigned long long>(std::ftell(f)) > MAX_CONFIG_FILE_BYTES) {
                std::fprintf(stderr, "%s: cannot be read: it grew beyond %llu bytes\n",
                             printable(path).c_str(),
                             static_cast<unsigned long long>(MAX_CONFIG_FILE_BYTES));
                result = -1;
                break;
            }
            if (number == 0 && line.empty() && std::strncmp(piece, UTF8_BOM, 3) == 0)
                line += piece + 3;
            else
                line += piece;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                compact_line(line, true, ++number);
                line.clear();
            }
        }
        if (!line.empty())
            compact_line(line, false, ++number);  // a last line without a line break
        if (std::ferror(f))  // e.g. a directory
            result = -1;
    } catch (const std::bad_alloc &) {
        result = -1;
    }
    std::fclose(f);
    cfg_entry = ConfigEntry();
    cfg_cursor = 0;
    cfg_lines_read = 0;
    if (result != 0) {
        cfg_text.clear();
        cfg_line_numbers.clear();
    }
    return result;
}

const ConfigEntry *cfg_next_entry()
{
    if (cfg_cursor >= cfg_text.size())
        return nullptr;
    std::size_t end = cfg_text.find('\n', cfg_cursor);
    if (end == std::string::npos)
        end = cfg_text.size();
    std::string line = cfg_text.substr(cfg_cursor, end - cfg_cursor);
    cfg_cursor = end < cfg_text.size() ? end + 1 : end;
    ++cfg_lines_read;

    // An over-long line is taken like a line without '=': the entries end there.
    if (line.size() > CFG_MAX_LINE)
        return nullptr;
    std::size_t sep = line.find('=');
    if (sep == std::string::npos)
        return nullptr;

    cfg_entry.key = line.substr(0, sep);
    cfg_entry.line =
        cfg_lines_read <= cfg_line_numbers.size() ? cfg_line_numbers[cfg_lines_read - 1] : 0;
    cfg_entry.value = line.substr(sep + 1);
    cfg_entry.flags = 0;
    cfg_entry.numeric_value = 0;
    if (!cfg_entry.value.empty() && is_digit(cfg_entry.value[0])) {
        cfg_entry.flags |= CFG_NUMERIC;
        cfg_entry.numeric_value = leading_number(cfg_entry.value.c_str());
    }
    return &cfg_entry;
}

void cfg_free()
{
    std::string().swap(cfg_text);
    std::vector<long>().swap(cfg_line_numbers);
    cfg_cursor = 0;
    cfg_lines_read = 0;
    cfg_entry = ConfigEntry();
}

long config_stop_line(const char *path)
{
    if (cfg_load(path) != 0)
        return 0;
    while (cfg_next_entry()) {
    }
    // The line that ended the entries is the last one read; it matters only when more follow.
    // Below it, blanks and comments have left only line breaks in the text.
    const bool more = cfg_text.find_first_not_of('\n', cfg_cursor) != std::string::npos;
    long stop = 0;
    if (more && cfg_lines_read > 0 && cfg_lines_read <= cfg_line_numbers.size())
        stop = cfg_line_numbers[cfg_lines_read - 1];
    cfg_free();
    return stop;
}

std::string config_stop_problem(const char *path)
{
    const long line = config_stop_line(path);
    if (line == 0)
        return "";
    return std::string(path) + ":" + std::to_string(line) +
           ": reading stops here: the keys below are ignored";
}

long config_key_line(const char *path, const char *key)
{
    if (cfg_load(path) != 0)
        return 0;
    long line = 0;
    while (const ConfigEntry *e = cfg_next_entry())
        if (e->key == key)
            line = e->line;
    cfg_free();
    return line;
}

namespace {

// A number, or "dontcare" which stores `dont_care_value` and sets `flag`. false for anything else.
bool apply_bits(const ConfigEntry &e, int &field, int dont_care_value, std::uint16_t flag,
                std::uint16_t &flags)
{
    if (e.flags & CFG_NUMERIC) {
        field = e.numeric_value;
        return true;
    }
    if (e.value == "dontcare") {
        field = dont_care_value;
        flags |= flag;
        return true;
    }
    return false;
}

// "true" or "false"; false for anything else.
bool apply_switch(const ConfigEntry &e, bool &field)
{
    if (e.value == "true")
        field = true;
    else if (e.value == "false")
        field = false;
    else
        return false;
    return true;
}

bool apply_entry(const ConfigEntry &e, GraphicsInitParameters &gip)
{
    if (e.key == "fullscreen") {
        return apply_switch(e, gip.fullscreen);
    } else if (e.key == "vsync") {
        return apply_switch(e, gip.vsync);
    } else if (e.key == "mipmaps") {
        return apply_switch(e, gip.mipmaps);
    } else if (e.key == "resolution") {
        if (e.value == "desktop") {
            gip.desktop = true;
            return true;
        }
        if (!(e.flags & CFG_NUMERIC))
            return false;
        std::size_t x = e.value.find('x');
        if (x == std::string::npos || x + 1 >= e.value.size() || !is_digit(e.value[x + 1]))
            return false;
        gip.x = e.numeric_value;
        gip.y = leading_number(e.value.c_str() + x + 1);
        gip.desktop = false;
    } else if (e.key == "bpp") {
        gip.defaulted_flags &= ~DONT_CARE_BPP;
        return apply_bits(e, gip.bpp, 32, DONT_CARE_BPP, gip.dont_care_flags);
    } else if (e.key == "zbuffer") {
        gip.defaulted_flags &= ~DONT_CARE_DEPTH;
        return apply_bits(e, gip.depth_bits, 32, DONT_CARE_DEPTH, gip.dont_care_flags);
    } else if (e.key == "stencil") {
        gip.defaulted_flags &= ~DONT_CARE_STENCIL;
        return apply_bits(e, gip.stencil_bits, 8, DONT_CARE_STENCIL, gip.dont_care_flags);
    } else if (e.key == "music") {
        gip.music =
            e.value;  // any text: a file that cannot be played is reported when it is opened
    }
    return true;
}

}  // namespace

GraphicsInitParameters LoadGraphicsContextConfig(const char *path)
{
    const char *source = "LoadGraphicsContextConfig";
    GraphicsInitParameters gip;
    gip.dont_care_flags = 0;
    // Nobody asked for the defaults in particular: any depth or stencil at least as deep is what
    // a file without the key means (Mesa grants 24 depth bits for the default 16).
    gip.defaulted_flags = DONT_CARE_BPP | DONT_CARE_DEPTH | DONT_CARE_STENCIL;
    if (cfg_load(path) != 0)
        throw EngineException(source, "could not load config file");
    std::string parse_error = std::string("error parsing config file ") + path;

    while (const ConfigEntry *e = cfg_next_entry()) {
        if (!apply_entry(*e, gip)) {
            cfg_free();
            throw EngineException(source, parse_error);
        }
    }
    cfg_free();
    return gip;
}

namespace {

std::string resolution_text(const GraphicsInitParameters &gip)
{
    return std::to_string(gip.x) + "x" + std::to_string(gip.y);
}

}  // namespace

std::string resolution_failure(const GraphicsInitParameters &gip)
{
    if (gip.x <= 0 || gip.y <= 0)
        return "Resolution " + resolution_text(gip) + " has no pixels";
    if (gip.x > MAX_WINDOW_SIDE || gip.y > MAX_WINDOW_SIDE)
        return "Resolution " + resolution_text(gip) + " is larger than a window can be (at most " +
               std::to_string(MAX_WINDOW_SIDE) + "x" + std::to_string(MAX_WINDOW_SIDE) + ")";
    // SDL keeps a row's length in bytes in 16 bits; past that it fails once and then hands out
    // a surface whose rows are too short for the picture.
    const int bytes_per_pixel = gip.bpp > 0 ? (gip.bpp + 7) / 8 : 4;
    const int widest = MAX_ROW_BYTES / bytes_per_pixel;
    if (gip.x > widest)
        return "Resolution " + resolution_text(gip) + " is wider than a window can be at " +
               std::to_string(gip.bpp) + " bpp (at most " + std::to_string(widest) + " pixels)";
    return "";
}

std::string driver_resolution_failure(const GraphicsInitParameters &gip, int max_width,
                                      int max_height, bool out_of_memory)
{
    if ((max_width > 0 && gip.x > max_width) || (max_height > 0 && gip.y > max_height))
        return "Resolution " + resolution_text(gip) +
               " is larger than the driver can draw (at most " + std::to_string(max_width) + "x" +
               std::to_string(max_height) + ")";
    if (out_of_memory)
        return "Resolution " + resolution_text(gip) +
               " is larger than the driver could make room for";
    return "";
}

bool channel_bits_for_bpp(int bpp, int &red, int &green, int &blue)
{
    if (bpp == 16) {
        red = 6;  // 6-5-6, not 5-6-5: within one bit of either 16-bit layout
        green = 5;
        blue = 6;
        return true;
    }
    if (bpp == 32) {
        red = green = blue = 8;
        return true;
    }
    return false;
}

std::string exactness_failure(const GraphicsInitParameters &want, const ObtainedMode &got)
{
    // A request the configuration has no key for is the default: what the driver offers passes
    // when it is at least as much, and a refusal names the key that was left out.
    auto defaulted = [&](std::uint16_t flag) { return (want.defaulted_flags & flag) != 0; };
    auto no_key = [](const std::string &what, const std::string &key, const std::string &offered) {
        return "Could not set " + what + " (no " + key +
               " key in the configuration; the driver offered " + offered + ")";
    };
    if (!(want.dont_care_flags & DONT_CARE_BPP)) {
        int r = 0, g = 0, b = 0;
        if (!channel_bits_for_bpp(want.bpp, r, g, b))
            return "Tried to set unsupported pixel format: " + std::to_string(want.bpp) + " bpp";
        // One channel no more than a bit short of its request is enough; more bits than asked
        // (a 16-bit desktop whose driver grants 8-8-8) never make a channel fall short.
        if (got.red < r - 1 && got.green < g - 1 && got.blue < b - 1) {
            if (defaulted(DONT_CARE_BPP))
                // In a window the depth asked for is the desktop's, not the default.
                return no_key("the bpp mode of " + std::to_string(want.bpp) + " bpp", "bpp",
                              std::to_string(got.red) + "-" + std::to_string(got.green) + "-" +
                                  std::to_string(got.blue) + " bits");
            return "Could not set requested exact bpp mode";
        }
    }
    if (!(want.dont_care_flags & DONT_CARE_DEPTH)) {
        bool same = got.depth == want.depth_bits || (want.depth_bits == 32 && got.depth == 24) ||
                    (want.depth_bits == 24 && got.depth == 32);
        if (defaulted(DONT_CARE_DEPTH)) {
            if (got.depth < want.depth_bits)
                return no_key(
                    "the default zbuffer depth of " + std::to_string(want.depth_bits) + " bits",
                    "zbuffer", std::to_string(got.depth));
        } else if (!same) {
            return "Could not set requested exact zbuffer depth";
        }
    }
    if (!(want.dont_care_flags & DONT_CARE_STENCIL)) {
        if (defaulted(DONT_CARE_STENCIL)) {
            if (got.stencil < want.stencil_bits)
                return no_key(
                    "the default stencil format of " + std::to_string(want.stencil_bits) + " bits",
                    "stencil", std::to_string(got.stencil));
        } else if (got.stencil != want.stencil_bits) {
            return "Could not set exact stencil format";
        }
    }
    return "";
}

std::string texture_unit_failure(int units)
{
    if (units < 2)
        return "Your system does not meet the minimum requirements (at least 2 texture units)";
    return "";
}

std::string video_mode_request_text(const GraphicsInitParameters &gip)
{
    char text[160];
    std::snprintf(text, sizeof text, "%dx%dx%d, d:%d s:%d %s", gip.x, gip.y, gip.bpp,
                  gip.depth_bits, gip.stencil_bits, gip.fullscreen ? "fullscreen" : "windowed");
    return text;
}
