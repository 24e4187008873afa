// Little-endian reads of a 3DS file's words, dwords and floats, shared by all its readers.
#ifndef ORVALIS_BYTES3DS_H
#define ORVALIS_BYTES3DS_H

#include <cstdint>
#include <cstring>

inline uint16_t get16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t get32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline float getf(const unsigned char *p)
{
    uint32_t bits = get32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

#endif
