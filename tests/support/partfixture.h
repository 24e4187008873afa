// Fixtures and helpers of the part tests (tests/part_*_test.cpp): one part at a time on the test
// clock, in the generated show or in a folder that lacks some of its content.
#ifndef TESTS_SUPPORT_PARTFIXTURE_H
#define TESTS_SUPPORT_PARTFIXTURE_H

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "math/orvmath.h"
#include "orvalis/log.h"
#include "orvalis/renderstate.h"
#include "orvalis/scene.h"
#include "orvalis/textures.h"
#include "support/faketick.h"
#include "support/glcontext.h"
#include "support/partclock.h"

namespace partfixture {

const std::uint32_t START_TICK = 5000;

// Starts `part` on the test's clock.
inline void start_at_zero(dsys::Part &part)
{
    faketick::now = START_TICK;
    part.start();
}

// One frame of `part` at part time T (the part must have been started with start_at_zero).
inline void frame_at(dsys::Part &part, unsigned long T)
{
    faketick::now = START_TICK + std::uint32_t(T);
    part.update();
}

inline void expect_vec_near(const Vector3 &got, const Vector3 &want, float tol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

inline void expect_near(const Vector3 &got, const Vector3 &want, float tol, const std::string &what)
{
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

inline bool matrices_equal(const Matrix4x4 &a, const Matrix4x4 &b, float tol)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tol)
                return false;
    return true;
}

// The loaders name the file they could not read; the part's own line comes last.
inline bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The frame buffer's mean of all channels, after the GL commands so far.
inline double mean_frame_value()
{
    const int w = 640, h = 480;
    std::string buffer(std::size_t(w) * h * 3, '\0');
    glcontext::finish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, &buffer[0]);
    double sum = 0.0;
    for (unsigned char c : buffer)
        sum += c;
    return sum / double(buffer.size());
}

// Clears to mid grey, draws `part` at each of the times, and tells whether the frame buffer
// is still plain grey.
inline bool draws_nothing(dsys::Part &part, std::initializer_list<unsigned long> times)
{
    faketick::now = 1000;
    part.start();
    for (unsigned long T : times) {
        clear(Color(0.5f));
        clear_zbuffer_stencil(1.0f, 0);
        faketick::now = 1000 + std::uint32_t(T);
        part.update();
        const double mean = mean_frame_value();
        if (mean < 126.0 || mean > 129.0)
            return false;
    }
    return true;
}

// The texture manager never forgets a picture it loaded, so a test of a missing picture must ask
// for it before any test of the same program loads the show's: such tests come first in their
// file (GoogleTest runs a program's tests in the order they are written), and say so with this.
inline void expect_not_loaded_yet(const std::string &picture)
{
    EXPECT_EQ(find_texture(picture), nullptr)
        << picture << " was loaded by an earlier test: this test must come first";
}

inline bool in_list(const Scene &scene, const SceneObject *object)
{
    const Scene::ObjectList &list = scene.get_object_list();
    return std::find(list.begin(), list.end(), object) != list.end();
}

inline std::string le16(unsigned v)
{
    return std::string{char(v & 0xff), char(v >> 8)};
}
inline std::string le32(unsigned v)
{
    return le16(v & 0xffff) + le16(v >> 16);
}

// A 3DS file with a main and an editor chunk and nothing in them: a scene without objects,
// cameras or curves.
inline std::string empty_3ds()
{
    return le16(0x4D4D) + le32(12) + le16(0x3D3D) + le32(6);
}

}  // namespace partfixture

// The part in the generated show, with the render targets made and a clock the test drives.
class ShowPartTest : public PartClockTest {
protected:
    void SetUp() override
    {
        PartClockTest::SetUp();
        std::filesystem::current_path(partclock::show_dir());
    }
};

// The part in a folder that holds only some of the show's files.
class MissingContentTest : public PartClockTest {
protected:
    // A fresh folder under the working folder holding the named show files (linked) and
    // nothing else; it becomes the current folder.
    void enter_folder(const std::string &name, std::initializer_list<const char *> files)
    {
        namespace fs = std::filesystem;
        fs::path dir = old_dir / name;
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        for (const char *f : files) {
            fs::create_directories((dir / f).parent_path());
            fs::create_symlink(fs::path(partclock::show_dir()) / f, dir / f);
        }
        fs::current_path(dir);
    }
};

// The parts that draw a 3DS scene: in a folder of the test's choosing and on the test clock.
class ScenePartTest : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        if (!dsys::rt_tex[0])
            dsys::create_render_targets();
        old_dir = std::filesystem::current_path();
        dsys::use_time_source(&faketick::source);
        faketick::now = 0;
    }
    void TearDown() override
    {
        dsys::use_time_source(nullptr);
        std::filesystem::current_path(old_dir);
    }

    void enter_show()
    {
        const char *show = std::getenv("ORVALIS_SHOW_DIR");
        ASSERT_TRUE(show) << "ORVALIS_SHOW_DIR is not set";
        std::filesystem::current_path(show);
    }

    // A fresh folder with a data/ folder holding `files` (name, bytes).
    void enter_folder(const std::string &name,
                      const std::vector<std::pair<std::string, std::string>> &files = {})
    {
        std::filesystem::path dir = old_dir / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        for (const auto &f : files) {
            std::ofstream out(dir / "data" / f.first, std::ios::binary);
            out << f.second;
        }
        std::filesystem::current_path(dir);
    }

    // Draws `part` at each part time; reports the first GL error raised by a frame.
    void draw_at(dsys::Part &part, const std::vector<std::uint32_t> &times)
    {
        while (glGetError() != GL_NO_ERROR) {
        }
        faketick::now = 0;
        part.start();
        for (std::uint32_t t : times) {
            faketick::now = t;
            clear(Color(0.0f));
            clear_zbuffer_stencil(1.0f, 0);
            part.update();
            GLenum e = glGetError();
            EXPECT_EQ(e, GLenum(GL_NO_ERROR))
                << part.get_name() << " at " << t << " ms: " << gl_error_string(e);
        }
    }

    // In a folder without the scene, the part made by `make` ends its report with `message`
    // and then draws nothing over the cleared screen at any time.
    void expect_missing_scene_reported(const std::string &message,
                                       std::unique_ptr<dsys::Part> (*make)())
    {
        enter_folder("no_scenes");
        StderrCapture err;
        std::unique_ptr<dsys::Part> part = make();
        std::string text = err.finish();
        // The loader names the file first; the part's own line ends the report.
        ASSERT_GE(text.size(), message.size());
        EXPECT_EQ(text.substr(text.size() - message.size()), message);

        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        faketick::now = 0;
        part->start();
        for (std::uint32_t t : {0u, 9000u, 11000u, 15000u}) {
            faketick::now = t;
            part->update();
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_NEAR(px[0], 51, 1) << message;
        EXPECT_NEAR(px[1], 102, 1) << message;
        EXPECT_NEAR(px[2], 153, 1) << message;
    }

    // A folder whose scenes load but hold no objects, cameras or curves.
    void enter_empty_scenes()
    {
        const std::string empty = partfixture::empty_3ds();
        enter_folder("empty_scenes",
                     {{"statues.3ds", empty}, {"tunnel.3ds", empty}, {"tunnel2.3ds", empty}});
    }

    std::filesystem::path old_dir;
};

#endif
