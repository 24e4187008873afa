// The floor under the show's start-up: a process that only opens a window with the show's GL
// context and shows one cleared frame. Prints the milliseconds from its static initialisation
// to that frame, measured as brakmoor-capture measures its load time. startup_bench runs it.
#include <chrono>
#include <cstdio>

#include <GL/gl.h>
#include <SDL.h>

namespace {
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();
}  // namespace

int main()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    // What the show's orvalis.conf asks for: 640 x 480, 32 bpp, depth 24, stencil 8, double buffer.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        SDL_Quit();
        return 1;
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(
                          std::chrono::steady_clock::now() - process_start)
                          .count();
    std::printf("%.3f\n", ms);
    SDL_Quit();
    return 0;
}
