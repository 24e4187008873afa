// The 3DS keyframer section: node headers, pivots and the first key of each track.
#include "orvalis/keyframer3ds.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "orvalis/bytes3ds.h"

namespace {

// Walks the chunks of a keyframer section, turns each node chunk into a placement relative to its
// parent, and on request multiplies those placements up the parent chain. read_keyframer gathers
// the keys of one node, with first_key decoding the tracks and axis_angle making a matrix of the
// rotation key, then appends the node. keyframer_mesh_placement needs the finished list, because a
// parent is found by id and may stand after its child. Positions are offsets from the start of
// `data`, and lengths are checked before the bytes they cover are read.
const std::size_t HEADER = 6;

// The value of a track's first key: `count` floats after the key's frame, spline flags and
// the spline parameters those flags announce. False when there is no key or it does not fit.
bool first_key(const unsigned char *data, std::size_t pos, std::size_t end, int count, float *out)
{
    // Flags (word), two unused dwords, the key count (dword).
    if (end - pos < 14)
        return false;
    if (get32(data + pos + 10) == 0)
        return false;
    pos += 14;
    if (end - pos < 6)
        return false;
    // The key starts with its frame (4 bytes) and this flag word. A position key without flags
    // thus needs 14 + 6 + 12 = 32 bytes of track body, one with two flags set 40.
    uint16_t spline = get16(data + pos + 4);
    pos += 6;
    for (int bit = 0; bit < 5; ++bit)
        if (spline & (1u << bit))
            pos += 4;
    // The skipped parameters can carry pos past end, where the unsigned end - pos would wrap to a
    // huge number, so that test has to come first.
    if (pos > end || end - pos < static_cast<std::size_t>(count) * 4)
        return false;
    // `out` is written only after every check has passed; a failed read therefore leaves the
    // caller's default values whole.
    for (int i = 0; i < count; ++i)
        out[i] = getf(data + pos + 4 * static_cast<std::size_t>(i));
    return true;
}

// Rotation by `angle` about `axis`, for column vectors. The keyframer's angles turn the other way
// round from the mesh matrix's, so the caller passes the key's angle negated.
void axis_angle(const float axis[3], double angle, double m[3][3])
{
    double x = axis[0], y = axis[1], z = axis[2];
    double len = std::sqrt(x * x + y * y + z * z);
    // m is not touched here, so the caller must pass a matrix that already is the identity. A zero
    // axis has no direction and would divide by zero below.
    if (len == 0.0 || angle == 0.0)
        return;  // stays the identity
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
    double r[3][3] = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                      {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                      {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
    std::memcpy(m, r, sizeof r);
}

}  // namespace

// The product applies b first and a second, so a parent's placement goes on the left of its
// child's.
FileAffine operator*(const FileAffine &a, const FileAffine &b)
{
    FileAffine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        r.t[i] = a.m[i][0] * b.t[0] + a.m[i][1] * b.t[1] + a.m[i][2] * b.t[2] + a.t[i];
    }
    return r;
}

// Appends to `nodes` without clearing it. On failure the nodes completed before the damage stay in
// the list and the one being read is dropped.
bool read_keyframer(const unsigned char *data, std::size_t begin, std::size_t end,
                    std::vector<KeyframerNode> *nodes, std::string *fault)
{
    char what[160];
    auto bad = [&](std::size_t at, const char *text) {
        std::snprintf(what, sizeof what, "keyframer chunk at offset %zu %s", at, text);
        *fault = what;
        return false;
    };
    nodes->reserve(16);
    for (std::size_t pos = begin + HEADER; pos < end;) {
        if (end - pos < HEADER)
            return bad(pos, "cut short");
        uint16_t id = get16(data + pos);
        std::size_t length = get32(data + pos + 2);
        // A length below the header size could stop the walk from advancing. Comparing with end -
        // pos, not pos + length with end, keeps a huge length from overflowing the sum.
        if (length < HEADER || length > end - pos)
            return bad(pos, "does not fit its section");
        std::size_t node_end = pos + length;
        // Ambient (0xB001), object (0xB002), camera and its target, lights and their targets.
        if (id >= 0xB001 && id <= 0xB007) {
            KeyframerNode node;
            // Only chunks accepted as nodes are counted, so other chunks in the section use up no
            // number. A node-id chunk found below replaces this value.
            node.id = static_cast<int>(nodes->size());
            node.object = id == Chunk_Kf_ObjectNode;
            float position[3] = {0, 0, 0}, rotation[4] = {0, 0, 0, 0}, scale[3] = {1, 1, 1};
            for (std::size_t p = pos + HEADER; p < node_end;) {
                if (node_end - p < HEADER)
                    return bad(p, "cut short");
                uint16_t sid = get16(data + p);
                std::size_t slen = get32(data + p + 2);
                if (slen < HEADER || slen > node_end - p)
                    return bad(p, "does not fit its node");
                std::size_t body = p + HEADER, sub_end = p + slen;
                switch (sid) {
                case Chunk_Kf_NodeId:
                    if (sub_end - body < 2)
                        return bad(p, "too short for its node id");
                    node.id = static_cast<int16_t>(get16(data + body));
                    break;
                case Chunk_Kf_NodeHeader: {
                    const void *zero = std::memchr(data + body, 0, sub_end - body);
                    if (!zero)
                        return bad(p, "has a node name without its zero byte");
                    std::size_t after =
                        static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - data) +
                        1;
                    if (sub_end - after < 6)
                        return bad(p, "too short for its flags and parent");
                    node.name.assign(reinterpret_cast<const char *>(data + body), after - 1 - body);
                    // The parent follows the name's zero byte and 4 bytes of flags: for "Box" it
                    // sits 8 bytes into the body. The signed cast turns 0xFFFF into -1, the mark
                    // of a top node.
                    node.parent = static_cast<int16_t>(get16(data + after + 4));
                    break;
                }
                case Chunk_Kf_Pivot:
                    if (sub_end - body < 12)
                        return bad(p, "too short for its pivot");
                    for (int i = 0; i < 3; ++i)
                        node.pivot[i] = getf(data + body + 4 * i);
                    break;
                // A track without a key, or one that does not fit, leaves its default.
                case Chunk_Kf_PositionTrack:
                    node.positioned = first_key(data, body, sub_end, 3, position);
                    break;
                case Chunk_Kf_RotationTrack:
                    first_key(data, body, sub_end, 4, rotation);
                    break;
                case Chunk_Kf_ScaleTrack:
                    first_key(data, body, sub_end, 3, scale);
                    break;
                default:
                    break;
                }
                p = sub_end;
            }
            // The rotation key holds the angle in radians first, then the axis. A quarter turn
            // about z, negated, sends the x axis to (0, -1, 0).
            axis_angle(rotation + 1, -static_cast<double>(rotation[0]), node.local.m);
            for (int i = 0; i < 3; ++i) {
                // Scaling columns, not rows, makes the scale act before the rotation, along the
                // node's own axes.
                for (int j = 0; j < 3; ++j)
                    node.local.m[i][j] *= scale[j];
                node.local.t[i] = position[i];
            }
            nodes->push_back(std::move(node));
        }
        pos = node_end;
    }
    return true;
}

// `i` must be a valid index into `nodes`, and `out` is written only on success.
bool keyframer_mesh_placement(const std::vector<KeyframerNode> &nodes, std::size_t i,
                              FileAffine *out)
{
    const KeyframerNode &node = nodes[i];
    if (!node.positioned)
        return false;
    FileAffine world = node.local;
    if (node.pivot[0] != 0.0f || node.pivot[1] != 0.0f || node.pivot[2] != 0.0f) {
        FileAffine pivot;
        for (int k = 0; k < 3; ++k)
            pivot.t[k] = -node.pivot[k];
        // The pivot shift is rightmost and so acts first: with pivot (1, 0, 0), position (5, 0, 0)
        // and no rotation or scale, the mesh point (1, 0, 0) lands on (5, 0, 0). Pivots of parents
        // play no part.
        world = node.local * pivot;
    }
    int parent = node.parent;
    // Each step goes one node up; more steps than nodes means the chain loops.
    for (std::size_t steps = 0; parent != -1; ++steps) {
        if (steps >= nodes.size())
            return false;
        const KeyframerNode *p = nullptr;
        // Parents are matched by id, not by index; if two nodes share an id, the first in the list
        // wins.
        for (const KeyframerNode &n : nodes)
            if (n.id == parent) {
                p = &n;
                break;
            }
        if (!p || !p->object || !p->positioned)
            return false;
        world = p->local * world;
        parent = p->parent;
    }
    *out = world;
    return true;
}
