// PNG output through libpng: 8 bits per channel, RGB or RGBA, no time stamp (same bytes every run).
#ifndef MKCONTENT_PNGWRITER_H
#define MKCONTENT_PNGWRITER_H

#include <cstdint>
#include <string>
#include <vector>

// pixels: width x height x channels bytes, rows from the top; channels 3 (RGB) or 4 (RGBA).
// Returns false and says why on stderr when the file cannot be written.
bool write_png(const std::string &path, int width, int height, int channels, const std::vector<uint8_t> &pixels);

#endif
