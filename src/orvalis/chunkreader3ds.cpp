// The 3DS chunk reader: headers, sub-chunks, strings, colours and percentages, each read checked
// against what is left of its chunk, and the one way a read names its fault.
#include "orvalis/chunkreader3ds.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace loader3ds {

bool fail(Fault *fault, const char *format, ...)
{
    char what[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    fault->what = what;
    return false;
}

// The header at pos; the caller has made sure that six bytes are there.
Header ChunkReader::header_at(std::size_t pos) const
{
    Header h;
    h.id = get16(data + pos);
    h.length = get32(data + pos + 2);
    h.start = pos;
    return h;
}

// A chunk that must lie whole inside [pos, end).
bool ChunkReader::sub_chunk(std::size_t pos, std::size_t end, Header *h, Fault *fault) const
{
    if (end - pos < HEADER_SIZE)
        return fail(fault, "chunk header at offset %zu cut short", pos);
    *h = header_at(pos);
    if (h->length < HEADER_SIZE)
        return fail(fault, "chunk 0x%04X at offset %zu has length %u, below 6", h->id, pos,
                    static_cast<unsigned>(h->length));
    if (h->length > end - pos)
        return fail(fault,
                    "chunk 0x%04X at offset %zu (length %u) reaches %zu bytes past its parent",
                    h->id, pos, static_cast<unsigned>(h->length), h->length - (end - pos));
    return true;
}

// A zero-terminated string inside [pos, end); false when the zero byte is not there.
bool ChunkReader::read_string(std::size_t pos, std::size_t end, std::string *out,
                              std::size_t *after) const
{
    const void *zero = std::memchr(data + pos, 0, end - pos);
    if (!zero)
        return false;
    std::size_t n =
        static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - (data + pos));
    out->assign(reinterpret_cast<const char *>(data + pos), n);
    *after = pos + n + 1;
    return true;
}

// The colour in the first sub-chunk of `parent`; black (alpha 1) for a sub-chunk of another kind.
bool ChunkReader::read_color(const Header &parent, Color *out, Fault *fault) const
{
    Header c;
    if (!sub_chunk(parent.data(), parent.end(), &c, fault))
        return false;
    const unsigned char *p = data + c.data();
    std::size_t room = c.length - HEADER_SIZE;
    switch (c.id) {
    case Chunk_Color_24:
    case Chunk_Color_Lin24:
        if (room < 3)
            break;
        *out = Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
        return true;
    case Chunk_Color_Float:
    case Chunk_Color_LinFloat:
        if (room < 12)
            break;
        // Colour keeps its channels in 0..1 whatever the file says.
        *out = Color(getf(p), getf(p + 4), getf(p + 8), 1.0f);
        return true;
    default:
        *out = Color(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    return fail(fault, "colour chunk 0x%04X at offset %zu too short for its value", c.id, c.start);
}

// The percentage in the first sub-chunk of `parent` as an integer (0..100) and a fraction.
bool ChunkReader::read_percent(const Header &parent, int *value, float *fraction,
                               Fault *fault) const
{
    Header c;
    if (!sub_chunk(parent.data(), parent.end(), &c, fault))
        return false;
    const unsigned char *p = data + c.data();
    std::size_t room = c.length - HEADER_SIZE;
    *value = 0;
    *fraction = 0.0f;
    std::size_t need = c.id == Chunk_Percent_Int ? 2 : c.id == Chunk_Percent_Float ? 4 : 0;
    if (room < need)
        return fail(fault, "percentage chunk 0x%04X at offset %zu too short for its value", c.id,
                    c.start);
    if (c.id == Chunk_Percent_Int) {
        *value = get16(p);
        *fraction = *value / 100.0f;
    } else if (c.id == Chunk_Percent_Float) {
        *fraction = getf(p);
        float scaled = *fraction * 100.0f;
        // Truncated like a cast, but a value no int can hold (or NaN) must not reach the cast.
        if (scaled >= 2147483520.0f)
            *value = INT32_MAX;
        else if (scaled <= -2147483520.0f)
            *value = INT32_MIN;
        else if (scaled == scaled)
            *value = static_cast<int>(scaled);
    }
    return true;
}

}  // namespace loader3ds
