// ASE text operations: bounded keyword searches and the number and string readers on top of them.
#include "orvalis/ase/ase.h"
#include "orvalis/ase/asenumber.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// First occurrence of key in [from, end), or to the zero byte without an end. memchr on the
// first byte (every keyword starts with '*') beats a general substring search on this text.
const char *find_text(const char *from, const char *key, std::size_t key_len, const char *end)
{
    if (!end)
        return std::strstr(from, key);
    for (const char *p = from; end > p && static_cast<std::size_t>(end - p) >= key_len; ++p) {
        p = static_cast<const char *>(
            std::memchr(p, key[0], static_cast<std::size_t>(end - p) - key_len + 1));
        if (!p)
            return nullptr;
        if (key_len == 1 || (p[1] == key[1] && std::memcmp(p + 2, key + 2, key_len - 2) == 0))
            return p;
    }
    return nullptr;
}

}  // namespace

const char *ase_find_text(const char *from, const char *key, const char *end)
{
    return find_text(from, key, std::strlen(key), end);
}

namespace {

const char *skip_space(const char *p)
{
    while (is_space(*p))
        ++p;
    return p;
}

}  // namespace

const char *ase_find_key(const char *text, const char *key, const char *end)
{
    if (!text || !key)
        return nullptr;
    std::size_t key_len = std::strlen(key);
    if (key_len == 0)
        return nullptr;
    const char *p = text;
    for (;;) {
        const char *hit = find_text(p, key, key_len, end);
        if (!hit)
            return nullptr;
        // A match ends at or before `end`, so the byte after it is still inside the text (at worst
        // its terminating zero).
        if (is_space(hit[key_len]))
            return hit;
        p = hit + 1;
    }
}

void ase_find_keys(const char *text, const char *end, const char *const keys[], int n,
                   const char *hits[])
{
    const int MAX_KEYS = 16;
    std::size_t lengths[MAX_KEYS];
    // Beyond the first MAX_KEYS, each key is searched for on its own.
    for (int k = MAX_KEYS; k < n; ++k)
        hits[k] = ase_find_key(text, keys[k], end);
    if (n > MAX_KEYS)
        n = MAX_KEYS;
    for (int k = 0; k < n; ++k) {
        hits[k] = nullptr;
        lengths[k] = std::strlen(keys[k]);
    }
    int missing = n;
    for (const char *p = text; missing > 0 && p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '*', static_cast<std::size_t>(end - p)));
        if (!p)
            break;
        const std::size_t room = static_cast<std::size_t>(end - p);
        for (int k = 0; k < n; ++k) {
            const char *key = keys[k];
            // A match ends at or before `end`, so the byte after it is inside the text (at worst
            // its terminating zero). At most one key matches here.
            if (!hits[k] && room >= lengths[k] && p[1] == key[1] &&
                std::memcmp(p, key, lengths[k]) == 0 && is_space(p[lengths[k]])) {
                hits[k] = p;
                --missing;
                break;
            }
        }
    }
}

const char *ase_find_value(const char *text, const char *key, const char *end)
{
    const char *hit = ase_find_key(text, key, end);
    if (!hit)
        return nullptr;
    return skip_space(hit + std::strlen(key));
}

bool ase_read_string(const char *text, std::string *out)
{
    if (!text)
        return false;
    const char *p = text;
    // The opening quote must be on the same line: otherwise a value without quotes would take
    // the next quoted text of the file.
    while (*p && *p != '"' && *p != '\n')
        ++p;
    if (*p != '"')
        return false;
    const char *start = ++p;
    while (*p && *p != '"' && *p != '\n')
        ++p;
    if (*p != '"')
        return false;
    out->assign(start, static_cast<std::size_t>(p - start));
    return true;
}

bool ase_read_int(const char *text, int32_t *out, const char **next)
{
    return ase_parse_int(text, out, next);
}

bool ase_read_float(const char *text, float *out, const char **next)
{
    return ase_parse_float(text, out, next);
}

bool ase_read_color(const char *text, float out[3])
{
    const char *p = text;
    float c[3];
    for (int i = 0; i < 3; ++i)
        if (!ase_read_float(p, &c[i], &p))
            return false;
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    return true;
}

bool ase_read_vector(const char *text, Vector3 *out)
{
    float c[3];
    if (!ase_read_color(text, c))
        return false;
    *out = Vector3(c[0], c[2], c[1]);
    return true;
}
