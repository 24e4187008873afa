// XM (FastTracker 2 extended module, version 0x0104) output: the subset the show's music uses.
//
// What is written:
// - the header with linear frequency slides, the given channel count (1..32), initial speed and
//   BPM, and an order list of up to 256 entries;
// - patterns of 1..256 rows in the packed form (a mask byte, then only the fields present; an
//   empty cell is one byte);
// - instruments with exactly one sample each, every key mapped to it; a volume envelope of up to
//   12 points with an optional sustain point (no envelope loop, no panning envelope), a fadeout,
//   and the instrument auto-vibrato (sine);
// - samples of 16-bit or 8-bit signed data, stored as deltas, mono, without loop or with a
//   forward loop, with a default volume, panning, relative note and finetune.
// Cells carry a note (1..96, C-0 is 1, C-4 is 49; 97 is key off), an instrument (1-based), a
// volume-column byte (the music uses only 0x10..0x50: set the volume 0..64) and an effect with its
// parameter, written as given (the music uses arpeggio, portamento, tone portamento, vibrato,
// tremolo, panning, sample offset, volume and panning slides, retrigger, note cut and delay).
#ifndef MKCONTENT_XMWRITER_H
#define MKCONTENT_XMWRITER_H

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t XM_KEY_OFF = 97;
constexpr uint8_t XM_FX_PANNING = 0x08;
constexpr uint8_t XM_FX_EXTENDED = 0x0E;  // parameter 0xCx: cut the note after x ticks

struct XmCell {
    uint8_t note = 0;  // 0: none
    uint8_t instrument = 0;  // 0: none
    uint8_t volume = 0;  // volume-column byte, 0: none
    uint8_t effect = 0;
    uint8_t param = 0;
    bool empty() const { return !note && !instrument && !volume && !effect && !param; }
};

struct XmPattern {
    int rows = 64;  // 1..256
    std::vector<XmCell> cells;  // rows * channels, row by row
};

struct XmEnvelopePoint {
    uint16_t tick;  // ticks from the note's start, increasing
    uint16_t value;  // 0..64
};

struct XmInstrument {
    std::string name;  // up to 22 characters
    std::vector<int16_t> data;  // the one sample, mono
    bool sixteen_bit = true;  // false: stored as 8-bit (data >> 8)
    uint32_t loop_start = 0;  // in sample frames
    uint32_t loop_length = 0;  // 0: no loop, else a forward loop
    uint8_t volume = 64;  // default volume 0..64
    uint8_t panning = 128;  // 0 left .. 255 right
    int8_t relative_note = 0;  // semitones added to the played note
    int8_t finetune = 0;  // 1/128 semitones
    std::vector<XmEnvelopePoint> volume_envelope;  // empty: no envelope (key off cuts the note)
    int sustain_point = -1;  // index into volume_envelope, -1: none
    uint16_t fadeout = 0;  // volume lost per tick after key off, of 32768
    uint8_t vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;  // auto-vibrato (sine)
};

struct XmModule {
    std::string name;  // up to 20 characters
    int channels = 8;
    int speed = 6;  // ticks per row
    int bpm = 125;  // a tick lasts 2.5 / bpm seconds
    std::vector<uint8_t> orders;  // pattern indices, 1..256 of them
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// The module as the bytes of an .xm file.
std::vector<uint8_t> write_xm(const XmModule &m);

// Sets relative note and finetune so that the sample, made at `rate` Hz with its pitch at
// `pitch_hz`, sounds at equal-tempered pitch (A-4 = 440 Hz) when played at the note of that pitch.
// Unpitched sounds pass pitch_hz = 261.6256 (C-4) to play at their own rate on C-4.
void xm_tune(XmInstrument &ins, double rate, double pitch_hz);

#endif
