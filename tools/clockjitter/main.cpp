// clockjitter: plays a piece on the sound device SDL picks (SDL_AUDIODRIVER) and reads the music
// clock every few milliseconds against a steady wall clock, as a show's frames would. Prints
// the device's buffer, how far the clock strays from a straight line through its readings, and
// how unevenly it steps between readings 16 ms apart (a 60 Hz frame).
// Usage: clockjitter MUSIC_FILE [SECONDS]   (default 10; the first second is not counted)
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dsys/music.h"

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: clockjitter MUSIC_FILE [SECONDS]\n");
        return 2;
    }
    const double seconds = argc == 3 ? std::atof(argv[2]) : 10.0;
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER) < 0) {
        std::fprintf(stderr, "clockjitter: %s\n", SDL_GetError());
        return 1;
    }
    std::string why = dsys::music_open(argv[1]);
    if (!why.empty()) {
        std::fprintf(stderr, "clockjitter: %s\n", why.c_str());
        return 1;
    }
    char driver[64] = "?";
    SDL_AudioDriverName(driver, sizeof driver);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    dsys::music_play();
    std::vector<double> wall, ticks;
    for (;;) {
        SDL_Delay(4);
        double w = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (w > seconds * 1000.0)
            break;
        if (w >= 1000.0) {
            wall.push_back(w);
            ticks.push_back(double(dsys::music_ticks()));
        }
    }
    const double handed = double(dsys::music_frames_handed());
    dsys::music_stop();
    SDL_Quit();
    if (wall.size() < 10) {
        std::fprintf(stderr, "clockjitter: too few readings\n");
        return 1;
    }

    // The straight line through the readings (the device's rate may differ from the wall's).
    double n = double(wall.size()), sw = 0, st = 0, sww = 0, swt = 0;
    for (std::size_t i = 0; i < wall.size(); ++i) {
        sw += wall[i];
        st += ticks[i];
        sww += wall[i] * wall[i];
        swt += wall[i] * ticks[i];
    }
    double slope = (n * swt - sw * st) / (n * sww - sw * sw);
    double intercept = (st - slope * sw) / n;
    std::vector<double> off_line;
    for (std::size_t i = 0; i < wall.size(); ++i)
        off_line.push_back(std::fabs(ticks[i] - (intercept + slope * wall[i])));
    // Steps over about one 60 Hz frame: the clock's advance less the wall's.
    std::vector<double> step_error;
    std::size_t j = 0;
    for (std::size_t i = 0; i < wall.size(); ++i) {
        while (j < wall.size() && wall[j] < wall[i] + 16.0)
            ++j;
        if (j == wall.size())
            break;
        step_error.push_back(std::fabs((ticks[j] - ticks[i]) - (wall[j] - wall[i])));
    }
    std::printf("driver %s, %.0f frames handed in %.1f s, %zu readings, rate %.4f of the wall's\n",
                driver, handed, seconds, wall.size(), slope);
    std::printf("off the line: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(off_line, 0.5), percentile(off_line, 0.99),
                *std::max_element(off_line.begin(), off_line.end()));
    std::printf("16 ms steps off the wall's: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(step_error, 0.5), percentile(step_error, 0.99),
                *std::max_element(step_error.begin(), step_error.end()));
    return 0;
}
