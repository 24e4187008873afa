// The application in this process: the event handler, start-up, passes of the main loop with
// pushed events, and shut-down.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "show.h"
#include "dsys/part.h"
#include "support/glcontext.h"

namespace {

SDL_Event key(Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event of_type(Uint8 type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

void push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

std::vector<int> deleted;

// Records the order in which the application deletes its parts.
class RecorderPart : public dsys::Part {
public:
    explicit RecorderPart(int id) : id(id) {}
    ~RecorderPart() override { deleted.push_back(id); }
    void draw() override {}

private:
    int id;
};

}  // namespace

TEST(EventHandler, OnlyEscapeQAndQuitEndTheProgram)
{
    struct Case {
        const char *what;
        SDL_Event event;
        int result;
    };
    const Case cases[] = {
        {"Escape pressed", key(SDL_KEYDOWN, SDLK_ESCAPE), -1},
        {"q pressed", key(SDL_KEYDOWN, SDLK_q), -1},
        {"q pressed with shift", key(SDL_KEYDOWN, SDLK_q, KMOD_LSHIFT), -1},
        {"quit request", of_type(SDL_QUIT), -1},
        {"Escape released", key(SDL_KEYUP, SDLK_ESCAPE), 0},
        {"q released", key(SDL_KEYUP, SDLK_q), 0},
        {"other key", key(SDL_KEYDOWN, SDLK_a), 0},
        {"space", key(SDL_KEYDOWN, SDLK_SPACE), 0},
        {"return", key(SDL_KEYDOWN, SDLK_RETURN), 0},
        {"mouse button", of_type(SDL_MOUSEBUTTONDOWN), 0},
        {"mouse motion", of_type(SDL_MOUSEMOTION), 0},
        {"window activity", of_type(SDL_ACTIVEEVENT), 0},
        {"expose", of_type(SDL_VIDEOEXPOSE), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show::handle_event(c.event), c.result) << c.what;
}

// Start-up in a folder with the shipped configuration but no content and no script: the program
// stays up, ignores everything but the quitting events, and goes down in order.
TEST(Application, RunsUntilAQuittingEventAndShutsDownInOrder)
{
    {
        std::ofstream conf("orvalis.conf", std::ios::trunc);
        conf << "fullscreen = false\nresolution = 640x480\nbpp = 32\nzbuffer = 24\nstencil = 8\n";
    }
    std::remove("data/demoscript");
    glcontext::pin_gl_driver();
    Show show{ShowDesc()};
    ASSERT_EQ(show.start(), 0);

    char *title = nullptr, *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Brakmoor Demos");
    EXPECT_EQ(icon, nullptr);

    // Without a script every frame goes on.
    EXPECT_TRUE(show.pass());
    EXPECT_NE(show.step(show.time().now()), -1);

    push(key(SDL_KEYDOWN, SDLK_a));
    push(key(SDL_KEYUP, SDLK_ESCAPE));
    push(key(SDL_KEYUP, SDLK_q));
    push(of_type(SDL_MOUSEBUTTONDOWN));
    EXPECT_TRUE(show.pass());

    // Each quitting event ends the pass; the queue is drained whatever comes after it.
    const SDL_Event quitting[] = {key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_q),
                                  of_type(SDL_QUIT)};
    for (const SDL_Event &e : quitting) {
        push(e);
        push(key(SDL_KEYDOWN, SDLK_b));
        EXPECT_FALSE(show.pass()) << int(e.type);
        SDL_Event left;
        EXPECT_EQ(SDL_PollEvent(&left), 0);
        EXPECT_TRUE(show.pass());
    }

    // Parts go in construction order; empty entries are skipped.
    std::vector<std::unique_ptr<dsys::Part>> &parts = show.parts();
    std::size_t before = parts.size();
    parts.push_back(std::make_unique<RecorderPart>(1));
    parts.push_back(nullptr);
    parts.push_back(std::make_unique<RecorderPart>(2));
    parts.push_back(std::make_unique<RecorderPart>(3));
    deleted.clear();
    show.shut_down();
    EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(show.parts().empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << before << " parts were made at start-up";
}
