// The show's music made from a demo script: its sections start at the script's cuts and take
// their moods from the parts started there.
#ifndef MKCONTENT_CONTENT_MUSIC_H
#define MKCONTENT_CONTENT_MUSIC_H

#include <cstdint>
#include <string>
#include <vector>

// The XM file for the script's text (the demoscript grammar: "ms command arguments" lines).
std::vector<uint8_t> compose_music(const std::string &demoscript);

// Moments inside a part (ms of part time) that its pictures mark and the music accents: taken
// from the parts' own timing tables. `count` is 0 for a part without such moments.
struct PartEvents {
    const char *part;
    int count;
    int ms[3];
};
extern const PartEvents PART_EVENTS[3];

#endif
