// The show's music player: one piece at a time through SDL 1.2 audio (48 kHz stereo 16-bit, a
// callback that decodes), its position, seeking and pausing, and the demo clock that follows it.
// No GL.
#ifndef DSYS_MUSIC_H
#define DSYS_MUSIC_H

#include <cstdint>
#include <string>

#include "dsys/timer.h"

namespace dsys {

// Frames the device asks for at a time: about 21 ms of sound.
constexpr int MUSIC_BUFFER_FRAMES = 1024;

// Opens `path` (a module or an Ogg Vorbis file) and the audio device, the piece paused at its
// start. "" on success; else the reason, naming the file or the device, and nothing is open.
// A piece already open is stopped first.
std::string music_open(const std::string &path);
bool music_is_open();

// Starts or resumes the sound. The decoding runs in the device's callback, never in a frame.
void music_play();
// Holds the sound and the music clock; music_play goes on from the same place.
void music_pause();
bool music_paused();
// Puts the piece at `ms` from its start. The music clock (music_ticks) runs on unbroken: it
// counts sound handed to the device, not the piece's place, so a seek of the demo moves its
// timers and the music by two separate calls.
void music_seek(unsigned long ms);
// Where in the piece the sound now heard is, in ms (counts on in silence past its end).
unsigned long music_position_ms();
// Frames handed to the device since the piece was opened, silence past the end included.
std::uint64_t music_frames_handed();

// The music clock in ms: the audio position, smoothed between the device's requests so it
// never runs backwards and moves on at every reading; frozen while paused. 0 until played.
std::uint32_t music_ticks();

// Stops the sound at once, closes the device and releases the piece. Safe when nothing is open.
void music_stop();

// The music device's clock as the demo's time source: now() is music_ticks(), a seek puts the
// piece at the time sought, pausing holds the sound and with it the clock.
class MusicTime : public TimeSource {
public:
    std::uint32_t now() override { return music_ticks(); }
    void seek(unsigned long ms) override { music_seek(ms); }
    void pause(bool paused) override;
    bool playing() const override { return !music_paused(); }
};

// ---- the show's use of it ----

// Opens the show's music `path` ("" for none) and, when it plays, makes the music's clock
// (MusicTime) the demo's time source, from its first tick. Only the system clock is replaced: a tool or test that
// drives the clock itself keeps it and no music plays. orvalis.log says which clock runs and
// why; a file or device that fails adds one line on stderr and the show is silent. Call before
// the demo clock starts. true when the music clock runs.
bool music_begin_show(const std::string &path);
// Stops the music and gives the time source back to the system clock if the music had it.
void music_end_show();

}  // namespace dsys

#endif
