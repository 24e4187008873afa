// Music files decoded to 48 kHz stereo 16-bit: tracker modules through libopenmpt, Ogg Vorbis
// through vorbisfile. No SDL, no GL: the player and the offline render share it.
#ifndef DSYS_MUSICDECODER_H
#define DSYS_MUSICDECODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dsys {

// Every piece is delivered at this rate, whatever the file holds: the device and the captures
// then agree on what a sample is.
constexpr int MUSIC_RATE = 48000;

// The most of a module a seek renders to reach the place asked for, from the piece's start or
// from the start of the row that holds the place: a whole ordinary piece, never the hours of a
// file whose rows last minutes (the player seeks under the audio lock).
constexpr double MAX_SEEK_PLAY_SECONDS = 600.0;

class MusicDecoder {
public:
    virtual ~MusicDecoder() = default;
    // Writes up to `frames` frames of interleaved left/right samples to `out`; returns how many.
    // Fewer only at the piece's end (or where a cut-off or damaged file stops, or the library
    // reports an error), 0 from then on until a seek that succeeds.
    virtual std::size_t render(std::int16_t *out, std::size_t frames) = 0;
    // Puts the piece at `seconds` from its start (past the end: at the end). false when the
    // file cannot be positioned there; the piece is then silent until the next seek that
    // succeeds (a decoder state that failed is never read again). A module is positioned at the
    // start of a row (or of the piece) and played on from there, at most MAX_SEEK_PLAY_SECONDS:
    // a place further into its row is refused too.
    virtual bool seek(double seconds) = 0;
    // The piece's length in seconds as the file states it (0 when unknown).
    virtual double duration() const = 0;
    // "module (xm)" or "Ogg Vorbis, 44100 Hz": for the log.
    virtual std::string describe() const = 0;
};

// Reads `path` (a regular file of at most MAX_MUSIC_FILE_BYTES, orvalis/contentfile.h) and opens the decoder its content asks for: Ogg
// by its "OggS" start, anything else as a module. nullptr with `why` set when the file cannot
// be read or is neither.
std::unique_ptr<MusicDecoder> open_music(const std::string &path, std::string &why);
// The same over bytes already in memory; `name` only goes into `why`.
std::unique_ptr<MusicDecoder> open_music_bytes(std::vector<unsigned char> bytes,
                                               const std::string &name, std::string &why);

// The piece as the device is handed it from its start, frames [first, first + count), silence
// after its end: rendered from the start and the frames before `first` dropped, so a range
// holds exactly what the show plays at that moment. Empty with `why` set when the file fails.
std::vector<std::int16_t> render_music(const std::string &path, std::uint64_t first,
                                       std::uint64_t count, std::string &why);

}  // namespace dsys

#endif
