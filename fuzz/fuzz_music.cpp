// Fuzz target: the soundtrack's reader, modules and Ogg Vorbis through the player's own decoders,
// as the show and the captures reach them: open from bytes, render, seek, render again, seek back
// to the start and render.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsys/musicdecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string why;
    std::unique_ptr<dsys::MusicDecoder> music =
        dsys::open_music_bytes(std::vector<unsigned char>(data, data + size), "fuzz input", why);
    if (!music) {
        if (why.empty())
            std::abort();  // a refusal must say why
        return 0;
    }
    // A quarter of a second from the start, then from a place the input picks: enough to walk
    // the first rows or pages without making every run as slow as the whole piece.
    const std::size_t FRAMES = dsys::MUSIC_RATE / 4;
    std::vector<std::int16_t> pcm(FRAMES * 2);
    if (music->render(pcm.data(), FRAMES) > FRAMES)
        std::abort();
    const double length = music->duration();
    if (!std::isfinite(length) || length < 0.0)
        std::abort();
    const double at = size ? (data[size - 1] / 255.0) * (length > 0.0 ? length : 1.0) : 0.0;
    const bool landed = music->seek(at);
    const std::size_t got = music->render(pcm.data(), FRAMES);
    if (got > FRAMES)
        std::abort();
    // A seek that failed leaves the piece silent: nothing is decoded from a failed place.
    if (!landed && got != 0)
        std::abort();
    // Back to the start, which a damaged stream reaches afresh (or not at all).
    music->seek(0.0);
    if (music->render(pcm.data(), FRAMES / 4) > FRAMES / 4)
        std::abort();
    (void)music->describe();
    return 0;
}
