// OpenGL textures made from pictures, and the process-wide texture manager that shares them by
// file path.
#ifndef ORVALIS_TEXTURES_H
#define ORVALIS_TEXTURES_H

#include <GL/gl.h>

#include <string>
#include <vector>

#include "orvalis/image.h"

// A GL 2D texture (one or more frames of one size) with the picture it came from. The Image
// fields hold the size last uploaded (or the size given at construction); `pixels` is present
// only between lock() and unlock().
class Texture : public Image {
public:
    // With both sizes given, the first frame holds the striped placeholder picture of that
    // size (eight bands, black first); otherwise the texture has no frame yet.
    explicit Texture(int width = -1, int height = -1);
    ~Texture() override;  // GL names are not deleted: they live as long as the context

    // A new GL texture name, linear filtering, repeat wrapping, no mipmaps; becomes tex_id.
    // active_frame is left as it was.
    void add_frame();
    void add_frame(const Image &image);  // add_frame(), then set_pixels(image)

    // Uploads `image` (BGRA bytes) into level 0 of tex_id at the image's size; makes the first
    // frame when there is none. No reference to the image's buffer is kept.
    void set_pixels(const Image &image);

    // Reads level 0 back into `pixels`; while locked a pixel's bytes are red, green, blue,
    // alpha (0xAABBGGRR), the opposite red/blue order from load_image's pictures.
    void lock();
    // Uploads `pixels` (RGBA bytes) into level 0 and releases them; a texture with mipmap
    // levels has them remade. Does nothing unless locked.
    void unlock();

    void set_active_frame(unsigned int frame);  // frame < frame_tex_id.size() (asserted)
    unsigned int get_active_frame() const;

    std::vector<unsigned int> frame_tex_id;  // GL names, one per frame, in the order added
    unsigned int active_frame = 0;
    unsigned int tex_id = 0;  // the name binding uses
    // What GL_TEXTURE_MIN_FILTER of tex_id holds as the engine set it: the pictures' mipmap
    // filter when they have levels. Code that sets the filter itself keeps this in step.
    GLint min_filter = GL_LINEAR;
    // The one mipmap level every draw samples while set_texture_level has fixed one, else -1.
    mutable int fixed_level = -1;

private:
    // Brings the levels of the bound texture in line with its new level 0 (`format` GL_RGBA or
    // GL_BGRA bytes) where the driver does not.
    void follow_level_zero(const uint32_t *level0, unsigned int w, unsigned int h,
                           unsigned int format);
};

// The texture manager: one process-wide table of 101 buckets mapping names to textures. It
// never deletes a texture; textures it hands out live until the process ends. The ones
// get_texture loads belong to the table; the ones given to add_texture stay their giver's.

// The texture of a picture file, loaded on the first request for exactly this path string and
// looked up (no file access) afterwards. None when the picture cannot be loaded; nothing is
// entered then. The failure is remembered with the file's size and modification time (or its
// absence): later requests give none at the cost of one stat, without reading the file or
// printing the reader's message again, until the file appears or changes; then it is read again.
Texture *get_texture(const std::string &path);

// Reads the picture file of a texture get_texture loaded again and uploads it into the same GL
// name (another size is taken; mipmap levels are remade), so whatever draws with it shows the new
// picture. false, the texture unchanged and the reader's message in `why`, when the file does
// not load; false with `why` empty when no texture was loaded from `path`.
bool reload_texture(const std::string &path, std::string *why);

// Switches mipmap levels on or off for every picture get_texture loaded and for those it loads
// from now on, whatever the configuration said: the levels of each are made from its file read
// again. The reader's message of each file that did not load goes into `failed`, when given;
// such a picture stays without levels.
void set_picture_mipmaps(bool on, std::vector<std::string> *failed);

// The picture at `path` gets no mipmap levels whatever the configuration or set_picture_mipmaps
// says, when it is loaded (or reloaded) from now on: for pictures drawn only near their own size
// or magnified, where levels smooth nothing and still cost a level choice at every pixel.
void set_picture_without_levels(const std::string &path);

// The first entry named exactly `name` (byte for byte), or none.
Texture *find_texture(const std::string &name);

// Appends (name, texture) to the name's bucket without looking for an existing entry. Without
// a name, a name unique within this process is made up.
void add_texture(Texture *texture, const char *name = nullptr);

// Bucket index (0..100) of a name in the texture manager.
unsigned int texture_name_hash(const std::string &name);

// The process-wide placeholder picture, rebuilt only when asked for another size, and how many
// times it has been built so far.
const Image &placeholder_image(unsigned int width, unsigned int height);
unsigned long placeholder_builds();

#endif
