// Demo frames in the real context: name order, render-target routing, clearing, lights reset.
#include <sys/stat.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/timer.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"
#include "support/faketick.h"
#include "showcontent.h"

namespace {

// What a part saw when its draw() ran.
struct Seen {
    std::string name;
    const Texture *target;
    GLint viewport[4];
    unsigned long time;
};
std::vector<Seen> seen;

class ProbePart : public dsys::Part {
public:
    explicit ProbePart(const char *n, std::function<void()> act = nullptr)
        : Part(n), action(std::move(act))
    {
    }
    void draw() override
    {
        Seen s;
        s.name = get_name();
        s.target = get_render_target();
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        s.time = time;
        seen.push_back(s);
        if (action)
            action();
    }
    std::function<void()> action;
};

// Fills a rectangle of the current viewport given in normalised device coordinates.
void fill(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    set_lighting(false);
    set_zbuffering(false);
    set_backface_culling(false);
    disable_texture_unit(0);
    glColor4f(r, g, b, 1);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, 0);
    glVertex3f(x1, y0, 0);
    glVertex3f(x1, y1, 0);
    glVertex3f(x0, y1, 0);
    glEnd();
}

uint32_t pixel_at(int x, int y)
{
    unsigned char p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

uint32_t texel_at(const Texture *t, int x, int y)
{
    std::vector<unsigned char> img(t->width * t->height * 4);
    glBindTexture(GL_TEXTURE_2D, t->tex_id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
    const unsigned char *p = &img[(y * t->width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLACK = 0;

class Frame : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        dsys::init(showcontent::SCRIPT_FILE);
        dsys::use_time_source(&faketick::source);
        faketick::now = 5000;
        dsys::remove_all_parts();
        seen.clear();
        mkdir("data", 0755);
    }
    void TearDown() override
    {
        if (dsys::demo_running())
            dsys::end_demo();
        dsys::remove_all_parts();
        dsys::use_time_source(nullptr);
    }
    // Starts the demo on `script`; frame(ms) then runs one frame at that demo time.
    void start(const std::string &script)
    {
        FILE *f = std::fopen("data/demoscript", "w");
        ASSERT_NE(f, nullptr);
        std::fputs(script.c_str(), f);
        std::fclose(f);
        base = faketick::now;
        StderrCapture quiet;
        ASSERT_TRUE(dsys::start_demo());
    }
    int frame(uint32_t ms)
    {
        faketick::now = base + ms;
        seen.clear();
        StderrCapture echo;  // the script echo is tested elsewhere
        return dsys::update_graphics();
    }
    uint32_t base = 0;
};

std::string names()
{
    std::string s;
    for (const Seen &x : seen)
        s += x.name + ";";
    return s;
}

TEST_F(Frame, InitMakesFourTargetsOfTheScreenSizeAndCleanUpDeletesThem)
{
    for (Texture *t : dsys::rt_tex) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, 512u);  // 640 x 480 screen
        EXPECT_EQ(t->height, 256u);
    }
    dsys::clean_up();
    for (Texture *t : dsys::rt_tex)
        EXPECT_EQ(t, nullptr);
    dsys::init(showcontent::SCRIPT_FILE);
    EXPECT_NE(dsys::rt_tex[3], nullptr);
}

TEST_F(Frame, RunningPartsDrawInNameOrderWhateverTheStartOrder)
{
    ProbePart c("c"), a("a"), b("b"), idle("0_not_started");
    for (ProbePart *p : {&c, &a, &b, &idle})
        dsys::add_part(p);
    start("0 start_part c\n0 start_part a\n10 start_part b\n30 start_part c\n50 end.\n");

    ASSERT_EQ(frame(0), 0);
    EXPECT_EQ(names(), "a;c;");
    ASSERT_EQ(frame(10), 0);
    ASSERT_EQ(names(), "a;b;c;");
    EXPECT_EQ(seen[1].time, 0u);  // the part clock starts when its line runs
    ASSERT_EQ(frame(20), 0);
    ASSERT_EQ(names(), "a;b;c;");
    EXPECT_EQ(seen[0].time, 20u);
    EXPECT_EQ(seen[1].time, 10u);
    // Starting a running part restarts its clock; it is still drawn once.
    ASSERT_EQ(frame(35), 0);
    ASSERT_EQ(names(), "a;b;c;");
    EXPECT_EQ(seen[2].time, 0u);
    ASSERT_EQ(frame(40), 0);
    EXPECT_EQ(seen[2].time, 5u);
    EXPECT_EQ(seen[0].time, 40u);

    ASSERT_EQ(frame(50), -1);  // "end.": nothing is drawn in that frame
    EXPECT_EQ(names(), "");
    EXPECT_FALSE(dsys::demo_running());
    EXPECT_EQ(dsys::update_graphics(), 1);
}

TEST_F(Frame, RenameChangesTheDrawingPlace)
{
    ProbePart a("a"), b("b");
    dsys::add_part(&a);
    dsys::add_part(&b);
    start("0 start_part a\n0 start_part b\n10 rename_part a z\n20 end_part z\n");
    ASSERT_EQ(frame(0), 0);
    EXPECT_EQ(names(), "a;b;");
    ASSERT_EQ(frame(10), 0);
    EXPECT_EQ(names(), "b;z;");
    ASSERT_EQ(frame(20), -1);  // end of the file ends the demo
}

TEST_F(Frame, PartOnT0IsCopiedInItsTurnAndTheFrameBufferPartDrawsFullSize)
{
    const Texture *t0 = dsys::rt_tex[0];
    uint32_t c_lower_left = 1, c_inside_right = 1, c_above = 1, c_right = 1;
    ProbePart a("a", [] { fill(-1, -1, 1, 1, 1, 0, 0); });  // its whole viewport red
    ProbePart b("b", [] { fill(0, -1, 1, 1, 0, 1, 0); });  // the right half of the screen green
    ProbePart c("c", [&] {
        c_lower_left = pixel_at(10, 10);
        c_inside_right = pixel_at(400, 100);
        c_above = pixel_at(10, 400);
        c_right = pixel_at(600, 10);
    });
    for (ProbePart *p : {&c, &b, &a})
        dsys::add_part(p);
    start(
        "0 set_rtarget a t0\n0 start_part b\n0 start_part a\n0 start_part c\n"
        "10 set_clear c true\n100 end.\n");

    ASSERT_EQ(frame(0), 0);
    ASSERT_EQ(names(), "a;b;c;");
    EXPECT_EQ(seen[0].target, t0);
    EXPECT_EQ(seen[0].viewport[2], 512);
    EXPECT_EQ(seen[0].viewport[3], 256);
    EXPECT_EQ(seen[1].target, nullptr);
    EXPECT_EQ(seen[1].viewport[2], 640);
    EXPECT_EQ(seen[1].viewport[3], 480);

    // The t0 picture stays in the lower-left corner until "b" draws over part of it.
    EXPECT_EQ(c_lower_left, RED);
    EXPECT_EQ(c_inside_right, GREEN);
    EXPECT_EQ(c_right, GREEN);
    EXPECT_EQ(c_above, BLACK);  // outside the target: the frame's own clear
    // The texture holds what "a" drew, copied before "b" ran.
    EXPECT_EQ(texel_at(t0, 10, 10), RED);
    EXPECT_EQ(texel_at(t0, 400, 100), RED);
    EXPECT_EQ(texel_at(t0, 511, 255), RED);
    EXPECT_EQ(get_render_target(), nullptr);

    // A clearing part clears the whole frame buffer, whatever was drawn before it.
    ASSERT_EQ(frame(10), 0);
    EXPECT_EQ(c_lower_left, BLACK);
    EXPECT_EQ(c_inside_right, BLACK);
    EXPECT_EQ(texel_at(t0, 10, 10), RED);
}

TEST_F(Frame, TargetAndClearSetBeforeStartTakeEffectWhenStarted)
{
    uint32_t under_b = 1;
    ProbePart a("a", [] { fill(-1, -1, 1, 1, 0, 1, 0); });  // paints the frame green first
    ProbePart b("b", [&] { under_b = pixel_at(5, 5); });
    dsys::add_part(&a);
    dsys::add_part(&b);
    start("0 set_rtarget b t2\n0 set_clear b true\n0 start_part a\n10 start_part b\n100 end.\n");
    ASSERT_EQ(frame(0), 0);
    EXPECT_EQ(names(), "a;");
    ASSERT_EQ(frame(10), 0);
    ASSERT_EQ(names(), "a;b;");
    EXPECT_EQ(seen[1].target, dsys::rt_tex[2]);
    EXPECT_EQ(seen[1].viewport[2], 512);
    EXPECT_EQ(seen[1].viewport[3], 256);
    EXPECT_EQ(under_b, BLACK);  // "b" cleared the green of "a"
}

// An effect may set any number; one without a texture draws to the screen as it is.
TEST_F(Frame, ATargetNumberWithoutATextureDrawsToTheScreen)
{
    ProbePart a("a"), b("b");
    a.set_render_target(9);
    b.set_render_target(-1);
    dsys::add_part(&a);
    dsys::add_part(&b);
    start("0 start_part a\n0 start_part b\n100 end.\n");
    ASSERT_EQ(frame(0), 0);
    ASSERT_EQ(names(), "a;b;");
    for (const Seen &x : seen) {
        EXPECT_EQ(x.target, nullptr);
        EXPECT_EQ(x.viewport[2], 640);
        EXPECT_EQ(x.viewport[3], 480);
    }
}

TEST_F(Frame, EveryPartFindsTheLightsOffAndTheAmbientBlack)
{
    GLboolean light0 = GL_TRUE, light7 = GL_TRUE;
    GLfloat ambient[4] = {1, 1, 1, 1};
    ProbePart a("a", [] {
        set_light_enabled(0, true);
        set_light_enabled(7, true);
        set_ambient_light(Color(0.5f, 0.5f, 0.5f, 0.5f));
    });
    ProbePart b("b", [&] {
        light0 = glIsEnabled(GL_LIGHT0);
        light7 = glIsEnabled(GL_LIGHT7);
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    });
    dsys::add_part(&a);
    dsys::add_part(&b);
    start("0 start_part a\n0 start_part b\n100 end.\n");
    ASSERT_EQ(frame(0), 0);
    EXPECT_FALSE(light0);
    EXPECT_FALSE(light7);
    EXPECT_FLOAT_EQ(ambient[0], 0);
    EXPECT_FLOAT_EQ(ambient[1], 0);
    EXPECT_FLOAT_EQ(ambient[2], 0);
    EXPECT_FLOAT_EQ(ambient[3], 1);
}

// The finished frame as the swap sees it.
int flips = 0;
uint32_t flipped_centre = 1;
void on_flip()
{
    ++flips;
    flipped_centre = pixel_at(320, 240);
}

TEST_F(Frame, WithNoPartsRunningAFrameStillClearsToBlackAndSwaps)
{
    start("100 end.\n");
    clear(Color(1));
    flips = 0;
    FlipHook old = set_flip_hook(on_flip);
    int r = frame(0);
    set_flip_hook(old);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(flipped_centre, BLACK);

    set_flip_hook(on_flip);
    r = frame(100);  // the last frame draws nothing and does not swap
    set_flip_hook(old);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(flips, 1);
}

}  // namespace
