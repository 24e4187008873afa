// Pictures decoded on worker threads ahead of their first request, while the loading screen
// shows: get_texture takes a prefetched picture instead of reading the file, and uploads it on
// the GL thread as before.
#ifndef ORVALIS_PREFETCH_H
#define ORVALIS_PREFETCH_H

#include <string>
#include <vector>

#include "orvalis/image.h"

// Starts decoding `paths` (as get_texture will be asked for them) on worker threads, with their
// mipmap levels (mipmap_levels) when `with_levels`. What the reader says about a file is held
// back and told when the file is asked for (never, for a file nobody asks for).
void prefetch_pictures(const std::vector<std::string> &paths, bool with_levels = false);

// The PNG files under `folder` (recursively), as paths starting with `folder`, sorted.
std::vector<std::string> picture_files(const std::string &folder);

// For get_texture, on the GL thread: waits for the decode of `path`, tells what the reader said
// about it and moves the picture (none when it failed) into `picture`, and its mipmap levels
// (none when they were not asked for or cannot be made) into `levels` when given; false when
// `path` was not prefetched (or was taken already).
bool take_prefetched_picture(const std::string &path, Image &picture,
                             std::vector<PixelBuffer> *levels = nullptr);

// Waits for the workers and drops the pictures nobody asked for.
void end_prefetch();

#endif
