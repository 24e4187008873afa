// "resolution = desktop": full screen at the screen's own size, the viewport on its 4:3 area;
// on a wide screen too.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "orvalis/graphicscontext.h"
#include "orvalis/picturearea.h"
#include "orvalis/renderstate.h"
#include "support/capture_helpers.h"
#include "support/glcontext.h"

TEST(DesktopResolution, TakesTheScreensOwnSizeFullScreenWithTheViewportOnItsPictureArea)
{
    // The screen's size before any mode is set is the one the context must take.
    glcontext::pin_gl_driver();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    ASSERT_NE(info, nullptr);
    const int screen_w = info->current_w, screen_h = info->current_h;
    SDL_Quit();

    GraphicsInitParameters gip = glcontext::window_parameters(320, 240);
    gip.desktop = true;
    ASSERT_EQ(glcontext::ensure(gip), "");
    const GraphicsInitParameters &kept = get_graphics_init_parameters();
    EXPECT_EQ(kept.x, screen_w);
    EXPECT_EQ(kept.y, screen_h);
    EXPECT_TRUE(kept.fullscreen);
    const SDL_Surface *surface = SDL_GetVideoSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, screen_w);
    EXPECT_EQ(surface->h, screen_h);
    EXPECT_TRUE(surface->flags & SDL_FULLSCREEN);

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const PictureArea a = picture_area_for(screen_w, screen_h);
    EXPECT_EQ(viewport[0], a.x);
    EXPECT_EQ(viewport[1], a.y);
    EXPECT_EQ(viewport[2], a.width);
    EXPECT_EQ(viewport[3], a.height);
}

TEST(DesktopResolution, AWideScreenIsTakenAtItsOwnSize)
{
    // The show itself on a 1280 x 720 server of its own: the mode asked for is the screen's.
    const std::string show = capture_test::make_show(
        "desktop_show", "0 end.\n", "resolution = desktop\nbpp = 32\nzbuffer = 24\n");
    ASSERT_FALSE(show.empty());
    const std::string command = "cd '" + show +
                                "' && XRUN_SCREEN=1280x720x24 SDL_AUDIODRIVER=dummy '" +
                                std::string(ORVALIS_SOURCE_DIR) + "/scripts/xrun' --new '" +
                                std::string(ORVALIS_BUILD_DIR) + "/brakmoor' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream log(show + "/orvalis.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Trying to set Video Mode 1280x720x32"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("fullscreen"), std::string::npos) << text.str();
}
