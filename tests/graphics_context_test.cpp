// The real window and context: what CreateGraphicsContext logs, keeps and fetches.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <set>
#include <sstream>
#include <vector>

#include "orvalis/glext.h"
#include "orvalis/graphicscontext.h"
#include "orvalis/renderstate.h"
#include "orvalis/syscaps.h"
#include "support/glcontext.h"

namespace {

// Splits text with getline, so a final newline adds no empty last element: "a\nb" and "a\nb\n"
// both give two lines. Blank lines inside the text are kept. A test that cares about the closing
// newline has to check it separately.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// glGetString gives null on an error, and a std::string must not be built from null, so that case
// becomes the empty string.
std::string gl_string(GLenum name)
{
    const GLubyte *s = glGetString(name);
    return s ? reinterpret_cast<const char *>(s) : "";
}

}  // namespace

// The log is compared as a whole, so an extra, missing or reordered line fails. The driver's
// strings are asked from the live context, which keeps the expected text right on whatever driver
// runs the test.
TEST_F(GLContextTest, LogHoldsSdlModeAndCapabilityReportInOrder)
{
    std::vector<std::string> want = {
        "[ORVALIS] Initializing SDL",
        // Xvfb's 24-bit screen is a 32-bit desktop to SDL; a window takes the desktop's depth.
        "[ORVALIS] Trying to set Video Mode 640x480x32, d:24 s:8 windowed",
        "[ORVALIS] Initialized Video Mode:",
        "[ORVALIS]     bpp: 24 (888)",
        "[ORVALIS] zbuffer: 24",
        "[ORVALIS] stencil: 8",
        "[ORVALIS] Rendering System Information:",
        "[ORVALIS]   Vendor: " + gl_string(GL_VENDOR),
        "[ORVALIS] Renderer: " + gl_string(GL_RENDERER),
        "[ORVALIS]  Version: " + gl_string(GL_VERSION),
        "[ORVALIS] (note: the list of extensions is logged seperately at \"gl_ext.log\")",
    };
    // The report is one text of several lines, and the log must carry the prefix on each of them,
    // not just on the first.
    for (const std::string &line : lines_of(capability_report(get_system_capabilities())))
        want.push_back("[ORVALIS] " + line);
    std::string log = glcontext::read_text_file("orvalis.log");
    EXPECT_EQ(lines_of(log), want);
    // lines_of cannot tell whether the last line was closed, so the newline is checked here.
    EXPECT_EQ(log.back(), '\n');
    EXPECT_NE(log.find("[ORVALIS] Texture units: 8\n"), std::string::npos);
}

TEST_F(GLContextTest, ExtensionLogListsOneExtensionPerLine)
{
    std::string extensions = gl_string(GL_EXTENSIONS);
    ASSERT_FALSE(extensions.empty());
    // Each space becomes one newline, so a trailing space in the driver's string becomes a blank
    // line: "A B " is expected as "A", "B" and an empty line.
    std::string listed = extensions;
    for (char &c : listed)
        if (c == ' ')
            c = '\n';
    std::string file = glcontext::read_text_file("gl_ext.log");
    EXPECT_EQ(file, "Supported extensions:\n-------------\n" + listed + "\n");

    // A second check that ignores order and repeats: the words of the driver's string and the
    // lines of the file must form the same set.
    std::set<std::string> tokens, lines;
    std::istringstream words(extensions);
    for (std::string w; words >> w;)
        tokens.insert(w);
    std::vector<std::string> all = lines_of(file);
    ASSERT_GE(all.size(), 3u);
    // Starts at 2 to pass over the title and the dashes. The size check above makes sure that at
    // least one line follows them.
    for (std::size_t i = 2; i < all.size(); ++i) {
        EXPECT_EQ(all[i].find(' '), std::string::npos) << all[i];
        if (!all[i].empty())
            lines.insert(all[i]);
    }
    EXPECT_EQ(lines, tokens);
    EXPECT_TRUE(tokens.count("GL_ARB_multitexture"));
}

// The record is filled once, when the context is made. Reading both logs before and after a
// further call shows that the call appends nothing and writes nothing anew.
TEST_F(GLContextTest, LaterCapabilityCallsTouchNeitherGlNorTheLogs)
{
    SysCaps first = get_system_capabilities();
    std::string log = glcontext::read_text_file("orvalis.log");
    std::string ext = glcontext::read_text_file("gl_ext.log");
    SysCaps again = get_system_capabilities();
    EXPECT_EQ(glcontext::read_text_file("orvalis.log"), log);
    EXPECT_EQ(glcontext::read_text_file("gl_ext.log"), ext);
    EXPECT_EQ(capability_report(again), capability_report(first));
    EXPECT_EQ(again.max_texture_units, first.max_texture_units);

    // Against the driver itself.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    EXPECT_EQ(first.max_texture_units, units);
    EXPECT_GE(units, 2);
    // Parsing the driver's string afresh must give the same report as the kept record. The unit
    // count is filled in by hand because parse_capabilities is given only the extension string.
    SysCaps parsed = parse_capabilities(gl_string(GL_EXTENSIONS).c_str());
    parsed.max_texture_units = units;
    EXPECT_EQ(capability_report(parsed), capability_report(first));
}

TEST_F(GLContextTest, KeptParametersAreWhatWasObtained)
{
    const GraphicsInitParameters &p = get_graphics_init_parameters();
    // Compares addresses: the accessor must hand out the global record itself and not a copy of
    // it.
    EXPECT_EQ(&p, &graphics_context_parameters);
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 480);
    // Taken from SDL instead of a literal, because the depth of a window follows the desktop it
    // opens on.
    EXPECT_EQ(p.bpp, SDL_GetVideoInfo()->vfmt->BitsPerPixel);
    EXPECT_EQ(p.depth_bits, 24);
    EXPECT_EQ(p.stencil_bits, 8);
    EXPECT_FALSE(p.fullscreen);
    SDL_Surface *screen = SDL_GetVideoSurface();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, 640);
    EXPECT_EQ(screen->h, 480);
    EXPECT_TRUE(screen->flags & SDL_OPENGL);
    int doublebuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doublebuffer);
    EXPECT_EQ(doublebuffer, 1);
}

TEST_F(GLContextTest, EntryPointsAreFetchedAndWork)
{
    ASSERT_NE(gl_active_texture, nullptr);
    ASSERT_NE(gl_client_active_texture, nullptr);
    // The buffer entry points belong to this capability, so it is required before their pointers
    // are.
    ASSERT_TRUE(get_system_capabilities().vertex_buffers);
    ASSERT_NE(gl_gen_buffers, nullptr);
    ASSERT_NE(gl_bind_buffer, nullptr);
    ASSERT_NE(gl_buffer_data, nullptr);
    ASSERT_NE(gl_is_buffer, nullptr);
    ASSERT_NE(gl_map_buffer, nullptr);
    ASSERT_NE(gl_unmap_buffer, nullptr);
    ASSERT_NE(gl_delete_buffers, nullptr);

    // A pointer that is not null proves little, so each group is also used: unit 1 is selected,
    // read back from GL, and unit 0 put back for the code that runs next.
    gl_active_texture(GL_TEXTURE1_ARB);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE1_ARB);
    gl_active_texture(GL_TEXTURE0_ARB);

    GLuint buffer = 0;
    gl_gen_buffers(1, &buffer);
    // A name from gl_gen_buffers becomes a buffer object only when it is first bound, so
    // gl_is_buffer would be false before this call.
    gl_bind_buffer(GL_ARRAY_BUFFER_ARB, buffer);
    const float data[4] = {1, 2, 3, 4};
    gl_buffer_data(GL_ARRAY_BUFFER_ARB, sizeof data, data, GL_STATIC_DRAW_ARB);
    EXPECT_TRUE(gl_is_buffer(buffer));
    auto *mapped = static_cast<const float *>(gl_map_buffer(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB));
    ASSERT_NE(mapped, nullptr);
    // Reads the last of the four floats, which is there only if all 16 bytes were uploaded.
    EXPECT_EQ(mapped[3], 4.0f);
    EXPECT_TRUE(gl_unmap_buffer(GL_ARRAY_BUFFER_ARB));
    gl_bind_buffer(GL_ARRAY_BUFFER_ARB, 0);
    gl_delete_buffers(1, &buffer);
    EXPECT_FALSE(gl_is_buffer(buffer));
    // Also catches an error left by the calls above that return nothing.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLContextTest, BothMatrixLoadersHandGlTheTranspose)
{
    // Translation in the last column, as the engine stores it.
    Matrix4x4 m(1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 0, 0, 0, 1);
    SysCaps caps = get_system_capabilities();
    ASSERT_TRUE(caps.load_transpose);
    // Runs both loaders on one driver: the flag is overridden in a copy and the entry points are
    // fetched again, which makes load_matrix take the other path.
    for (bool transpose_ext : {true, false}) {
        SCOPED_TRACE(transpose_ext ? "glLoadTransposeMatrixfARB" : "transposing loader");
        SysCaps c = caps;
        c.load_transpose = transpose_ext;
        fetch_extension_entry_points(c);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        load_matrix(m);
        GLfloat g[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, g);
        // GL returns the matrix column by column, so row 0, column 3 (the 10) is found at g[3 * 4
        // + 0], which is g[12]. The values differ across the diagonal, so a missing or doubled
        // transpose shows.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(g[col * 4 + row], m.m[row][col]) << row << "," << col;
        EXPECT_EQ(g[12], 10.0f);  // GL keeps the translation in elements 12..14
        glLoadIdentity();
    }
    // The last pass leaves the transposing loader chosen, so the entry points are fetched once
    // more with the real capabilities.
    fetch_extension_entry_points(caps);
}

// A request the configuration has no key for is a floor: what this context got for the default
// 16 depth bits passes, and a driver short of a default is named with the key left out.
TEST_F(GLContextTest, DefaultsWithoutAKeyAreAFloorNotAnExactDemand)
{
    ObtainedMode real;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &real.red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &real.green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &real.blue);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &real.depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &real.stencil);
    // With exactly 16 bits the first case below would pass under an exact comparison too and prove
    // nothing.
    ASSERT_GT(real.depth, 16) << "Mesa grants more depth bits than the default asks";
    ObtainedMode no_depth = real, no_stencil = real, dim = real;
    no_depth.depth = 0;
    no_stencil.stencil = 0;
    dim.red = dim.green = dim.blue = 2;

    // Flags that can be combined. A set flag marks a value that came from the defaults because the
    // configuration had no key for it.
    const std::uint16_t BPP = DONT_CARE_BPP, DEPTH = DONT_CARE_DEPTH, STENCIL = DONT_CARE_STENCIL;
    struct Case {
        const char *what;
        int bpp;
        std::uint16_t defaulted;
        ObtainedMode got;
        std::string reason;
    };
    // The first and third cases ask for the same 16 depth bits and get the same mode. Only the
    // DEPTH flag differs, and it alone turns a pass into a refusal. Cases aimed at another field
    // set DEPTH as well, since this context's larger depth would otherwise be refused.
    const Case cases[] = {
        {"no zbuffer key: this context's depth passes", 32, DEPTH, real, ""},
        {"no keys at all: this context passes", 32, BPP | DEPTH | STENCIL, real, ""},
        {"zbuffer = 16 given: still exact", 32, BPP | STENCIL, real,
         "Could not set requested exact zbuffer depth"},
        {"no zbuffer key, no depth buffer", 32, DEPTH, no_depth,
         "Could not set the default zbuffer depth of 16 bits (no zbuffer key in the "
         "configuration; the driver offered 0)"},
        {"no stencil key, no stencil buffer", 32, DEPTH | STENCIL, no_stencil,
         "Could not set the default stencil format of 8 bits (no stencil key in the "
         "configuration; the driver offered 0)"},
        {"no bpp key, every channel short", 32, BPP | DEPTH, dim,
         "Could not set the bpp mode of 32 bpp (no bpp key in the configuration; the "
         "driver offered 2-2-2 bits)"},
    };
    for (const Case &c : cases) {
        GraphicsInitParameters want;  // depth 16, stencil 8
        want.bpp = c.bpp;
        want.defaulted_flags = c.defaulted;
        // An empty reason means that the mode is accepted.
        EXPECT_EQ(exactness_failure(want, c.got), c.reason) << c.what;
    }
}
