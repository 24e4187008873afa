// Test helper: small 3DS files built chunk by chunk, as the format lays them out.
#ifndef TESTS_SUPPORT_CHUNK3DS_H
#define TESTS_SUPPORT_CHUNK3DS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "math/orvmath.h"

namespace chunk3ds {

// A chunk and its children, written as the 3DS format lays them out.
struct Chunk {
    // Stored low byte first, as the body words and the size are.
    uint16_t id;
    // Raw payload of the chunk itself, placed ahead of the children.
    std::string body;
    std::vector<Chunk> kids;

    Chunk(uint16_t id, std::string body = std::string(), std::vector<Chunk> kids = {})
        : id(id), body(std::move(body)), kids(std::move(kids))
    {
    }

    // Serialises the tree depth first: each child has turned itself into bytes before the size is
    // taken, so no size has to be patched afterwards.
    std::string bytes() const
    {
        std::string inner = body;
        for (const Chunk &k : kids)
            inner += k.bytes();
        std::string out;
        put16(&out, id);
        // The size counts the chunk's own header, 2 bytes of id and 4 of size, plus everything
        // nested in it. A color24 chunk has 3 body bytes, so it says 9; a reader skips a chunk by
        // this number.
        put32(&out, static_cast<uint32_t>(inner.size() + 6));
        return out + inner;
    }
    static void put16(std::string *s, unsigned v)
    {
        s->push_back(static_cast<char>(v & 0xFF));
        s->push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    static void put32(std::string *s, uint32_t v)
    {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }
};

inline std::string w16(unsigned v)
{
    std::string s;
    Chunk::put16(&s, v);
    return s;
}
inline std::string f32(float f)
{
    // The bit pattern is copied out and written low byte first, so the result doesn't depend on
    // the host's byte order: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    std::string s;
    Chunk::put32(&s, bits);
    return s;
}
inline std::string vec(float a, float b, float c)
{
    return f32(a) + f32(b) + f32(c);
}
inline std::string str(const std::string &s)
{
    // The zero byte is appended by count, since a "\0" literal would add nothing. It marks where
    // an object's name ends and its child chunks begin.
    return s + std::string(1, '\0');
}

inline Chunk vertices(const std::vector<Vector3> &v)
{
    // The count is 16 bits wide: more than 65535 vertices would wrap it.
    std::string body = w16(static_cast<unsigned>(v.size()));
    for (const Vector3 &p : v)
        body += vec(p.x, p.y, p.z);
    return Chunk(0x4110, body);
}
inline Chunk faces(const std::vector<std::vector<unsigned>> &f, std::vector<Chunk> kids = {})
{
    std::string body = w16(static_cast<unsigned>(f.size()));
    // Each face needs at least three indices, and takes 8 bytes: three corners and a zero flags
    // word. Two faces make a body of 2 + 16 = 18 bytes.
    for (const auto &t : f)
        body += w16(t[0]) + w16(t[1]) + w16(t[2]) + w16(0);
    return Chunk(0x4120, body, std::move(kids));
}
inline Chunk object(const std::string &name, Chunk kind)
{
    return Chunk(0x4000, str(name), {std::move(kind)});
}
inline Chunk mesh(std::vector<Chunk> kids)
{
    return Chunk(0x4100, "", std::move(kids));
}
inline Chunk color24(unsigned r, unsigned g, unsigned b)
{
    return Chunk(0x0011, std::string{char(r), char(g), char(b)});
}
inline Chunk percent(unsigned v)
{
    return Chunk(0x0030, w16(v));
}
inline std::string file3ds(std::vector<Chunk> edit, std::vector<Chunk> after = {})
{
    // The version chunk comes first, then the editor chunk holding `edit`; `after` follows as
    // siblings of the editor chunk, inside the same root.
    std::vector<Chunk> main = {Chunk(0x0002, f32(0)), Chunk(0x3D3D, "", std::move(edit))};
    for (Chunk &c : after)
        main.push_back(std::move(c));
    return Chunk(0x4D4D, "", main).bytes();
}

}  // namespace chunk3ds

#endif
