// Reading and writing the exported track files.
#include "dsys/sync/trackfile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "orvalis/contentfile.h"

namespace dsys {
namespace sync {

namespace {

// Turns keys into the exported byte layout and back, and moves those bytes to and from disk.
// Reading goes through a size-limited load and then parse_track(), which checks a key's fields
// before keeping it; writing goes through track_bytes() and a temporary file. The steps that can
// fail return their reason as text, with an empty string for success. Numbers are put together by
// shifts, so the layout does not depend on the machine's byte order.
std::uint32_t le32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void put_le32(std::vector<unsigned char> &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

bool kept(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '/';
}

}  // namespace

std::string encode_track_name(const std::string &name)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (kept(c)) {
            out += char(c);
        } else {
            // The loop's unsigned char keeps c >> 4 within 0 to 15 for bytes above 127 as well:
            // 0xE9 becomes "-E9". '-' itself is not kept, so it becomes "-2D" and two different
            // names never share an encoding.
            out += '-';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string track_file_path(const std::string &base, const std::string &name)
{
    return base + "_" + encode_track_name(name) + ".track";
}

// On a fault `keys` may hold the entries accepted so far, so use it only when the result is empty.
std::string parse_track(const unsigned char *bytes, std::size_t size, std::vector<Key> &keys)
{
    keys.clear();
    if (size < 4)
        return "shorter than its key count";
    const std::int32_t count = static_cast<std::int32_t>(le32(bytes));
    if (count < 0)
        return "a negative key count";
    // Compared in 64 bits so that a large count cannot wrap to a matching size; two keys need
    // exactly 4 + 2 * 9 = 22 bytes. Passing this also bounds the reserve and the reads in the
    // loop.
    if (std::uint64_t(size - 4) != std::uint64_t(count) * TRACK_KEY_BYTES)
        return std::to_string(count) + " keys do not fit its " + std::to_string(size) + " bytes";
    keys.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char *k = bytes + 4 + std::size_t(i) * TRACK_KEY_BYTES;
        const std::int32_t row = static_cast<std::int32_t>(le32(k));
        const std::uint32_t bits = le32(k + 4);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        const std::uint8_t interpolation = k[8];
        const std::string at = "key " + std::to_string(i) + ": ";
        if (row < 0)
            return at + "a negative row";
        // Equal rows pass here and are merged below, so `keys` comes out with one key a row, in
        // rising order.
        if (!keys.empty() && std::uint32_t(row) < keys.back().row)
            return at + "row " + std::to_string(row) + " comes after row " +
                   std::to_string(keys.back().row);
        if (interpolation >= INTERPOLATION_COUNT)
            return at + "interpolation " + std::to_string(interpolation) + " (0 to 3)";
        if (!std::isfinite(value))
            return at + "a value that is not a finite number";
        const Key key{std::uint32_t(row), value, interpolation};
        if (!keys.empty() && keys.back().row == key.row)
            keys.back() = key;  // as the editor does: the last key of a row stays
        else
            keys.push_back(key);
    }
    return "";
}

std::vector<unsigned char> track_bytes(const std::vector<Key> &keys)
{
    std::vector<unsigned char> out;
    out.reserve(4 + keys.size() * TRACK_KEY_BYTES);
    put_le32(out, std::uint32_t(keys.size()));
    for (const Key &k : keys) {
        put_le32(out, k.row);
        std::uint32_t bits;
        std::memcpy(&bits, &k.value, sizeof bits);
        put_le32(out, bits);
        out.push_back(k.interpolation);
    }
    return out;
}

std::string read_track_file(const std::string &path, std::vector<Key> &keys)
{
    keys.clear();
    std::string why;
    std::FILE *f = open_content_file(path.c_str(), "rb", MAX_TRACK_FILE_BYTES, &why);
    if (!f)
        return why;
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    std::size_t n;
    // Stops once the limit is passed, so at most one buffer more than the limit is held in memory.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 &&
           bytes.size() <= MAX_TRACK_FILE_BYTES)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return "could not be read";
    if (bytes.size() > MAX_TRACK_FILE_BYTES)
        return "grew past " + std::to_string(MAX_TRACK_FILE_BYTES) + " bytes while read";
    return parse_track(bytes.data(), bytes.size(), keys);
}

std::string write_track_file(const std::string &path, const std::vector<Key> &keys)
{
    const std::vector<unsigned char> bytes = track_bytes(keys);
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    std::FILE *f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Saved before fclose(), which may set errno itself.
    const int write_errno = errno;
    // fclose() writes out what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        const std::string why = std::strerror(written ? errno : write_errno);
        std::remove(temporary.c_str());
        return why;
    }
    // The rename replaces the target in one step on POSIX, so a reader opening the path gets the
    // old file or the new one, never a part.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        return why;
    }
    return "";
}

}  // namespace sync
}  // namespace dsys
