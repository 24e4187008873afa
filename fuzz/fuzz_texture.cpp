// Fuzz target: pictures through the texture manager (get_texture), decoded and uploaded into a
// real GL context. Needs an X display (run it through scripts/xrun): the context is made once.
#include <GL/gl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzzinput.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/log.h"
#include "orvalis/textures.h"

namespace {

std::string folder;  // the pictures, one file per input
unsigned long inputs;  // names the picture of each input

[[noreturn]] void fail(const char *why, const std::string &path)
{
    std::fprintf(stderr, "fuzz_texture: %s: %s\n", path.c_str(), why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "fuzz_texture: no X display; run through scripts/xrun\n");
        std::exit(1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Keeps Mesa loaded until exit, so leak reports can name (and suppressions match) its frames.
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    folder = private_folder();
    // The context writes its logs into the working folder: let them land in the private one.
    char *here = getcwd(nullptr, 0);
    if (!here || chdir(folder.c_str()) != 0)
        fail("cannot enter the folder", folder);
    GraphicsInitParameters gip;
    gip.x = 64;
    gip.y = 64;
    gip.bpp = 32;
    gip.depth_bits = 24;
    try {
        CreateGraphicsContext(gip);
    } catch (const EngineException &e) {
        fail(e.panic_text().c_str(), "graphics context");
    }
    if (chdir(here) != 0)
        fail("cannot return to the working folder", here);
    std::free(here);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    // The manager loads a path once and keeps its texture for good, so every input needs a
    // path of its own to be decoded at all.
    const std::string path = folder + "/" + std::to_string(++inputs) + ".png";
    write_file(path, data, size);
    Texture *texture = get_texture(path);
    if (texture) {
        if (get_texture(path) != texture)
            fail("a second request did not return the kept texture", path);
        if (!texture->width || !texture->height || texture->frame_tex_id.size() != 1)
            fail("a loaded texture without a picture", path);
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, texture->tex_id);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        if (GLuint(width) != texture->width)
            fail("GL holds another width than the picture's", path);
        // The manager never lets go of a texture; its GL storage goes here, or the driver's
        // memory would grow with every input. The small record stays in the table.
        glDeleteTextures(GLsizei(texture->frame_tex_id.size()), texture->frame_tex_id.data());
    } else if (find_texture(path)) {
        fail("a picture that did not load was entered", path);
    }
    unlink(path.c_str());
    return 0;
}
