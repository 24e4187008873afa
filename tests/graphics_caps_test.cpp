// Capability parsing and the graphics context's checks, fed with values instead of a driver.
#include <gtest/gtest.h>

#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/syscaps.h"

// Feeds the capability parser and the context checks with hand-made strings, requests and obtained
// modes, so that no window or driver is needed. An extension string becomes a SysCaps record,
// which is then printed as a report. A requested mode goes through separate checks on size,
// exactness and texture units, each answering with a reason text that is empty when the request is
// accepted. The tests share no state and can run in any order.
TEST(Capabilities, PlainSubstringSearchOfTheExtensionString)
{
    // The parser has to take a null pointer as well as an empty string, and both must give a
    // record with every flag off.
    SysCaps none = parse_capabilities("");
    SysCaps null = parse_capabilities(nullptr);
    for (const SysCaps &c : {none, null}) {
        EXPECT_FALSE(c.load_transpose || c.gen_mipmaps || c.tex_combine_ops || c.bump_dot3 ||
                     c.bump_env || c.vertex_buffers || c.depth_texture || c.shadow_maps ||
                     c.vertex_programs || c.pixel_programs || c.glslang || c.point_sprites);
        // The unit count does not come from the extension string. Parsing leaves it at 0 and it
        // has to be filled in separately, as the report test does by hand.
        EXPECT_EQ(c.max_texture_units, 0);
    }

    // The test machine's driver, abridged: the point-sprite name is singular there.
    SysCaps mesa = parse_capabilities(
        "GL_ARB_multisample GL_ARB_transpose_matrix GL_ARB_multitexture "
        "GL_ARB_vertex_buffer_object GL_ARB_texture_env_combine GL_ARB_texture_env_dot3 "
        "GL_SGIS_generate_mipmap GL_ARB_depth_texture GL_ARB_shadow GL_ARB_vertex_program "
        "GL_ARB_fragment_program GL_ARB_shading_language_100 GL_ARB_point_sprite ");
    EXPECT_TRUE(mesa.load_transpose);
    EXPECT_TRUE(mesa.gen_mipmaps);
    EXPECT_TRUE(mesa.tex_combine_ops);
    EXPECT_TRUE(mesa.bump_dot3);
    EXPECT_FALSE(mesa.bump_env);
    EXPECT_TRUE(mesa.vertex_buffers);
    EXPECT_TRUE(mesa.depth_texture);
    EXPECT_TRUE(mesa.shadow_maps);
    EXPECT_TRUE(mesa.vertex_programs);
    EXPECT_TRUE(mesa.pixel_programs);
    EXPECT_TRUE(mesa.glslang);
    // The parser looks for the plural GL_ARB_point_sprites, which the singular name followed by a
    // space does not contain. Loosening the match would turn this flag on for such drivers.
    EXPECT_FALSE(mesa.point_sprites);

    // A name that begins a longer extension's name counts.
    SysCaps prefix =
        parse_capabilities("GL_ARB_shadow_ambient GL_ATI_envmap_bumpmap GL_ARB_point_sprites");
    // The string never holds GL_ARB_shadow as a name of its own; the match comes from the front of
    // GL_ARB_shadow_ambient.
    EXPECT_TRUE(prefix.shadow_maps);
    EXPECT_TRUE(prefix.bump_env);
    EXPECT_TRUE(prefix.point_sprites);
    // Shadow maps do not imply depth textures: each flag depends on its own name being present.
    EXPECT_FALSE(prefix.depth_texture);
    // Names are matched as written: separators do not matter, case does.
    EXPECT_TRUE(parse_capabilities("GL_ARB_transpose_matrix\nGL_ARB_shadow").load_transpose);
    EXPECT_FALSE(parse_capabilities("gl_arb_shadow").shadow_maps);
}

TEST(Capabilities, ReportLines)
{
    SysCaps c = parse_capabilities("GL_ARB_transpose_matrix GL_ARB_shadow_ambient");
    c.max_texture_units = 4;
    // The whole text is compared, so the order of the lines, their wording and the final newline
    // are all fixed. A capability added to the report needs its line here too.
    EXPECT_EQ(capability_report(c),
              "-------------------\n"
              "System Capabilities\n"
              "-------------------\n"
              "Load transposed matrices: yes\n"
              "Auto-generate mipmaps (SGIS): no\n"
              "Custom texture combination operations: no\n"
              "Diffuse bump mapping (dot3): no\n"
              "Specular bump mapping (env-bump): no\n"
              "Video memory vertex/index buffers: no\n"
              "Depth texture: no\n"
              "Shadow mapping: yes\n"
              "Programmable vertex processing: no\n"
              "Programmable pixel processing: no\n"
              "OpenGL 2.0 shading language: no\n"
              "Point sprites: no\n"
              "Texture units: 4\n");
}

TEST(ContextChecks, ChannelBitsAndRequestLine)
{
    int r = 0, g = 0, b = 0;
    ASSERT_TRUE(channel_bits_for_bpp(16, r, g, b));
    // The three widths are packed into one decimal number, a digit each: 6, 5 and 6 bits give 600
    // + 50 + 6 = 656.
    EXPECT_EQ(r * 100 + g * 10 + b, 656);
    ASSERT_TRUE(channel_bits_for_bpp(32, r, g, b));
    EXPECT_EQ(r * 100 + g * 10 + b, 888);
    // 24 is refused along with the odd depths, although the size check further down does accept a
    // 24-bit request.
    for (int bpp : {0, 8, 15, 24, 31, 64})
        EXPECT_FALSE(channel_bits_for_bpp(bpp, r, g, b)) << bpp;

    GraphicsInitParameters gip;
    gip.bpp = 32;
    // Only bpp was set, so the rest of this text pins the defaults of GraphicsInitParameters:
    // 640x480, 16 depth bits, 8 stencil bits, windowed.
    EXPECT_EQ(video_mode_request_text(gip), "640x480x32, d:16 s:8 windowed");
    gip.x = 1024;
    gip.y = 768;
    gip.bpp = 16;
    gip.depth_bits = 32;
    gip.stencil_bits = 0;
    gip.fullscreen = true;
    EXPECT_EQ(video_mode_request_text(gip), "1024x768x16, d:32 s:0 fullscreen");
}

TEST(ContextChecks, ExactnessTable)
{
    const std::string BPP = "Could not set requested exact bpp mode";
    const std::string DEPTH = "Could not set requested exact zbuffer depth";
    const std::string STENCIL = "Could not set exact stencil format";
    struct Case {
        const char *what;
        int bpp, depth_bits, stencil_bits;
        unsigned flags;
        ObtainedMode got;  // r, g, b, depth, stencil
        std::string reason;
    };
    // Colour fails only when all three channels are at least two bits short: 32 bpp wants 8-8-8,
    // so 6-6-6 fails while 7-0-0 passes on red alone. Extra bits never count against a mode.
    // Depths 24 and 32 stand in for each other, but 16 must be met exactly, and stencil must
    // always be equal. A don't-care flag skips its own check only.
    const Case cases[] = {
        {"exact 32", 32, 24, 8, 0, {8, 8, 8, 24, 8}, ""},
        {"16 delivering 5-6-5", 16, 16, 8, 0, {5, 6, 5, 16, 8}, ""},
        {"16 delivering 6-5-6", 16, 16, 8, 0, {6, 5, 6, 16, 8}, ""},
        {"32 delivering 8-8-7", 32, 24, 8, 0, {8, 8, 7, 24, 8}, ""},
        {"32 delivering 5-6-5", 32, 24, 8, 0, {5, 6, 5, 24, 8}, BPP},
        {"one channel within a bit is enough", 32, 24, 8, 0, {7, 0, 0, 24, 8}, ""},
        {"all three channels two bits off", 32, 24, 8, 0, {6, 6, 6, 24, 8}, BPP},
        {"16 on a driver granting 8-8-8: more bits pass", 16, 16, 8, 0, {8, 8, 8, 16, 8}, ""},
        {"16 delivering 4-3-4: every channel short", 16, 16, 8, 0, {4, 3, 4, 16, 8}, BPP},
        {"one channel far over, the others short", 32, 24, 8, 0, {16, 5, 5, 24, 8}, ""},
        {"colour off but dont care", 32, 24, 8, DONT_CARE_BPP, {5, 6, 5, 24, 8}, ""},
        {"depth 16 asked, 24 given", 32, 16, 8, 0, {8, 8, 8, 24, 8}, DEPTH},
        {"depth 32 asked, 24 given", 32, 32, 8, 0, {8, 8, 8, 24, 8}, ""},
        {"depth 24 asked, 32 given", 32, 24, 8, 0, {8, 8, 8, 32, 8}, ""},
        {"depth 24 asked, 16 given", 32, 24, 8, 0, {8, 8, 8, 16, 8}, DEPTH},
        {"depth 16 asked, 32 given", 32, 16, 8, 0, {8, 8, 8, 32, 8}, DEPTH},
        {"depth off but dont care", 32, 16, 8, DONT_CARE_DEPTH, {8, 8, 8, 24, 8}, ""},
        {"stencil 8 asked, none given", 32, 24, 8, 0, {8, 8, 8, 24, 0}, STENCIL},
        {"stencil 4 asked, 8 given", 32, 24, 4, 0, {8, 8, 8, 24, 8}, STENCIL},
        {"stencil dont care, none given", 32, 24, 8, DONT_CARE_STENCIL, {8, 8, 8, 24, 0}, ""},
        {"colour is checked first", 32, 16, 4, 0, {5, 6, 5, 24, 8}, BPP},
        {"depth before stencil", 32, 16, 4, 0, {8, 8, 8, 24, 8}, DEPTH},
        {"all dont care",
         32,
         16,
         4,
         DONT_CARE_BPP | DONT_CARE_DEPTH | DONT_CARE_STENCIL,
         {1, 1, 1, 0, 0},
         ""},
    };
    for (const Case &c : cases) {
        GraphicsInitParameters want;
        want.bpp = c.bpp;
        want.depth_bits = c.depth_bits;
        want.stencil_bits = c.stencil_bits;
        want.dont_care_flags = static_cast<std::uint16_t>(c.flags);
        // Just one reason comes back even when several things are off, in the order colour, depth,
        // stencil.
        EXPECT_EQ(exactness_failure(want, c.got), c.reason) << c.what;
    }
}

TEST(ContextChecks, ResolutionBoundsTable)
{
    struct Case {
        int x, y, bpp;
        int max_w, max_h;  // the driver's bound, 0 when unknown
        bool out_of_memory;
        bool before_window;  // refused before a window is made
        bool refused;
    };
    // A row must stay below 65536 bytes: at 32 bpp 16383 * 4 = 65532 passes and 16384 * 4 = 65536
    // does not, while at 16 bpp the last good width is 32767. Height stops at 65535. A size equal
    // to the driver's bound is allowed, one above it is refused, and a bound of 0 refuses nothing.
    // The last row is small enough on every count and fails on memory alone.
    const Case cases[] = {
        {640, 480, 32, 16384, 16384, false, false, false},
        {0, 480, 32, 16384, 16384, false, true, true},
        {640, 0, 32, 16384, 16384, false, true, true},
        {16383, 16, 32, 16384, 16384, false, false, false},  // a row of 65532 bytes
        {16384, 16, 32, 0, 0, false, true, true},  // 65536 bytes
        {16384, 16, 24, 0, 0, false, false, false},  // 3 bytes a pixel: 49152
        {32767, 16, 16, 0, 0, false, false, false},
        {32768, 16, 16, 0, 0, false, true, true},
        {16, 65535, 32, 0, 0, false, false, false},  // no driver bound known
        {16, 65536, 32, 0, 0, false, true, true},
        {16, 16385, 32, 16384, 16384, false, false, true},
        {16384, 16384, 16, 16384, 16384, false, false, false},
        {100, 100, 32, 16384, 16384, true, false, true},
    };
    for (const Case &c : cases) {
        GraphicsInitParameters gip;
        gip.x = c.x;
        gip.y = c.y;
        gip.bpp = c.bpp;
        const std::string size = std::to_string(c.x) + "x" + std::to_string(c.y);
        SCOPED_TRACE(size + "x" + std::to_string(c.bpp));
        std::string early = resolution_failure(gip);
        // The driver's check runs only on a request that passed the first one, so at most one of
        // the two texts is filled and joining them gives whichever reason applies.
        std::string late =
            early.empty() ? driver_resolution_failure(gip, c.max_w, c.max_h, c.out_of_memory) : "";
        EXPECT_EQ(!early.empty(), c.before_window) << early;
        std::string reason = early + late;
        EXPECT_EQ(!reason.empty(), c.refused) << reason;
        if (c.refused) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. The space after the size keeps 16x1638 from matching 16x16385.
            EXPECT_EQ(reason.rfind("Resolution " + size + " ", 0), 0u) << reason;
        }
    }
}

TEST(ContextChecks, TextureUnitMinimum)
{
    const std::string reason =
        "Your system does not meet the minimum requirements (at least 2 texture units)";
    // 0 is also the count in a record nobody has filled in, so undetected units are refused just
    // like a single one.
    EXPECT_EQ(texture_unit_failure(0), reason);
    EXPECT_EQ(texture_unit_failure(1), reason);
    EXPECT_EQ(texture_unit_failure(2), "");
    EXPECT_EQ(texture_unit_failure(8), "");
}
