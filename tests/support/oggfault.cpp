// Damaged and chained Ogg Vorbis files for the music decoder's fault tests.
#include "support/oggfault.h"

#include <cstddef>
#include <cstring>

#include <ogg/ogg.h>

#include "support/musicfixture.h"

namespace music_test {

namespace {

struct Page {
    std::size_t at, header_len, body_len;
};

// Walks from page to page and stops at the first that is not whole. A header is 27 bytes plus one
// length byte per segment: segments of 255, 255 and 10 give a header of 30 and a body of 520, so
// the next page starts 550 bytes on.
std::vector<Page> pages_of(const std::vector<unsigned char> &b)
{
    std::vector<Page> pages;
    std::size_t at = 0;
    while (at + 27 <= b.size() && std::memcmp(&b[at], "OggS", 4) == 0) {
        std::size_t segments = b[at + 26], body = 0;
        if (at + 27 + segments > b.size())
            break;
        for (std::size_t i = 0; i < segments; ++i)
            body += b[at + 27 + i];
        if (at + 27 + segments + body > b.size())
            break;
        pages.push_back({at, 27 + segments, body});
        at += 27 + segments + body;
    }
    return pages;
}

// The ogg_page points into `b`, so libogg writes the new checksum straight into the file's bytes.
// Call it after the page's last change.
void set_checksum(std::vector<unsigned char> &b, const Page &p)
{
    ogg_page page;
    page.header = &b[p.at];
    page.header_len = long(p.header_len);
    page.body = &b[p.at + p.header_len];
    page.body_len = long(p.body_len);
    ogg_page_checksum_set(&page);
}

// Vorbis packs its fields from the lowest bit of each byte up.
struct Bits {
    std::vector<unsigned char> &b;
    // Counted from the start of `b`, and moved on by read() and write() alike.
    std::size_t bit;
    // The first bit read becomes the lowest of the result: from the byte 0xB4, read(3) gives 4 and
    // then read(5) gives 22.
    unsigned read(int n)
    {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++bit)
            v |= unsigned((b[bit / 8] >> (bit % 8)) & 1) << i;
        return v;
    }
    void write(int n, unsigned v)
    {
        for (int i = 0; i < n; ++i, ++bit) {
            unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
            b[bit / 8] =
                static_cast<unsigned char>((v >> i) & 1 ? b[bit / 8] | mask : b[bit / 8] & ~mask);
        }
    }
};

}  // namespace

std::vector<unsigned char> damage_setup_header(std::vector<unsigned char> ogg)
{
    // 0 can mean "not found" because a page header comes before any packet.
    std::size_t setup = 0;
    for (std::size_t i = 0; i + 7 <= ogg.size() && i < 65536; ++i) {
        if (std::memcmp(&ogg[i], "\x05vorbis", 7) == 0) {
            setup = i;
            break;
        }
    }
    if (setup == 0 || setup + 64 > ogg.size())
        return {};
    Bits bits{ogg, (setup + 7) * 8};
    bits.read(8);  // the number of codebooks less one
    if (bits.read(24) != 0x564342)
        return {};
    bits.read(16);  // dimensions
    unsigned entries = bits.read(24);
    if (entries < 3 || bits.read(1) != 0)  // too few entries, or the ordered layout
        return {};
    bool sparse = bits.read(1) != 0;
    int changed = 0;
    for (unsigned e = 0; e < entries && changed < 3; ++e) {
        if (sparse && bits.read(1) == 0)
            continue;  // an unused entry has no length
        // Lengths are stored less one. Only two one-bit codewords exist, so a third makes the code
        // over-full.
        bits.write(5, 0);  // length 1
        ++changed;
    }
    if (changed < 3)
        return {};
    // One past the last byte touched, rounded up. With no sparse flags, 89 bits are passed, which
    // ends 12 bytes after the packet's 7-byte start; a page is redone only if it overlaps that
    // span.
    const std::size_t last_byte = (bits.bit + 7) / 8;
    for (const Page &p : pages_of(ogg)) {
        if (p.at + p.header_len + p.body_len > setup + 7 && p.at < last_byte)
            set_checksum(ogg, p);
    }
    return ogg;
}

std::vector<unsigned char> change_bytes(
    std::vector<unsigned char> ogg, const std::vector<std::pair<std::size_t, unsigned char>> &bytes)
{
    // Found before any change, so a replaced header byte cannot shift the page bounds used below.
    const std::vector<Page> pages = pages_of(ogg);
    for (const auto &[at, value] : bytes) {
        if (at >= ogg.size())
            continue;
        ogg[at] = value;
        for (const Page &p : pages) {
            if (p.at <= at && at < p.at + p.header_len + p.body_len)
                set_checksum(ogg, p);
        }
    }
    return ogg;
}

// The offsets are fixed, so they belong to the exact bytes make_ogg gives for these arguments.
std::vector<unsigned char> damaged_setup_long_ogg()
{
    return change_bytes(make_ogg(8000, 1, 70.0), {{451, 0x36}, {493, 0x02}});
}

std::vector<unsigned char> chain_oggs(const std::vector<unsigned char> &first,
                                      std::vector<unsigned char> second)
{
    for (const Page &p : pages_of(second)) {
        // Flipping the same bits in every page keeps the second stream whole while its serial is
        // sure to differ from the one it had.
        second[p.at + 14] ^= 0x5A;  // the serial number's lowest byte
        set_checksum(second, p);
    }
    std::vector<unsigned char> out = first;
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

}  // namespace music_test
