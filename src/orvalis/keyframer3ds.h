// The 3DS keyframer section read for where it puts each mesh at frame 0: its nodes with their
// parent, pivot and first position, rotation and scale keys, composed down the hierarchy.
#ifndef ORVALIS_KEYFRAMER3DS_H
#define ORVALIS_KEYFRAMER3DS_H

#include <cstddef>
#include <string>
#include <vector>

#include "math/orvmath.h"

enum {
    Chunk_Keyframer = 0xB000,
    Chunk_Kf_ObjectNode = 0xB002,
    Chunk_Kf_NodeHeader = 0xB010,
    Chunk_Kf_Pivot = 0xB013,
    Chunk_Kf_PositionTrack = 0xB020,
    Chunk_Kf_RotationTrack = 0xB021,
    Chunk_Kf_ScaleTrack = 0xB022,
    Chunk_Kf_NodeId = 0xB030,
};

// A placement in the file's own (Z-up) axes: world = axes (columns) x local + origin.
struct FileAffine {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};
};
FileAffine operator*(const FileAffine &a, const FileAffine &b);

struct KeyframerNode {
    int id = -1;  // the node-id chunk's value, else the node's place in the section
    int parent = -1;  // -1: a top node
    bool object = false;  // a mesh or dummy node (cameras, targets and lights are not)
    std::string name;
    float pivot[3] = {0, 0, 0};
    FileAffine local;  // first position key x first rotation key x first scale key
    bool positioned = false;  // it has a position key: without one it places nothing
};

// The nodes of the keyframer chunk [begin, end) of `data` (its header included). False, with
// the reason, when a node or track does not fit its chunk.
bool read_keyframer(const unsigned char *data, std::size_t begin, std::size_t end,
                    std::vector<KeyframerNode> *nodes, std::string *fault);

// Where node i places its mesh's own space at frame 0: the parents' and its own transform,
// then its pivot moved to the origin. False when a parent is not an object node (a camera's
// or light's placement comes from its target and roll), a node on the way has no position key,
// or the chain does not end.
bool keyframer_mesh_placement(const std::vector<KeyframerNode> &nodes, std::size_t i,
                              FileAffine *out);

#endif
