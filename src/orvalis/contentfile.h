// Opening the files the show reads: regular files only, no bigger than the reader's bound.
#ifndef ORVALIS_CONTENTFILE_H
#define ORVALIS_CONTENTFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

// Largest file each reader takes, in bytes. Each is far above any real file (the show's largest
// 3DS scene is a few MB, its script and configuration a few KB), so only a damaged or hostile
// file meets one; it is refused before a byte of it is read.
constexpr std::uint64_t MAX_3DS_FILE_BYTES = 64ull << 20;
constexpr std::uint64_t MAX_NORMALS_FILE_BYTES = 64ull << 20;
constexpr std::uint64_t MAX_CONFIG_FILE_BYTES = 1ull << 20;
constexpr std::uint64_t MAX_SCRIPT_FILE_BYTES = 1ull << 20;
// A music file is read whole into memory: a module of the show is a few MB, a whole show's Ogg
// at a high bit rate stays well below this.
constexpr std::uint64_t MAX_MUSIC_FILE_BYTES = 64ull << 20;

// Opens `path` for reading with `mode` ("r" or "rb") when it is a regular file of at most
// `max_bytes`. Otherwise none, with `why` set to the reason ("not a regular file", "N bytes,
// more than the M MB this reader takes", or the system's words when it cannot be opened) and
// errno left from the failure. A FIFO or a device is refused without waiting on it.
std::FILE *open_content_file(const char *path, const char *mode, std::uint64_t max_bytes,
                             std::string *why);

#endif
