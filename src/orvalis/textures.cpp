// Textures (GL names per frame, upload, lock/unlock, placeholder stripes) and the texture
// manager that shares textures by name.
#include "orvalis/textures.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "orvalis/config.h"
#include "orvalis/mipmaps.h"
#include "orvalis/platform.h"
#include "orvalis/prefetch.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"

namespace {

// Built on demand by sized textures; keeps the size it was last built for. Written only by
// placeholder_image().
Image &placeholder()
{
    static Image image;
    return image;
}
unsigned long placeholder_build_count = 0;

constexpr unsigned int BUCKETS = 101;

// One name in the table. A texture the manager loaded itself is owned by its record; one given
// to add_texture stays its giver's.
struct Record {
    std::string name;
    Texture *texture;
    std::unique_ptr<Texture> loaded;
};
using Bucket = std::vector<Record>;

// What a path looked like when its picture last failed to load: a missing file, or the size,
// modification time and file of the one that was refused. Until the path looks different the
// failure stands, so a part that asks for a broken picture every frame neither reads it nor
// hears about it again.
struct FileStamp {
    bool exists = false;
    long long size = 0;
    long long mtime_sec = 0, mtime_nsec = 0;
    unsigned long long inode = 0, device = 0;

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && size == o.size && mtime_sec == o.mtime_sec &&
               mtime_nsec == o.mtime_nsec && inode == o.inode && device == o.device;
    }
};

FileStamp stamp_of(const std::string &path)
{
    FileStamp stamp;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.mtime_sec = stat_modified(st).tv_sec;
    stamp.mtime_nsec = stat_modified(st).tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

// The texture manager's table (entries are appended and never removed) and the paths whose load
// failed, with their stamp then. Written only by add_texture() and get_texture().
struct Manager {
    Bucket buckets[BUCKETS];
    std::unordered_map<std::string, FileStamp> failed_loads;
};

// Made on first use and never destroyed, on purpose: the textures it hands out must live until
// the process is gone, also for whatever static destructor still draws or looks one up, and they
// stay reachable (not leaked) until then.
Manager &manager()
{
    static Manager *const made = new Manager;
    return *made;
}

Bucket *buckets()
{
    return manager().buckets;
}

std::unordered_map<std::string, FileStamp> &failed_loads()
{
    return manager().failed_loads;
}

// Whether pictures from files get mipmap levels, once set_picture_mipmaps has said; before that
// the configuration decides. Written only by set_picture_mipmaps.
int mipmaps_override = -1;

// The paths of pictures that never get levels. Written only by set_picture_without_levels.
std::vector<std::string> &pictures_without_levels()
{
    static std::vector<std::string> paths;
    return paths;
}

// Counter behind the names of textures entered without one. Only this process hands them out,
// so a counter is as unique as a temporary file name and needs no file system.
unsigned long unnamed_textures = 0;

}  // namespace

const Image &placeholder_image(unsigned int width, unsigned int height)
{
    Image &image = placeholder();
    if (image.pixels && image.width == width && image.height == height)
        return image;

    image.pixels.reset();  // the old buffer goes before the new one is asked for
    image.pixels.reset(alloc_image((unsigned long)width * height));
    if (!image.pixels) {
        image.width = image.height = image.pitch = 0;
        return image;
    }
    image.width = width;
    image.height = height;
    image.pitch = width * 4;
    ++placeholder_build_count;

    // Eight horizontal bands, black first; below 8 rows every row is its own band.
    unsigned int band = height / 8;
    if (band == 0)
        band = 1;
    for (unsigned int r = 0; r < height; ++r) {
        const uint32_t value = (r / band) % 2 ? 0x00FF0000u : 0u;
        uint32_t *row = image.pixels.get() + (unsigned long)r * width;
        for (unsigned int x = 0; x < width; ++x)
            row[x] = value;
    }
    return image;
}

unsigned long placeholder_builds()
{
    return placeholder_build_count;
}

namespace {

// Pictures with levels are minified bilinearly within the nearest level: blending two levels as
// well (GL_LINEAR_MIPMAP_LINEAR) made the software rasteriser's textured frames up to a third
// slower, and the nearest level alone already averages the distant texels that shimmered.
constexpr GLint PICTURE_MIN_FILTER = GL_LINEAR_MIPMAP_NEAREST;

bool is_mipmap_filter(GLint filter)
{
    return filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_NEAREST ||
           filter == GL_NEAREST_MIPMAP_LINEAR || filter == GL_LINEAR_MIPMAP_LINEAR;
}

// Levels 1.. of the texture bound on the active unit, whose level 0 is `width` x `height`.
void upload_levels(const std::vector<PixelBuffer> &levels, unsigned int width, unsigned int height,
                   GLenum format)
{
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int level = int(i) + 1;
        glTexImage2D(GL_TEXTURE_2D, level, 4, GLsizei(level_side(width, level)),
                     GLsizei(level_side(height, level)), 0, format, GL_UNSIGNED_BYTE,
                     levels[i].get());
    }
}

}  // namespace

// After a new level 0 of the bound texture: a driver with GL_GENERATE_MIPMAP has remade the
// levels already; without it the CPU remakes them, and a texture whose new sides do not halve
// exactly loses its mipmap filter, which without levels would leave it incomplete (unsampled).
void Texture::follow_level_zero(const uint32_t *level0, unsigned int w, unsigned int h,
                                unsigned int format)
{
    if (get_system_capabilities().gen_mipmaps)
        return;
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    if (!is_mipmap_filter(filter))
        return;
    const std::vector<PixelBuffer> levels = mipmap_levels(level0, w, h);
    if (levels.empty()) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        min_filter = GL_LINEAR;
    } else
        upload_levels(levels, w, h, GLenum(format));
}

Texture::Texture(int width, int height)
{
    // -1 (or any negative size) means "not given".
    if (width >= 0 && height >= 0)
        add_frame(placeholder_image(unsigned(width), unsigned(height)));
}

Texture::~Texture() = default;

void Texture::add_frame()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    tex_id = name;
    bind_texture_on_active_unit(tex_id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    frame_tex_id.push_back(tex_id);
}

void Texture::add_frame(const Image &image)
{
    add_frame();
    set_pixels(image);
}

void Texture::set_pixels(const Image &image)
{
    if (frame_tex_id.empty())
        add_frame();
    width = image.width;
    height = image.height;
    bind_texture_on_active_unit(tex_id);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 image.pixels.get());
}

void Texture::lock()
{
    pixels.reset();  // the old buffer goes before the new one is asked for
    pixels.reset(alloc_image((unsigned long)width * height));
    if (!pixels)
        return;
    bind_texture_on_active_unit(tex_id);
    // The read-back writes GL's own idea of level 0's size; only read when that is the size
    // the buffer was made for, so a texture without a frame cannot overrun it.
    GLint gl_width = 0, gl_height = 0;
    if (!frame_tex_id.empty()) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &gl_width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &gl_height);
    }
    if (!frame_tex_id.empty() && GLuint(gl_width) == width && GLuint(gl_height) == height) {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    } else {
        std::memset(pixels.get(), 0, (unsigned long)width * height * 4);
    }
}

void Texture::unlock()
{
    if (!pixels)
        return;
    bind_texture_on_active_unit(tex_id);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.get());
    follow_level_zero(pixels.get(), width, height, GL_RGBA);
    pixels.reset();
}

void Texture::set_active_frame(unsigned int frame)
{
    assert(frame < frame_tex_id.size());
    if (frame >= frame_tex_id.size())
        return;  // builds without asserts keep the current frame
    active_frame = frame;
    tex_id = frame_tex_id[frame];
}

unsigned int Texture::get_active_frame() const
{
    return active_frame;
}

unsigned int texture_name_hash(const std::string &name)
{
    uint32_t h = 0, a = 31415, b = 27183;
    for (char c : name) {
        const signed char ch = static_cast<signed char>(c);
        h = (a * h + uint32_t(int32_t(ch))) % BUCKETS;
        a = (a * b) % (BUCKETS - 1);
    }
    return h;
}

Texture *find_texture(const std::string &name)
{
    for (const Record &entry : buckets()[texture_name_hash(name)])
        if (entry.name == name)
            return entry.texture;
    return nullptr;
}

namespace {

// `loaded`, when given, is `texture` itself, handed to the table.
void enter_texture(std::string name, Texture *texture, std::unique_ptr<Texture> loaded = nullptr)
{
    const unsigned int bucket = texture_name_hash(name);
    buckets()[bucket].push_back(Record{std::move(name), texture, std::move(loaded)});
}

}  // namespace

void add_texture(Texture *texture, const char *name)
{
    if (name) {
        enter_texture(name, texture);
        return;
    }
    char made_up[48];
    std::snprintf(made_up, sizeof made_up, "<texture %lu>", ++unnamed_textures);
    enter_texture(made_up, texture);
}

namespace {

// Whether the picture from `path` gets mipmap levels now.
bool picture_has_levels(const std::string &path)
{
    const std::vector<std::string> &without = pictures_without_levels();
    if (std::find(without.begin(), without.end(), path) != without.end())
        return false;
    return mipmaps_override >= 0 ? mipmaps_override != 0 : get_graphics_init_parameters().mipmaps;
}

// Uploads `picture` into level 0 of `texture` and, with `mipmaps`, gives it its levels: `levels`
// (made here when none are given and the sides halve exactly), else the driver's from
// GL_GENERATE_MIPMAP where it has that. A driver with it also remakes the levels at every later
// upload of level 0, as it would have had it made them. The minification filter is the
// pictures' mipmap one only when the texture has levels: without them it would be incomplete.
void upload_picture(Texture &texture, const Image &picture, bool mipmaps,
                    std::vector<PixelBuffer> levels)
{
    const bool driver_levels = get_system_capabilities().gen_mipmaps;
    if (mipmaps && levels.empty())
        levels = mipmap_levels(picture.pixels.get(), picture.width, picture.height);
    if (texture.frame_tex_id.empty())
        texture.add_frame();
    bind_texture_on_active_unit(texture.tex_id);
    // Levels the CPU could not make (odd sides, no memory) come from this upload of level 0.
    if (driver_levels && mipmaps)
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, levels.empty() ? GL_TRUE : GL_FALSE);
    texture.set_pixels(picture);
    if (!levels.empty())
        upload_levels(levels, picture.width, picture.height, GL_BGRA);
    if (driver_levels && mipmaps)
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    const bool has_levels = mipmaps && (driver_levels || !levels.empty());
    const GLint filter = has_levels ? PICTURE_MIN_FILTER : GL_LINEAR;
    GLint before = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &before);
    if (before != filter)  // a new texture has GL_LINEAR already
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    texture.min_filter = filter;
}

}  // namespace

bool reload_texture(const std::string &path, std::string *why)
{
    why->clear();
    Texture *texture = find_texture(path);
    if (!texture)
        return false;
    std::string said;
    std::string *earlier = set_image_message_sink(&said);
    Image picture;
    picture.pixels.reset(load_image(path.c_str(), &picture.width, &picture.height));
    set_image_message_sink(earlier);
    if (!picture.pixels) {
        while (!said.empty() && said.back() == '\n')
            said.pop_back();
        *why = said.empty() ? path + ": could not be read" : said;
        return false;
    }
    upload_picture(*texture, picture, picture_has_levels(path), {});
    return true;
}

void set_picture_without_levels(const std::string &path)
{
    pictures_without_levels().push_back(path);
}

void set_picture_mipmaps(bool on, std::vector<std::string> *failed)
{
    mipmaps_override = on ? 1 : 0;
    for (unsigned int b = 0; b < BUCKETS; ++b)
        for (const Record &entry : buckets()[b]) {
            if (!entry.loaded)
                continue;
            // The levels are made from level 0 uploaded afresh from the file.
            std::string why;
            if (on && reload_texture(entry.name, &why))
                continue;
            bind_texture_on_active_unit(entry.texture->tex_id);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            entry.texture->min_filter = GL_LINEAR;
            if (get_system_capabilities().gen_mipmaps)
                glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
            if (on && failed)
                failed->push_back(why);
        }
}

Texture *get_texture(const std::string &path)
{
    if (Texture *known = find_texture(path))
        return known;

    // Stamped before the read: a file changed while it is read is tried again next time.
    FileStamp stamp = stamp_of(path);
    auto failed = failed_loads().find(path);
    if (failed != failed_loads().end()) {
        if (failed->second == stamp)
            return nullptr;
        failed_loads().erase(failed);
    }

    // Mipmap levels, when configured, let a picture minified far into the distance average
    // instead of shimmering.
    const bool mipmaps = picture_has_levels(path);
    Image picture;
    std::vector<PixelBuffer> levels;
    if (!take_prefetched_picture(path, picture, mipmaps ? &levels : nullptr))
        picture.pixels.reset(load_image(path.c_str(), &picture.width, &picture.height));
    if (!picture.pixels) {
        failed_loads()[path] = stamp;
        return nullptr;
    }
    auto texture = std::make_unique<Texture>();
    upload_picture(*texture, picture, mipmaps, std::move(levels));
    Texture *lent = texture.get();
    enter_texture(path, lent, std::move(texture));
    return lent;  // the picture's buffer goes with `picture`
}
