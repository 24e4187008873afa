// Measurements of a tracked piece: what its pattern data does (effects, distinct drum bars, pad
// chords and their inversions, the devices before each cut) and how its render sounds (loudness
// and loudness range, stereo width, the cost of a 200 Hz high-pass, onsets at given moments, dips
// at pad chord changes). Used by the musicmeter tool and by the music tests.
#ifndef MUSIC_MUSICMETER_H
#define MUSIC_MUSICMETER_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace musicmeter {

constexpr int RATE = 48000;  // every render is made and measured at this rate

struct Cell {
    int note = 0;  // 1..96, 97 key off, 0 none
    int instrument = 0;  // 1-based, 0 none
    int volume = 0;  // the volume-column byte
    int effect = 0, param = 0;
};

// One played row of the song in order, with its cells and the time it starts.
struct Row {
    int pattern = 0, row = 0;
    double seconds = 0;
    std::vector<Cell> cells;  // one per channel
};

struct Piece {
    std::string log;  // libopenmpt's remarks on loading, or why it failed
    std::vector<std::string> instruments;
    int channels = 0;
    double duration = 0;  // libopenmpt's figure, seconds
    std::vector<Row> rows;  // as played
    std::vector<float> lr;  // the whole render, stereo interleaved
    std::vector<float> pads;  // the render of only the channels that play "pad"
    std::vector<float> drums;  // the render of only the drum channels (DRUMS)
    size_t frames() const { return lr.size() / 2; }
    bool ok() const { return !lr.empty(); }
    // Channels on which the instrument of that name is ever played.
    std::set<int> channels_of(const std::string &instrument) const;
    // The channel's instrument in force on each row (0 before its first).
    std::vector<int> instrument_on(int channel) const;
};

// The instruments that make up the drum kit, by name.
extern const char *const DRUMS[7];

// Loads and renders the module (a file, or its bytes); on failure the piece is empty and `log`
// says why.
Piece load(const std::string &path);
Piece load_bytes(const std::string &bytes);

// ---- the pattern data ----

// The effect kinds used, as tracker names ("3xx", "E9x", "vol Ax"...): the effect column's
// commands (each Exx by its sub-command), and the volume column's effects beside a plain volume.
std::set<std::string> effect_kinds(const Piece &p);

// Bars of `bar_rows` rows counted inside each pattern: how many hold something on the channel
// and how many of those differ from every other.
struct BarCount {
    int bars = 0, distinct = 0;
};
BarCount distinct_bars(const Piece &p, int channel, int bar_rows = 16);

// The harmony: the triads spelt by the notes sounding on the pads together with the bass line
// (the bass's last note counts until its next), one entry each time the triad or its lowest
// note changes; a lowest note outside the triad (a passing note) is skipped.
struct Chord {
    double seconds = 0;
    std::vector<int> notes;  // sounding, low to high
    int root = -1;  // pitch class 0 (C) .. 11 of the triad the notes spell, -1 none
    bool minor = false;
    bool root_position() const;
    std::string name() const;  // "Dm", "Bb/D", "?"
};
std::vector<Chord> chords(const Piece &p);
// The moments the pads change notes (a new chord or a voice moving), seconds.
std::vector<double> pad_changes(const Piece &p);

// The devices heard in the `rows` rows before a cut: "riser", "reverse", "roll", "toms", "stop"
// (drums and bass all silent for two rows or more), "pitch drop" (slides down on bass or pads),
// "swell" (volume slides on the pads), "sweep" (panning slides).
std::set<std::string> transition_devices(const Piece &p, double cut_seconds, int rows = 32);

// ---- the render ----

// BS.1770 integrated loudness of frames [from, to) of a stereo render.
double integrated_lufs(const std::vector<float> &lr, size_t from, size_t to);
// EBU Tech 3342 loudness range over [from, to): short-term (3 s) loudness every 100 ms, gated at
// -70 LUFS and 20 LU below, the spread from its 10th to its 95th percentile.
double loudness_range(const std::vector<float> &lr, size_t from, size_t to);
double true_peak_db(const std::vector<float> &lr);

struct Stereo {
    double correlation = 0;  // L against R, over the whole
    double side_mid_db = 0;  // side power over mid power
    double mono_loss_lu = 0;  // loudness lost when both channels play (L+R)/2
};
Stereo stereo(const std::vector<float> &lr);

// Loudness lost through a 200 Hz fourth-order high-pass (two second-order Butterworths: small
// speakers).
double highpass_loss_lu(const std::vector<float> &lr, double cutoff_hz = 200.0);

// The sharpest rise within `window_ms` of `seconds`: power of the next 20 ms over the 40 ms
// before, dB, and where it is (ms from `seconds`).
struct Onset {
    double rise_db = -100, at_ms = 0;
};
Onset onset(const std::vector<float> &lr, double seconds, double window_ms = 50);

// How far the render falls right after `seconds` (a chord change): the mean power of the 200 ms
// before against the quietest 50 ms of the 300 ms after, dB (0 or less: no dip).
double dip_db(const std::vector<float> &lr, double seconds);

// How the sound goes into a cut, from the render: "stop" (the last beat before it at least 8 dB
// under the bar before), "swell" (the last beat at least 2 dB over the bar: a rise into the
// cut), else "break" (the bar runs on to a short gap before the hit).
struct CutShape {
    std::string kind;
    double last_beat_db = 0, gap_db = 0;  // against the bar before: the last beat, the last 100 ms
};
CutShape cut_shape(const std::vector<float> &lr, double cut_seconds);

// Mean power of [from, to) seconds, dBFS.
double level_db(const std::vector<float> &lr, double from, double to);

}  // namespace musicmeter

#endif
