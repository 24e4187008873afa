// The cost of the show's music: decoding one device buffer (what the audio callback does every
// 21 ms) and rendering offline (what a capture does), on the piece orvalis.conf names.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dsys/music.h"
#include "dsys/musicdecoder.h"
#include "orvalis/config.h"
#include "orvalis/log.h"

namespace {

// The show's music file, or "" when the generated show names none.
std::string show_music()
{
    const char *dir = std::getenv("ORVALIS_SHOW_DIR");
    std::string show = dir ? dir : ORVALIS_BUILD_DIR "/show";
    try {
        GraphicsInitParameters gip = LoadGraphicsContextConfig((show + "/orvalis.conf").c_str());
        return gip.music.empty() ? "" : show + "/" + gip.music;
    } catch (const EngineException &) {
        return "";
    }
}

void BM_DeviceBuffer(benchmark::State &state)
{
    std::string path = show_music(), why;
    std::unique_ptr<dsys::MusicDecoder> d = path.empty() ? nullptr : dsys::open_music(path, why);
    if (!d) {
        state.SkipWithError(path.empty() ? "the show names no music" : why.c_str());
        return;
    }
    std::vector<std::int16_t> buffer(2 * dsys::MUSIC_BUFFER_FRAMES);
    for (auto _ : state) {
        if (d->render(buffer.data(), dsys::MUSIC_BUFFER_FRAMES) <
            std::size_t(dsys::MUSIC_BUFFER_FRAMES))
            d->seek(0.0);  // round the piece again
        benchmark::DoNotOptimize(buffer.data());
    }
    // Seconds of sound decoded per second of work: the callback's headroom.
    const double buffer_s = double(dsys::MUSIC_BUFFER_FRAMES) / dsys::MUSIC_RATE;
    state.counters["x_real_time"] =
        benchmark::Counter(buffer_s, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DeviceBuffer);

void BM_OfflineRender10s(benchmark::State &state)
{
    std::string path = show_music(), why;
    if (path.empty()) {
        state.SkipWithError("the show names no music");
        return;
    }
    const std::uint64_t frames = 10 * dsys::MUSIC_RATE;
    for (auto _ : state) {
        std::vector<std::int16_t> pcm = dsys::render_music(path, 0, frames, why);
        if (pcm.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    // Seconds of sound per second of work.
    state.counters["x_real_time"] =
        benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OfflineRender10s)->Unit(benchmark::kMillisecond);

}  // namespace
