// Overlays on a driver of OpenGL 1.1 without GL_SGIS_texture_lod (Mesa told so): a texture has
// no level-of-detail clamps there, so a minified picture's level is left to the driver rather
// than fixed through parameters the driver refuses.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <GL/gl.h>

#include "dsys/rendertarget.h"
#include "math/orvmath.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"

namespace {

TEST(PicturesOnOldGL, MinifiedOverlayLeavesTheLevelToTheDriver)
{
    // Read by Mesa when the context is made, before ensure().
    setenv("MESA_GL_VERSION_OVERRIDE", "1.1", 1);
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_SGIS_texture_lod", 1);
    ASSERT_EQ(glcontext::ensure(), "") << "no GL context; run under scripts/xrun";
    ASSERT_FALSE(get_system_capabilities().texture_lod)
        << "the driver still offers level-of-detail clamps: " << glGetString(GL_VERSION);

    const unsigned SIDE = 256;
    Texture tex;
    tex.add_frame();
    set_texture(0, &tex);
    for (int level = 0; (SIDE >> level) > 0; ++level) {
        const unsigned side = SIDE >> level;
        const std::vector<uint32_t> texels(side * side, 0xFF00FF00u | (uint32_t(level) << 4));
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, GLsizei(side), GLsizei(side), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texels.data());
    }
    tex.width = tex.height = SIDE;
    set_texture_min_filter(0, tex, GL_LINEAR_MIPMAP_NEAREST);

    // 64 pixels across for 256 texels: level 2 on any driver that picks one.
    const Vector2 corner1(0.1f, 0.1f), corner2(0.1f + 64.0f / 640.0f, 0.1f + 64.0f / 480.0f);
    {
        dsys::OverlayBatch batch(&tex, false);
        batch.add(corner1, corner2, Color(1));
        EXPECT_EQ(tex.fixed_level, -1);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
