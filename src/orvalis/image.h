// PNG pictures read into 32-bit pixel buffers, and the in-memory picture record textures extend.
#ifndef ORVALIS_IMAGE_H
#define ORVALIS_IMAGE_H

#include <cstdint>
#include <memory>
#include <string>

// Largest width or height load_image accepts. A picture only ever becomes a texture, and a
// bigger one could not be held by one; refusing it in the header keeps a hostile file from
// making the reader allocate gigabytes.
constexpr unsigned int IMAGE_MAX_SIDE = 8192;
// Largest single ancillary chunk (text, colour profile) the reader takes, also once
// decompressed, and the largest single allocation it lets libpng make, in bytes.
constexpr unsigned long IMAGE_MAX_CHUNK_BYTES = 8ul << 20;
constexpr unsigned long IMAGE_MAX_ALLOC_BYTES = 16ul << 20;

// The owner of a pixel buffer. Buffers from alloc_image and load_image may be handed to one:
// free_image and it release them alike.
typedef std::unique_ptr<uint32_t[]> PixelBuffer;

// An in-memory picture. A pixel is 0xAARRGGBB (bytes in memory: blue, green, red, alpha);
// rows run from the top of the picture down, `width` pixels each, no gap between rows.
class Image {
public:
    Image() = default;
    virtual ~Image();

    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    PixelBuffer pixels;  // none when empty
    unsigned int width = 0;  // pixels
    unsigned int height = 0;  // pixels
    unsigned int pitch = 0;  // bytes per row; set only where a picture is built in memory
};

// Reads a PNG file: RGB and RGBA, palette, grey and grey with alpha, 2 to 16 bits (16 reduced to
// 8, palettes and grey expanded to RGB, a tRNS chunk to alpha; opaque where there is no alpha).
// Returns a buffer of width x height pixels that the caller releases with free_image, or none.
// `width` and `height` receive the picture's size; they may be written on failure too.
// A file that cannot be opened prints "Image loading error: could not open file PATH"; one
// that is not a PNG "Image loading error: PATH: not a PNG file"; a damaged one, one bigger than
// IMAGE_MAX_SIDE or a two-colour one (1 bit per sample) "Image loading error: PATH: LIBPNG'S OR
// OUR TEXT (LIBPNG'S WARNINGS)"; libpng's warnings about a picture that loads make one
// "Image loading warning: PATH: ..." line.
uint32_t *load_image(const char *path, unsigned int *width, unsigned int *height);
// For the calling thread only: load_image's messages are appended to `sink` instead of going
// to the standard error stream (nullptr: back to the stream). Returns the sink that was set.
std::string *set_image_message_sink(std::string *sink);

// Releases a buffer from load_image or alloc_image that no PixelBuffer holds. None is allowed.
void free_image(uint32_t *pixels);

// A new, uninitialised buffer of `count` pixels that free_image (or a PixelBuffer) releases;
// none, never an exception, when the memory cannot be had.
uint32_t *alloc_image(unsigned long count);

#endif
