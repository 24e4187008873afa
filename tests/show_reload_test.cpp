// The working mode brings changed content in while the show runs: a replaced picture, a
// replaced ASE object and a changed track file are on screen within two seconds, a broken
// replacement keeps the last good content, says so in one line and shows that line over the
// picture.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "show.h"
#include "showsession.h"
#include "dsys/timer.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "dsys/sync/trackfile.h"
#include "showcontent.h"
#include "showtracks.h"
#include "support/capture_helpers.h"
#include "support/faketick.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"
#include "support/showscript.h"

namespace {

const int W = 160, H = 120;

std::vector<std::uint8_t> last_picture;  // rows bottom up, as GL reads them
void grab_before_flip()
{
    last_picture.assign(std::size_t(W) * H * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, last_picture.data());
}

// The rows of the picture from the top, `from` to `to` (fractions of the height).
std::vector<std::uint8_t> rows(double from, double to)
{
    const int top = int(from * H), bottom = int(to * H);
    std::vector<std::uint8_t> out;
    for (int y = top; y < bottom; ++y) {
        const std::size_t gl_row = std::size_t(H - 1 - y);
        out.insert(out.end(), last_picture.begin() + gl_row * W * 3,
                   last_picture.begin() + (gl_row + 1) * W * 3);
    }
    return out;
}

double mean_luma(const std::vector<std::uint8_t> &rgb)
{
    double sum = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        sum += 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
    return sum / double(rgb.size() / 3);
}

double mean_green_over_red(const std::vector<std::uint8_t> &rgb)
{
    double g = 0, r = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        r += rgb[i];
        g += rgb[i + 1];
    }
    return (g + 1) / (r + 1);
}

// Replaces a file of the show folder (a link into the generated show) by one of its own.
void replace(const std::string &path, const std::function<void()> &write)
{
    std::remove(path.c_str());
    write();
}

// Demo time `part_ms` into the first run of `part` (as the script starts it).
unsigned long into(const char *part, unsigned long part_ms)
{
    unsigned long from = 0;
    const auto script = showscript::read(capture_test::show_dir() + "/data/demoscript");
    EXPECT_TRUE(showscript::first_time(script, dsys::CMD_START_PART, from, part)) << part;
    return from + part_ms;
}

class Reload : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(capture_test::enter_small_show("reload_show"), "");
        glcontext::pin_gl_driver();
        ShowDesc desc;
        desc.time = &faketick::source;
        desc.before_flip = grab_before_flip;
        show = std::make_unique<Show>(desc);
        ASSERT_EQ(show->start(), 0);
        up = true;
    }
    static void TearDownTestSuite() { show.reset(); }
    void SetUp() override { ASSERT_TRUE(up); }

    // A working session at `ms`, paused, so that only a reload changes the picture.
    static std::unique_ptr<ShowSession> paused_session(unsigned long ms)
    {
        ShowOptions o;
        o.dev = true;
        o.has_from = true;
        o.from_ms = ms;
        std::unique_ptr<ShowSession> s(new ShowSession(*show, o));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_SPACE;
        SDL_PushEvent(&e);
        show->pass();
        show->pass();
        return s;
    }

    // Passes for up to `seconds` of wall time until `done` holds; false when it never did.
    static bool passes_until(ShowSession &, double seconds, const std::function<bool()> &done)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            show->pass();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return false;
    }
    static std::unique_ptr<Show> show;
    static bool up;
};
std::unique_ptr<Show> Reload::show;
bool Reload::up = false;

TEST_F(Reload, AReplacedPictureIsOnScreenWithinTwoSecondsAndABrokenOneKeepsTheLastGood)
{
    faketick::now = 5000000;
    // The finale's painting fills the picture 11.5 s into it.
    std::unique_ptr<ShowSession> s = paused_session(into("part_pic", 11500));
    const std::vector<std::uint8_t> before = rows(0.0, 1.0);
    ASSERT_LT(mean_green_over_red(before), 2.0);

    const std::string painting = showcontent::pic::PAINTING.path();
    replace(painting, [&] {
        std::vector<std::uint8_t> green(256 * 256 * 3, 0);
        for (std::size_t i = 1; i < green.size(); i += 3)
            green[i] = 255;
        ASSERT_TRUE(pngfixture::write_rgb(painting, 256, 256, green));
    });
    EXPECT_TRUE(passes_until(*s, 2.0, [] { return mean_green_over_red(rows(0.0, 1.0)) > 3.0; }))
        << "the new picture did not come within 2 s";

    StderrCapture err;
    replace(painting, [&] { ASSERT_TRUE(pngfixture::write_bytes(painting, "not a picture\n")); });
    // The problem shows over the bottom of the picture (its dark band); above it the last good
    // picture stays.
    const double good_bottom = mean_luma(rows(0.85, 1.0));
    EXPECT_TRUE(passes_until(*s, 2.0, [&] {
        return mean_luma(rows(0.85, 1.0)) < 0.8 * good_bottom;
    })) << "no problem was shown";
    EXPECT_GT(mean_green_over_red(rows(0.0, 0.55)), 3.0);
    const std::string said = err.finish();
    EXPECT_EQ(said,
              "Image loading error: data/apocalypse.png: not a PNG file; the last good "
              "picture stays\n");
}

TEST_F(Reload, AReplacedAseObjectIsOnScreenWithinTwoSecondsAndABrokenOneKeepsTheLastGood)
{
    faketick::now = 9000000;
    // The lava ball of the credits, from spheres.ase, fills the middle 4.5 s into them.
    std::unique_ptr<ShowSession> s = paused_session(into("bg_volsph", 4500));
    // The problem's band takes the bottom of this small picture: the rest is what is measured.
    const double before = mean_luma(rows(0.0, 0.55));
    ASSERT_GT(before, 10.0);

    // The same spheres at a third of their size.
    const std::string models = showcontent::spheres::MODELS.path();
    const std::string text = glcontext::read_text_file(models);
    ASSERT_NE(text, "");
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t at = line.find("*MESH_VERTEX ");
        if (at != std::string::npos) {
            std::istringstream words(line.substr(at + 13));
            int index;
            double x, y, z;
            if (words >> index >> x >> y >> z) {
                out << line.substr(0, at) << "*MESH_VERTEX " << index << "\t" << x / 3 << "\t"
                    << y / 3 << "\t" << z / 3 << "\n";
                continue;
            }
        }
        out << line << "\n";
    }
    replace(models, [&] { std::ofstream(models, std::ios::binary) << out.str(); });
    EXPECT_TRUE(passes_until(*s, 2.0, [&] { return mean_luma(rows(0.0, 0.55)) < 0.7 * before; }))
        << "the new object did not come within 2 s: " << mean_luma(rows(0.0, 0.55)) << " of "
        << before;
    const double smaller = mean_luma(rows(0.0, 0.55));

    StderrCapture err;
    const double good_bottom = mean_luma(rows(0.85, 1.0));
    replace(models, [&] { std::ofstream(models, std::ios::binary) << "*3DSMAX_ASCIIEXPORT\n"; });
    EXPECT_TRUE(passes_until(*s, 2.0, [&] {
        return std::abs(mean_luma(rows(0.85, 1.0)) - good_bottom) > 2.0;
    })) << "no problem was shown";
    EXPECT_NEAR(mean_luma(rows(0.0, 0.55)), smaller, 0.15 * smaller);
    const std::string said = err.finish();
    EXPECT_NE(said.find("data/spheres.ase: volsph could not be built from it; the last good "
                        "content stays\n"),
              std::string::npos)
        << said;
}

TEST_F(Reload, AChangedTrackFileIsOnScreenWithinTwoSecondsAndABrokenOneKeepsTheLastKeys)
{
    faketick::now = 15000000;
    std::unique_ptr<ShowSession> s = paused_session(into("part_hairy", 2000));
    const auto differs = [](const std::vector<std::uint8_t> &a,
                            const std::vector<std::uint8_t> &b) {
        double sum = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
        return sum / double(a.size());
    };
    const std::vector<std::uint8_t> before = rows(0.0, 0.55);

    // The camera four times as far from the furry ball.
    const std::string file = dsys::sync::track_file_path(showcontent::SYNC_TRACK_BASE,
                                                         showcontent::hairy::CAMERA_DISTANCE);
    ASSERT_EQ(dsys::sync::write_track_file(file, {{0, 40.0f, dsys::sync::STEP}}), "");
    EXPECT_TRUE(passes_until(*s, 2.0, [&] { return differs(rows(0.0, 0.55), before) > 5.0; }))
        << "the new keys did not come within 2 s";
    const std::vector<std::uint8_t> farther = rows(0.0, 0.55);

    StderrCapture err;
    const double good_bottom = mean_luma(rows(0.85, 1.0));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "abc";
    EXPECT_TRUE(passes_until(*s, 2.0, [&] {
        return std::abs(mean_luma(rows(0.85, 1.0)) - good_bottom) > 2.0;
    })) << "no problem was shown";
    EXPECT_LT(differs(rows(0.0, 0.55), farther), 1.0);
    EXPECT_EQ(err.finish(), file + ": shorter than its key count; the last good keys stay\n");
    showtracks::ship_keys();
}

TEST_F(Reload, TheMipmapsKeyOfTheConfigurationSwitchesThePicturesLevels)
{
    faketick::now = 12000000;
    std::unique_ptr<ShowSession> s = paused_session(into("part_tunnel", 9000));
    const Texture *wall = find_texture(showcontent::tunnel::WALL_TEXTURE.path());
    ASSERT_NE(wall, nullptr);
    const auto min_filter = [wall] {
        bind_texture_on_active_unit(wall->tex_id);
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        GLint level1 = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
        invalidate_render_state();
        return std::make_pair(filter, level1);
    };
    ASSERT_EQ(min_filter().first, GL_LINEAR);

    const std::string conf = glcontext::read_text_file(showcontent::CONFIG_FILE);
    std::ofstream(showcontent::CONFIG_FILE, std::ios::binary | std::ios::trunc)
        << conf << "mipmaps = true\n";
    EXPECT_TRUE(
        passes_until(*s, 2.5, [&] { return min_filter().first == GL_LINEAR_MIPMAP_NEAREST; }));
    EXPECT_GT(min_filter().second, 0) << "no level 1 was made";

    std::ofstream(showcontent::CONFIG_FILE, std::ios::binary | std::ios::trunc) << conf;
    EXPECT_TRUE(passes_until(*s, 2.5, [&] { return min_filter().first == GL_LINEAR; }));
}

}  // namespace
