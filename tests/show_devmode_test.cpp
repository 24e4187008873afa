// The show with options in this process: the working keys (events pushed as the viewer would
// press them), pausing with its hook, the loop, --to, the time display, and the script reloaded
// by R and when its file changes.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "check.h"
#include "showsession.h"
#include "dsys/part.h"
#include "dsys/timer.h"
#include "orvalis/renderstate.h"
#include "support/capture_helpers.h"
#include "support/glcontext.h"
#include "support/faketick.h"

namespace {

const int W = 160, H = 120;

std::vector<unsigned long> seeks;
void record_seek(unsigned long ms)
{
    seeks.push_back(ms);
}
std::vector<bool> pauses;
void record_pause(bool p)
{
    pauses.push_back(p);
}

void press(SDLKey sym)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

std::vector<std::string> running()
{
    std::vector<std::string> names;
    for (dsys::Part *p : dsys::running_parts())
        names.push_back(p->get_name());
    return names;
}

// The finished picture of the last frame, read just before its swap.
std::vector<std::uint8_t> last_picture;
std::uint32_t flip_tick = 0;  // the tick and the demo time the last frame was finished at
unsigned long flip_demo_time = 0;
void grab_before_flip()
{
    flip_tick = dsys::get_ticks();
    flip_demo_time = dsys::demo_time();
    last_picture.assign(std::size_t(W) * H * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, last_picture.data());
}
std::vector<std::uint8_t> front_buffer()
{
    return last_picture;
}

class DevMode : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(capture_test::enter_small_show("dev_show"), "");
        glcontext::pin_gl_driver();
        ShowDesc desc;
        desc.time = &faketick::source;
        // A session's display runs first, then this.
        desc.before_flip = grab_before_flip;
        desc.on_seek = record_seek;
        desc.on_pause = record_pause;
        show = std::make_unique<Show>(desc);
        ASSERT_EQ(show->start(), 0);
        up = true;
    }
    static void TearDownTestSuite() { show.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(up);
        seeks.clear();
        pauses.clear();
    }
    static std::unique_ptr<ShowSession> dev_session(unsigned long from)
    {
        ShowOptions o;
        o.dev = true;
        o.has_from = true;
        o.from_ms = from;
        return std::unique_ptr<ShowSession>(new ShowSession(*show, o));
    }
    static std::unique_ptr<Show> show;
    static bool up;
};
std::unique_ptr<Show> DevMode::show;
bool DevMode::up = false;

// The names the check follows are the names the show's parts register.
TEST_F(DevMode, CheckKnowsThePartsTheShowRegisters)
{
    // Their names as registered, before the script renamed any.
    dsys::rewind_parts();
    std::vector<std::string> added;
    for (dsys::Part *p : dsys::added_parts())
        added.push_back(p->get_name());
    EXPECT_EQ(added, show_part_names());
    std::vector<dsys::Part *> owned;
    for (const std::unique_ptr<dsys::Part> &p : show->parts())
        owned.push_back(p.get());
    EXPECT_EQ(dsys::added_parts(), owned);
}

TEST_F(DevMode, KeysMoveThroughTheShowAndPauseIt)
{
    faketick::now = 1000000;
    std::unique_ptr<ShowSession> s = dev_session(50000);
    ASSERT_EQ(seeks, (std::vector<unsigned long>{50000}));
    EXPECT_EQ(s->range().now(), 50000ul);
    const unsigned long end =
        check_script_text(glcontext::read_text_file("data/demoscript"), show_part_names()).end_ms;
    EXPECT_EQ(s->range().script_end(), end);
    ASSERT_GT(end, 140000ul);

    struct Step {
        SDLKey key;
        unsigned long then;  // demo time after the key
    };
    const Step steps[] = {
        {SDLK_RIGHT, 51000}, {SDLK_LEFT, 50000}, {SDLK_PAGEDOWN, 60000}, {SDLK_PAGEUP, 50000},
        {SDLK_HOME, 0},      {SDLK_LEFT, 0},     {SDLK_PAGEDOWN, 10000}, {SDLK_PAGEUP, 0},
    };
    for (const Step &st : steps) {
        seeks.clear();
        press(st.key);
        ASSERT_TRUE(show->pass());
        EXPECT_EQ(s->range().now(), st.then) << SDL_GetKeyName(st.key);
        EXPECT_EQ(seeks, (std::vector<unsigned long>{st.then})) << SDL_GetKeyName(st.key);
    }
    // Past the end the last frame before "end." is shown.
    press(SDLK_HOME);
    for (int i = 0; i < 18; ++i)
        press(SDLK_PAGEDOWN);
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(s->range().now(), end - 1);
    EXPECT_EQ(running(), (std::vector<std::string>{"bg_volsph", "part_pic"}));

    // Space stops every clock, the music's through its hook, and starts them again.
    press(SDLK_PAGEUP);
    ASSERT_TRUE(show->pass());
    const unsigned long at = s->range().now();
    press(SDLK_SPACE);
    ASSERT_TRUE(show->pass());
    faketick::now += 700;
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(s->range().now(), at);
    EXPECT_TRUE(show->paused());
    // Seeking while paused moves the picture and stays paused.
    press(SDLK_RIGHT);
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(s->range().now(), at + 1000);
    faketick::now += 300;
    EXPECT_EQ(s->range().now(), at + 1000);
    press(SDLK_SPACE);
    ASSERT_TRUE(show->pass());
    faketick::now += 250;
    EXPECT_EQ(s->range().now(), at + 1250);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

TEST_F(DevMode, LoopEndsSetByBracketsAndTheLoopKey)
{
    faketick::now = 2000000;
    std::unique_ptr<ShowSession> s = dev_session(30000);
    press(SDLK_LEFTBRACKET);
    ASSERT_TRUE(show->pass());
    faketick::now += 2500;
    press(SDLK_RIGHTBRACKET);
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(s->range().loop_start(), 30000ul);
    EXPECT_EQ(s->range().loop_end(), 32500ul);
    EXPECT_FALSE(s->range().looping());

    // Not looping: time runs past the end.
    faketick::now += 1000;
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(s->range().now(), 33500ul);
    press(SDLK_l);
    ASSERT_TRUE(show->pass());  // at 33.5 s, past the end: back to the start
    EXPECT_TRUE(s->range().looping());
    EXPECT_EQ(s->range().now(), 30000ul);
    faketick::now += 2499;
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(s->range().now(), 32499ul);
    faketick::now += 1;
    seeks.clear();
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(seeks, (std::vector<unsigned long>{30000}));
    // Home goes to the loop's start while it loops.
    faketick::now += 1200;
    press(SDLK_HOME);
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(s->range().now(), 30000ul);
    press(SDLK_l);
    ASSERT_TRUE(show->pass());
    press(SDLK_HOME);
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(s->range().now(), 0ul);
}

TEST_F(DevMode, LoopAndToFromTheCommandLine)
{
    faketick::now = 3000000;
    ShowOptions o;
    o.has_loop = true;
    o.loop_from = 40000;
    o.loop_to = 41000;
    o.has_to = true;
    o.to_ms = 45000;
    {
        ShowSession s(*show, o);
        EXPECT_EQ(s.range().now(), 40000ul);
        faketick::now += 1000;
        ASSERT_TRUE(show->pass());
        EXPECT_EQ(s.range().now(), 40000ul);
    }

    ShowOptions t;
    t.has_from = true;
    t.from_ms = 44000;
    t.has_to = true;
    t.to_ms = 45000;
    {
        ShowSession to(*show, t);
        faketick::now += 999;
        EXPECT_TRUE(show->pass());
        faketick::now += 1;
        EXPECT_FALSE(show->pass());
    }

    // --from inside the loop starts there; the loop then goes back to its own start.
    ShowOptions lf;
    lf.has_loop = true;
    lf.loop_from = 40000;
    lf.loop_to = 41000;
    lf.has_from = true;
    lf.from_ms = 40600;
    {
        ShowSession loop_from(*show, lf);
        EXPECT_EQ(loop_from.range().now(), 40600ul);
        faketick::now += 400;
        ASSERT_TRUE(show->pass());
        EXPECT_EQ(loop_from.range().now(), 40000ul);
    }

    // --to inside the loop ends the show even while it loops.
    ShowOptions lt = lf;
    lt.has_from = false;
    lt.has_to = true;
    lt.to_ms = 40500;
    {
        ShowSession loop_to(*show, lt);
        faketick::now += 499;
        EXPECT_TRUE(show->pass());
        faketick::now += 1;
        EXPECT_FALSE(show->pass());
    }

    // --from X --to X: over before its first frame.
    ShowOptions same;
    same.has_from = same.has_to = true;
    same.from_ms = same.to_ms = 44000;
    {
        ShowSession at_once(*show, same);
        EXPECT_EQ(at_once.range().now(), 44000ul);
        EXPECT_FALSE(show->pass());
    }

    // Started past "end.": the show is over at once.
    ShowOptions late;
    late.has_from = true;
    late.from_ms = 180000;
    ShowSession past(*show, late);
    EXPECT_FALSE(show->pass());
}

// A step draws its frame at the one tick it is given: the demo's clock and every clock the frame
// reads show it to the end of the frame, whatever the time source reads; after it the source's
// own reading is back.
TEST_F(DevMode, AStepDrawsAtTheTickItIsGiven)
{
    faketick::now = 6000000;
    std::unique_ptr<ShowSession> s = dev_session(20000);
    const std::uint32_t at = show->time().now();
    ASSERT_EQ(show->step(at + 500), 0);
    EXPECT_EQ(flip_tick, at + 500);
    EXPECT_EQ(flip_demo_time, 20500ul);
    EXPECT_EQ(dsys::get_ticks(), at);
    EXPECT_EQ(s->range().now(), 20000ul);
}

// F1 draws the display over the held picture, and again takes it away.
TEST_F(DevMode, TimeDisplayDrawsOverThePicture)
{
    faketick::now = 4000000;
    std::unique_ptr<ShowSession> s = dev_session(80000);
    press(SDLK_SPACE);
    ASSERT_TRUE(show->pass());
    const std::vector<std::uint8_t> plain = front_buffer();
    press(SDLK_F1);
    ASSERT_TRUE(show->pass());
    EXPECT_TRUE(s->display()->on());
    const std::vector<std::uint8_t> shown = front_buffer();
    press(SDLK_F1);
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(front_buffer(), plain);
    press(SDLK_SPACE);
    ASSERT_TRUE(show->pass());

    // The band and its text sit in the top rows (GL's rows run from the bottom up); the
    // picture below them is untouched.
    int changed_top = 0, white_top = 0, changed_below = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t i = (std::size_t(y) * W + x) * 3;
            const bool changed = shown[i] != plain[i] || shown[i + 1] != plain[i + 1] ||
                                 shown[i + 2] != plain[i + 2];
            const bool top = y >= H - 52;
            changed_top += top && changed;
            changed_below += !top && changed;
            white_top += top && shown[i] > 200 && shown[i + 1] > 200 && shown[i + 2] > 200;
        }
    EXPECT_GT(changed_top, W * 20);
    EXPECT_GT(white_top, 100);
    EXPECT_EQ(changed_below, 0);
}

// R and a changed file bring the new script in at the current time; a script with an invalid
// line is reported and the last good one goes on.
TEST_F(DevMode, ScriptReloadsByKeyAndOnChange)
{
    const std::string original = glcontext::read_text_file("data/demoscript");
    faketick::now = 5000000;
    std::unique_ptr<ShowSession> s = dev_session(100000);
    EXPECT_EQ(running(), (std::vector<std::string>{"part_tunnel2"}));

    std::ofstream("data/demoscript", std::ios::trunc)
        << "0 start_part part_pic\n90000 start_part part_hairy\n200000 end.\n";
    {
        StderrCapture err;
        press(SDLK_r);
        ASSERT_TRUE(show->pass());
        std::string text = err.finish();
        EXPECT_NE(text.find("start_part(part_pic)\n"), std::string::npos) << text;
        EXPECT_NE(text.find("start_part(part_hairy)\n"), std::string::npos) << text;
    }
    EXPECT_EQ(running(), (std::vector<std::string>{"part_hairy", "part_pic"}));
    EXPECT_EQ(s->range().now(), 100000ul);
    EXPECT_EQ(s->range().script_end(), 200000ul);

    // A change is seen within about a second, without a key.
    faketick::now += 500;
    std::ofstream("data/demoscript", std::ios::trunc) << "0 start_part part_statues\n300000 end.\n";
    std::string echo;
    {
        StderrCapture err;
        for (int i = 0; i < 30 && running() != std::vector<std::string>{"part_statues"}; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_TRUE(show->pass());
        }
        echo = err.finish();
    }
    EXPECT_EQ(running(), (std::vector<std::string>{"part_statues"}));
    EXPECT_NE(echo.find("start_part(part_statues)\n"), std::string::npos) << echo;
    EXPECT_EQ(s->range().now(), 100500ul);

    std::ofstream("data/demoscript", std::ios::trunc)
        << "0 start_part part_pic\n10 bogus\n300000 end.\n";
    {
        StderrCapture err;
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        ASSERT_TRUE(show->pass());
        echo = err.finish();
    }
    EXPECT_NE(echo.find("data/demoscript:2: invalid line"), std::string::npos) << echo;
    EXPECT_EQ(running(), (std::vector<std::string>{"part_statues"}));
    // Seeking replays the last good script, not the broken file.
    press(SDLK_HOME);
    ASSERT_TRUE(show->pass());
    EXPECT_EQ(running(), (std::vector<std::string>{"part_statues"}));

    std::ofstream("data/demoscript", std::ios::trunc) << original;
}

}  // namespace
