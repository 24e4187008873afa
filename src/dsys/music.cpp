// The music player over SDL 1.2 audio: the device's callback decodes and counts what it hands
// over; the main thread reads that count as the demo's clock.
#include "dsys/music.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dsys/musicclock.h"
#include "dsys/musicdecoder.h"
#include "dsys/timer.h"
#include "orvalis/log.h"
#include "orvalis/printable.h"

namespace dsys {

namespace {

double wall_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The one piece playing. Written by music_open and music_stop (main thread, device closed),
// and while the device is open only under SDL's audio lock: by the callback (which SDL runs
// under that lock) and by the music_* calls that take it.
struct Player {
    std::unique_ptr<MusicDecoder> decoder;
    std::string path;  // for messages
    bool device_open = false;
    bool own_audio_init = false;  // the audio subsystem was started here, and is stopped here
    bool paused = true;
    bool piece_ended = false;  // the decoder has nothing more: silence from then on
    std::uint64_t handed = 0;  // frames given to the device, silence past the end included
    MusicClock clock{MUSIC_RATE, MUSIC_BUFFER_FRAMES};
    double seek_ms = 0.0;  // the piece's place at the last seek (or 0 at the start)
    double seek_clock_ms = 0.0;  // the clock's reading then
};
// Not a member of the show: SDL 1.2 opens one audio device per process, and its callback takes
// no object of ours (the music_* calls and the tests reach the one player).
Player player;

// Written only by music_begin_show and music_end_show: there is one audio device, so one music
// clock, handed to the demo's timers (which are no member of anything either) while it plays.
bool show_owns_clock = false;
MusicTime show_clock;

void audio_callback(void *, Uint8 *stream, int len)
{
    Player &p = player;
    auto *out = reinterpret_cast<std::int16_t *>(stream);
    if (p.paused) {
        // A request that raced the pause: silence, and nothing counted.
        std::memset(out, 0, std::size_t(len));
        return;
    }
    std::size_t frames = std::size_t(len) / (2 * sizeof(std::int16_t));
    // The device's own buffer, which may be larger than the one asked for.
    p.clock.set_buffer_frames(double(frames));
    p.clock.device_request(p.handed, wall_ms());
    std::size_t got = 0;
    if (p.decoder && !p.piece_ended) {
        got = p.decoder->render(out, frames);
        if (got < frames)
            p.piece_ended = true;
    }
    std::memset(out + got * 2, 0, (frames - got) * 2 * sizeof(std::int16_t));
    p.handed += frames;
}

// Holds SDL's audio lock for its lifetime (a no-op while no device is open).
struct AudioLock {
    AudioLock() { SDL_LockAudio(); }
    ~AudioLock() { SDL_UnlockAudio(); }
    AudioLock(const AudioLock &) = delete;
    AudioLock &operator=(const AudioLock &) = delete;
};

double clock_now()
{
    return player.clock.read(wall_ms());
}

}  // namespace

std::string music_open(const std::string &path)
{
    music_stop();
    std::string why;
    std::unique_ptr<MusicDecoder> decoder = open_music(path, why);
    if (!decoder)
        return why;

    bool own_init = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
            return std::string("no audio device (") + SDL_GetError() + ")";
        own_init = true;
    }
    Player &p = player;
    p.decoder = std::move(decoder);
    p.path = path;
    p.paused = true;
    p.piece_ended = false;
    p.handed = 0;
    p.clock = MusicClock(MUSIC_RATE, MUSIC_BUFFER_FRAMES);
    p.seek_ms = 0.0;
    p.seek_clock_ms = 0.0;

    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof want);
    want.freq = MUSIC_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = MUSIC_BUFFER_FRAMES;
    want.callback = audio_callback;
    // No `obtained`: SDL converts to whatever the hardware takes, so the callback always
    // fills 48 kHz stereo 16-bit.
    if (SDL_OpenAudio(&want, nullptr) < 0) {
        why = std::string("the audio device could not be opened (") + SDL_GetError() + ")";
        p.decoder.reset();
        if (own_init)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return why;
    }
    p.device_open = true;
    p.own_audio_init = own_init;
    return "";
}

bool music_is_open()
{
    return player.device_open;
}

void music_play()
{
    if (!player.device_open)
        return;
    {
        AudioLock lock;
        player.paused = false;
        player.clock.resume(wall_ms());
    }
    SDL_PauseAudio(0);
}

void music_pause()
{
    if (!player.device_open)
        return;
    SDL_PauseAudio(1);
    AudioLock lock;
    player.paused = true;
    player.clock.pause(wall_ms());
}

bool music_paused()
{
    return player.paused;
}

void music_seek(unsigned long ms)
{
    if (!player.device_open)
        return;
    AudioLock lock;
    Player &p = player;
    if (!p.decoder->seek(double(ms) / 1000.0)) {
        std::fprintf(stderr, "music: %s: could not seek to %lu ms\n", printable(p.path).c_str(),
                     ms);
        // Silent until a seek lands: the decoder is not asked for sound from a failed place.
        p.piece_ended = true;
        return;
    }
    p.piece_ended = false;
    p.seek_ms = double(ms);
    p.seek_clock_ms = clock_now();
}

unsigned long music_position_ms()
{
    if (!player.device_open)
        return 0;
    AudioLock lock;
    double at = player.seek_ms + (clock_now() - player.seek_clock_ms);
    return at > 0.0 ? static_cast<unsigned long>(at) : 0;
}

std::uint64_t music_frames_handed()
{
    AudioLock lock;
    return player.handed;
}

std::uint32_t music_ticks()
{
    if (!player.device_open)
        return 0;
    AudioLock lock;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(clock_now())));
}

void MusicTime::pause(bool paused)
{
    if (paused)
        music_pause();
    else
        music_play();
}

void music_stop()
{
    Player &p = player;
    if (p.device_open) {
        // Waits for a callback under way, then the device's thread is gone.
        SDL_CloseAudio();
        p.device_open = false;
        if (p.own_audio_init)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        p.own_audio_init = false;
    }
    p.decoder.reset();
    p.paused = true;
}

bool music_begin_show(const std::string &path)
{
    // A tool that steps the clock itself (the capture) renders the sound on its own.
    if (!system_ticks_in_use()) {
        engine_log("Clock: the caller's own tick source" +
                   (path.empty() ? "" : "; " + path + " is not played") + "\n");
        return false;
    }
    if (path.empty()) {
        engine_log("Clock: system clock (no music named in orvalis.conf)\n");
        return false;
    }
    std::string why = music_open(path);
    if (!why.empty()) {
        std::fprintf(stderr, "music: %s; the show plays silently\n", printable(why).c_str());
        engine_log("Clock: system clock (music not played: " + why + ")\n");
        return false;
    }
    use_time_source(&show_clock);
    show_owns_clock = true;
    char rate[64];
    std::snprintf(rate, sizeof rate, ", %d Hz stereo", MUSIC_RATE);
    engine_log("Clock: music (" + path + ", " + player.decoder->describe() + rate + ")\n");
    music_play();
    return true;
}

void music_end_show()
{
    music_stop();
    if (show_owns_clock) {
        use_time_source(nullptr);
        show_owns_clock = false;
    }
}

}  // namespace dsys
