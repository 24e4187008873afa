// What minifying the pictures through their mipmap levels costs the show's frames. The show runs
// in this process on a fixed step (as the capture tool runs it) with "mipmaps = true", and every
// frame of its whole run at 4 fps (ORVALIS_BENCH_FPS, when given) is drawn twice with each of
// three minification filters on every picture that has levels, in turn: GL_LINEAR (its full size, what
// "mipmaps = false" draws), GL_LINEAR_MIPMAP_NEAREST (bilinear in the nearest level, the show's
// own) and GL_LINEAR_MIPMAP_LINEAR (trilinear, as the show had it before), so the three meet the
// same load of the machine, frame by frame. Per part, "<part>" is the median over its frames of
// the frame's cost with the show's filter over its cost with GL_LINEAR (goal: 1.05 or less),
// "<part>_trilinear" the same for trilinear; "worst" is the largest "<part>". Needs a display and
// the built show (ORVALIS_SHOW_DIR or the build's show/).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/timer.h"
#include "orvalis/config.h"
#include "orvalis/prefetch.h"
#include "orvalis/renderstate.h"
#include "orvalis/textures.h"
#include "show.h"
#include "showcontent.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Every picture the show loaded with mipmap levels gets `filter` for minification (one without
// keeps GL_LINEAR, as in the show), set through the engine, so that its draws do with it what
// the show's do: with the show's own filter an overlay fixes the one level it samples.
void set_picture_filter(const std::vector<std::string> &pictures, GLint filter)
{
    for (const std::string &p : pictures)
        if (Texture *t = find_texture(p)) {
            set_texture(0, t);
            GLint level1 = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
            if (level1 > 0)
                set_texture_min_filter(0, *t, filter);
        }
    set_texture(0, nullptr);
}

void BM_MipmapFilterCost(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set; run under xvfb-run");
        return;
    }
    const char *dir = std::getenv("ORVALIS_SHOW_DIR");
    if (chdir(dir ? dir : ORVALIS_BUILD_DIR "/show") != 0) {
        state.SkipWithError("no built show");
        return;
    }
    const GLint filters[] = {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    // Per part, for each frame it drew in, the frame's cost with the show's filter and with
    // trilinear over its cost with GL_LINEAR.
    std::map<std::string, std::vector<double>> nearest_x, trilinear_x;
    for (auto _ : state) {
        dsys::FixedStep clock;
        ShowDesc desc;
        desc.time = &clock;
        desc.configure = [](GraphicsInitParameters &gip) {
            gip.mipmaps = true;
            gip.fullscreen = gip.desktop = gip.vsync = false;
            gip.music.clear();
        };
        Show show(desc);
        if (show.start() != 0) {
            state.SkipWithError("the show did not start");
            return;
        }
        const std::vector<std::string> pictures = picture_files(showcontent::DATA_DIR);
        const char *fps_text = std::getenv("ORVALIS_BENCH_FPS");
        const double fps = fps_text && std::atof(fps_text) > 0.0 ? std::atof(fps_text) : 4.0;
        bool ended = false;
        for (unsigned long k = 0; !ended; ++k) {
            const unsigned long ms = static_cast<unsigned long>(double(k) * 1000.0 / fps);
            // Each filter twice, the order turning from frame to frame; a frame's cost with a
            // filter is the lesser of its two, which a moment of the machine's other work
            // does not reach.
            double cost[3] = {1e300, 1e300, 1e300};
            std::vector<std::string> running;
            for (int i = 0; i < 6 && !ended; ++i) {
                const int f = int((k + unsigned(i)) % 3);
                set_picture_filter(pictures, filters[f]);
                glFinish();
                const auto t0 = std::chrono::steady_clock::now();
                clock.set(std::uint32_t(ms));
                ended = show.step(std::uint32_t(ms)) != 0;
                glFinish();
                cost[f] = std::min(cost[f], std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - t0)
                                                .count());
                if (running.empty())
                    for (const dsys::Part *p : dsys::running_parts())
                        running.push_back(p->get_name() ? p->get_name() : "");
            }
            if (ended)
                break;
            for (const std::string &name : running) {
                nearest_x[name].push_back(cost[1] / cost[0]);
                trilinear_x[name].push_back(cost[2] / cost[0]);
            }
        }
        show.shut_down();
    }
    double worst = 0.0;
    for (const auto &[name, xs] : nearest_x) {
        state.counters[name] = median(xs);
        state.counters[name + "_trilinear"] = median(trilinear_x[name]);
        worst = std::max(worst, median(xs));
    }
    state.counters["worst"] = worst;
}
BENCHMARK(BM_MipmapFilterCost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
