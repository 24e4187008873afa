// The show's music (data/brakmoor.xm): a piece in D minor whose sections change at the script's
// cuts, written as an XM module with the instruments synthesised in synth.cpp.
//
// Tempo: speed 6 at 120 BPM makes a row 125 ms, four rows a beat, sixteen a bar. Sections keep
// whole bars from their start and end in a shorter bar where their length is not a whole number
// of bars. A cut off the grid starts its section's notes a few ticks into the row.
//
// Each section's mood is that of the part started on its cut (a part the music does not know
// drives like the ring tunnel); the last section ends on a chord that rings out by "end.":
//   part_start     builds: a boom, pads falling through a lament bass, the theme's motif on the
//                  lead, then kick, bass and hats; a riser and a snare roll into the cut
//   part_tunnel    drives: four to the floor, octave bass, arpeggios, a riff; a breakdown; into
//                  the cut a tape stop on the bass, then the pads and a reverse cymbal swelling
//   part_statues   grand: half-time drums, brass, the theme in long notes; toms into the break
//   part_hairy     light: F major with a borrowed B flat minor, bouncing bass, a bell tune; a
//                  stop of two beats before the cut
//   part_tunnel2   tense: a pedal bass on D under D minor and E flat, stabs, a tremolo line; a
//                  roll and a riser into the cut
//   bg_volsph      calm: pads panning slowly, slow bells, a soft tune; the hats come in late;
//                  the pads swell with a roll and a riser into the cut
//   part_pic       the climax: the theme again, up a tone from the title on
// Inside sections the drums vary bar by bar with fills at the ends of phrases, and a breakdown
// drops the drums for a while; the pads change chords by sliding their voices (no new attack);
// the events the parts' pictures mark (PART_EVENTS) get a stop and a hit.
#include "content_music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "output.h"
#include "showcontent.h"
#include "synth.h"
#include "xmwriter.h"

// The statues' negative switches on and off in the middles of its blurs (7-11 s, 22.5-28 s); the
// second tunnel's flash peaks at 11 s bringing in the torus and its inverted band starts at
// 14 s; the finale's title rises from 22 s.
const PartEvents PART_EVENTS[3] = {
    {showcontent::statues::PART, 2, {9000, 25250, 0}},
    {showcontent::tunnel2::PART, 2, {11000, 14000, 0}},
    {showcontent::pic::PART, 1, {22000, 0, 0}},
};

namespace {

constexpr int SPEED = showcontent::MUSIC_SPEED, BPM = showcontent::MUSIC_BPM;
constexpr double TICK_MS = 1000.0 * 2.5 / BPM;
constexpr double ROW_MS = TICK_MS * SPEED;
constexpr int BAR = showcontent::MUSIC_ROWS_PER_BEAT * showcontent::MUSIC_BEATS_PER_BAR;
constexpr int RISER_ROWS = 2 * BAR - 1;  // ends one row before the cut it leads into
constexpr int REVERSE_ROWS = 8;  // the reverse swell peaks as the break before the cut starts

enum Channel {
    KICK,
    SNARE,
    CLAP,
    HATS,
    CRASH,
    FX,
    BASS,
    PAD0,
    PAD1,
    PAD2,
    PAD3,
    BRASS0,
    BRASS1,
    BRASS2,
    LEAD,
    LEAD_ECHO,
    BELL,
    BELL_ECHO,
    TOMS,
    SWELL,
    CHANNELS  // FT2 wants an even count
};
enum Instrument {
    I_KICK = 1,
    I_SNARE,
    I_CLOSED_HAT,
    I_OPEN_HAT,
    I_CLAP,
    I_CRASH,
    I_TOM,
    I_BASS,
    I_PAD,
    I_BRASS,
    I_LEAD,
    I_BELL,
    I_RISER,
    I_IMPACT,
    I_REVERSE,
    INSTRUMENTS
};

// XM effects as the tracker writes them.
constexpr uint8_t FX_ARPEGGIO = 0x00, FX_PORTA_UP = 0x01, FX_PORTA_DOWN = 0x02,
                  FX_TONE_PORTA = 0x03, FX_VIBRATO = 0x04, FX_TREMOLO = 0x07, FX_OFFSET = 0x09,
                  FX_VOLUME_SLIDE = 0x0a, FX_PAN_SLIDE = 0x19, FX_RETRIGGER = 0x1b;

// The mix: each channel's share of the volumes the sections ask for, and its place in the stereo
// field. Pads, brass, echoes and bells spread wide; kick, bass and the effects stay in the middle.
const double GAIN[CHANNELS] = {0.95, 0.8,  0.6,  0.85, 0.55, 0.8,  1.0, 0.85, 0.85, 0.85,
                               0.85, 0.62, 0.62, 0.62, 0.95, 0.95, 0.7, 0.7,  0.8,  1.0};
constexpr double MIX = 0.96;  // the master: true peaks stay under -1 dBTP
const uint8_t PAN[CHANNELS] = {0x80, 0x70, 0x98, 0xc0, 0x50, 0x80, 0x80, 0x10, 0xf0, 0x48,
                               0xb8, 0x30, 0xd0, 0x80, 0x60, 0xe8, 0xb8, 0x18, 0x58, 0x80};
// Instruments played on one channel only carry that channel's place as their own, so that their
// notes keep it while the effect column does something else.
uint8_t instrument_pan(int ins)
{
    switch (ins) {
    case I_SNARE:
        return PAN[SNARE];
    case I_CLOSED_HAT:
    case I_OPEN_HAT:
        return PAN[HATS];
    case I_CLAP:
        return PAN[CLAP];
    case I_CRASH:
        return PAN[CRASH];
    case I_TOM:
        return PAN[TOMS];
    default:
        return 0x80;
    }
}

// Note name "D-4", "A#3" to XM note number (C-0 is 1).
int nt(const char *s)
{
    static const int SEMI[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = SEMI[s[0] - 'A'] + (s[1] == '#' ? 1 : 0);
    return (s[2] - '0') * 12 + n + 1;
}

// A chord by name: "Dm", "Bb", "Eb/D", "A/C#" (a triad over the bass note the name gives).
struct Chord {
    int root = 0, bass = 0;  // pitch classes, C is 0
    bool minor = false;
    int tone(int k) const { return (root + (k == 0 ? 0 : k == 1 ? (minor ? 3 : 4) : 7)) % 12; }
    bool has(int pc) const { return pc == tone(0) || pc == tone(1) || pc == tone(2); }
};

int pitch_class(const char *&s)
{
    static const int SEMI[7] = {9, 11, 0, 2, 4, 5, 7};
    int pc = SEMI[*s++ - 'A'];
    if (*s == '#')
        ++pc, ++s;
    else if (*s == 'b')
        pc += 11, ++s;
    return pc % 12;
}

Chord chord(const char *name, int shift)
{
    Chord c;
    const char *s = name;
    c.root = (pitch_class(s) + shift) % 12;
    c.minor = *s == 'm';
    if (c.minor)
        ++s;
    c.bass = *s == '/' ? (pitch_class(++s) + shift) % 12 : c.root;
    return c;
}

// The notes of `c` for `voices` voices between lo and hi, each as near its voice in `prev` as
// can be (voice leading); the first voicing sits around the middle of the range. Root position
// costs a little, so that the voicings turn through their inversions; `avoid` (another part's
// lowest pitch class) costs more, so that brass and pads are not one voicing.
std::vector<int> voice(const Chord &c, int voices, int lo, int hi, const std::vector<int> &prev,
                       int avoid)
{
    std::vector<int> cand;
    for (int n = lo; n <= hi; ++n) {
        if (c.has((n - 1) % 12))
            cand.push_back(n);
    }
    std::vector<int> best, pick;
    double best_cost = 1e9;
    std::function<void(size_t)> walk = [&](size_t from) {
        if (int(pick.size()) == voices) {
            bool all = true;
            for (int k = 0; k < 3; ++k) {
                bool found = false;
                for (int n : pick)
                    found = found || (n - 1) % 12 == c.tone(k);
                all = all && found;
            }
            if (!all)
                return;
            double cost = 0;
            for (size_t i = 0; i < pick.size(); ++i) {
                cost += prev.size() == pick.size() ? std::abs(pick[i] - prev[i])
                                                   : std::abs(pick[i] - (lo + hi) / 2) * 0.3;
                if (i && pick[i] - pick[i - 1] > 7)
                    cost += 4;  // no holes in the middle of the chord
            }
            if ((pick[0] - 1) % 12 == c.root)
                cost += 2.5;
            if ((pick[0] - 1) % 12 == avoid)
                cost += 4;
            if (cost < best_cost) {
                best_cost = cost;
                best = pick;
            }
            return;
        }
        for (size_t i = from; i < cand.size(); ++i) {
            pick.push_back(cand[i]);
            walk(i + 1);
            pick.pop_back();
        }
    };
    walk(0);
    return best;
}

// The whole song as one grid of cells; sections write inside a window of rows.
class Score {
public:
    explicit Score(int rows)
        : rows_(rows),
          cells_(static_cast<size_t>(rows) * CHANNELS),
          delay_(static_cast<size_t>(rows))
    {
    }
    int rows() const { return rows_; }
    void window(int from, int to)
    {
        from_ = from;
        to_ = to;
    }
    // A new section: its loudness (a factor on volumes), its voicings start afresh, no key change.
    void section(double level)
    {
        level_ = level;
        pad_.clear();
        brass_.clear();
        shift_row_ = rows_;
        shift_ = 0;
    }
    // From `row` on, pitched notes sound `semis` higher (a key change).
    void shift_from(int row, int semis)
    {
        shift_row_ = row;
        shift_ = semis;
    }
    int shift_at(int row) const { return row >= shift_row_ ? shift_ : 0; }
    // Notes on the row start `ticks` late (EDx): a cut between rows.
    void delay(int row, int ticks)
    {
        delay_[static_cast<size_t>(row)] = static_cast<uint8_t>(ticks);
    }

    void hit(int ch, int row, int note, int ins, double vol, int effect = -1, int param = 0)
    {
        if (row < from_ || row >= to_)
            return;
        XmCell &c = at(ch, row);
        c.note = static_cast<uint8_t>(note);
        c.instrument = static_cast<uint8_t>(ins);
        c.volume = volume_byte(ch, vol);
        bool own_pan = PAN[ch] == instrument_pan(ins);
        c.effect = effect >= 0 ? uint8_t(effect) : own_pan ? 0 : XM_FX_PANNING;
        c.param = effect >= 0 ? uint8_t(param) : own_pan ? 0 : PAN[ch];
        if (int d = delay_[static_cast<size_t>(row)]) {
            c.effect = XM_FX_EXTENDED;
            c.param = static_cast<uint8_t>(0xd0 | d);
        }
    }
    // The sounding note slides to `note` without a new attack (the volume column sets its level).
    void glide(int ch, int row, int note, double vol, int speed = 0x20)
    {
        if (row < from_ || row >= to_)
            return;
        XmCell &c = at(ch, row);
        c = XmCell{};
        c.note = static_cast<uint8_t>(note);
        c.volume = volume_byte(ch, vol);
        c.effect = FX_TONE_PORTA;
        c.param = static_cast<uint8_t>(speed);
    }
    // An effect on a row without a new note of its own (a note's panning is kept).
    void fx(int ch, int row, int effect, int param)
    {
        if (row < from_ || row >= to_)
            return;
        XmCell &c = at(ch, row);
        if (c.instrument && c.effect == XM_FX_PANNING)
            return;
        c.effect = static_cast<uint8_t>(effect);
        c.param = static_cast<uint8_t>(param);
    }
    // A new volume for the note sounding on the channel (the volume column alone).
    void volume(int ch, int row, double vol)
    {
        if (row < from_ || row >= to_)
            return;
        at(ch, row).volume = volume_byte(ch, vol);
    }
    void off(int ch, int row)
    {
        if (row < from_ || row >= to_ || at(ch, row).note)
            return;
        at(ch, row).note = XM_KEY_OFF;
    }
    void hold(int ch, int row, int len, int note, int ins, double vol)
    {
        hit(ch, row, note, ins, vol);
        off(ch, row + len);
    }
    const XmCell &cell(int ch, int row) const
    {
        return cells_[static_cast<size_t>(row) * CHANNELS + ch];
    }
    XmCell &at(int ch, int row) { return cells_[static_cast<size_t>(row) * CHANNELS + ch]; }
    std::vector<int> pad_, brass_;  // the voicings sounding, for the next chord's voice leading

    // A break of one row: bass, brass, lead and bells stop, drums ring on in their room, pads and
    // echoes drop to a murmur. `restore` (an accent inside a section) brings the pads back on the
    // next row to the level they had.
    void rest(int row, bool restore)
    {
        if (row < 0 || row + 1 >= rows_)
            return;
        for (int ch = 0; ch < CHANNELS; ++ch) {
            if (ch == SWELL)
                continue;  // a reverse swell runs up to the cut
            bool drum = ch <= CRASH || ch == TOMS;
            bool soft = (ch >= PAD0 && ch <= PAD3) || ch == LEAD_ECHO || ch == BELL_ECHO;
            if (drum) {
                at(ch, row) = XmCell{};
                at(ch, row).volume = 0x10 + 14;  // the tails, their room, heard low
                continue;
            }
            if (soft) {
                int before = 0;
                for (int r = row; r >= 0 && !before; --r)
                    before = cell(ch, r).volume;
                at(ch, row) = XmCell{};
                at(ch, row).volume = 0x10 + 8;
                if (restore && before && !cell(ch, row + 1).volume)
                    at(ch, row + 1).volume = static_cast<uint8_t>(before);
                if (!restore && (ch == LEAD_ECHO || ch == BELL_ECHO) && !cell(ch, row + 1).note)
                    at(ch, row + 1).note = XM_KEY_OFF;
                continue;
            }
            at(ch, row) = XmCell{};
            at(ch, row).effect = XM_FX_EXTENDED;
            at(ch, row).param = 0xc0;
        }
    }

    // Patterns of at most four bars, starting afresh at every section start.
    XmModule module(const std::vector<int> &section_rows) const
    {
        XmModule m;
        m.name = "brakmoor";
        m.channels = CHANNELS;
        m.speed = SPEED;
        m.bpm = BPM;
        for (size_t s = 0; s + 1 < section_rows.size(); ++s) {
            for (int r = section_rows[s]; r < section_rows[s + 1]; r += 4 * BAR) {
                XmPattern p;
                p.rows = std::min(4 * BAR, section_rows[s + 1] - r);
                p.cells.assign(cells_.begin() + static_cast<long>(r) * CHANNELS,
                               cells_.begin() + static_cast<long>(r + p.rows) * CHANNELS);
                m.orders.push_back(static_cast<uint8_t>(m.patterns.size()));
                m.patterns.push_back(std::move(p));
            }
        }
        return m;
    }

private:
    uint8_t volume_byte(int ch, double vol) const
    {
        return static_cast<uint8_t>(
            0x10 + std::lround(std::fmin(64.0, std::fmax(0.0, vol * MIX * GAIN[ch] * level_))));
    }
    int rows_;
    std::vector<XmCell> cells_;
    std::vector<uint8_t> delay_;  // per row, ticks
    int from_ = 0, to_ = 0;
    double level_ = 1.0;
    int shift_row_ = 0, shift_ = 0;
};

// ---- drums ----

// A groove over rows [from, to): 'X' full, 'x' 70 %, 'o' 45 %, 'O' open hat at full, 'R' a
// 32nd-note roll (retrigger). A drummer's variations bar by bar: the accents move, the second
// bar of each pair pushes or adds ghosts, the fourth ends in a fill; `plain` keeps the pattern.
void rhythm(Score &s, int ch, int ins, int from, int to, const char *pattern, double vol,
            bool plain = false)
{
    int len = static_cast<int>(std::strlen(pattern));
    static const double ACCENT[4] = {1.0, 0.9, 0.96, 0.86};
    for (int r = from; r < to; ++r) {
        int k = (r - from) / BAR, q = (r - from) % BAR;
        char c = pattern[(r - from) % len];
        if (!plain && len == BAR) {
            bool pair = k % 2 == 1, fill = k % 4 == 3;
            if (c == '.' && ch == KICK && pair && q == 14)
                c = 'x';  // a push into the next bar
            if (c == '.' && ch == KICK && fill && q == 11)
                c = 'o';
            if (c == '.' && (ch == SNARE || ch == CLAP) && fill && q >= 13)
                c = q == 15 ? 'X' : 'o';  // the phrase's fill
            if (c == '.' && ch == SNARE && pair && q == 7)
                c = 'o';  // a ghost note
            if (ch == HATS && fill && q == 14)
                c = 'R';
            if (ch == HATS && k % 8 == 5 && q == 6)
                c = 'O';
        }
        double v = vol * (plain || q == 0 ? 1.0 : ACCENT[(k + q) % 4]);
        if (c == 'X')
            s.hit(ch, r, nt("C-4"), ins, v);
        if (c == 'x')
            s.hit(ch, r, nt("C-4"), ins, v * 0.7);
        if (c == 'o')
            s.hit(ch, r, nt("C-4"), ins, v * 0.45);
        if (c == 'O')
            s.hit(ch, r, nt("C-4"), I_OPEN_HAT, v);
        if (c == 'R')
            s.hit(ch, r, nt("C-4"), ins, v * 0.6, FX_RETRIGGER, 0x03);
    }
}

// A roll growing from soft to full: one snare note retriggered every `step` ticks, then faster.
void snare_roll(Score &s, int from, int to, double vol)
{
    for (int r = from; r < to; ++r) {
        double u = double(r - from + 1) / (to - from);
        int step = u < 0.5 ? 3 : u < 0.8 ? 2 : 1;
        s.hit(SNARE, r, nt("C-4"), I_SNARE, vol * (0.3 + 0.7 * u), FX_RETRIGGER, step);
    }
}

// Toms falling in pitch, each one bending down as it rings.
void tom_fill(Score &s, int from, int count, double vol)
{
    static const char *TOMS_DOWN[6] = {"C-5", "A-4", "G-4", "F-4", "D-4", "C-4"};
    for (int k = 0; k < count; ++k) {
        s.hit(TOMS, from + 2 * k, nt(TOMS_DOWN[k % 6]), I_TOM, vol, FX_PORTA_DOWN, 0x08);
        s.hit(TOMS, from + 2 * k + 1, nt(TOMS_DOWN[k % 6]), I_TOM, vol * 0.7, FX_PORTA_DOWN, 0x08);
    }
}

void riser_into(Score &s, int cut, double vol)
{
    s.hit(FX, cut - RISER_ROWS - 1, nt("C-4"), I_RISER, vol);
}
void reverse_into(Score &s, int cut, double vol)
{
    s.hit(SWELL, cut - REVERSE_ROWS, nt("C-4"), I_REVERSE, vol);
}

// ---- harmony and tunes ----

// A tune "D-5:4 F-5:2 -:2 ...": note and length in rows, '-' a rest; a note before a rest or at
// the end is released when its length is over. A note written "~" first ("~F-5:4") slides from
// the one before (portamento), and notes of six rows or more get a vibrato after their onset.
// With an echo channel the tune sounds again three rows later, softer, on the other side.
void melody(Score &s, int ch, int ins, int row, const char *tune, double vol, int echo = -1)
{
    struct Note {
        int note, rows;
        bool slide;
    };
    std::vector<Note> notes;
    for (const char *p = tune; *p;) {
        while (*p == ' ' || *p == '|')
            ++p;
        if (!*p)
            break;
        bool slide = *p == '~';
        if (slide)
            ++p;
        int note = *p == '-' ? 0 : nt(p);
        p = std::strchr(p, ':') + 1;
        notes.push_back({note, std::atoi(p), slide});
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    for (int pass = 0; pass < (echo >= 0 ? 2 : 1); ++pass) {
        int r = row + pass * 3, c = pass ? echo : ch;
        double v = pass ? vol * 0.4 : vol;
        for (size_t i = 0; i < notes.size(); ++i) {
            const Note &n = notes[i];
            if (n.note && n.slide && i > 0 && notes[i - 1].note)
                s.glide(c, r, n.note, v, 0x10);
            else if (n.note)
                s.hit(c, r, n.note, ins, v);
            else
                s.off(c, r);
            if (n.note && n.rows >= 6 && ins == I_LEAD) {
                for (int q = r + 3; q < r + n.rows; ++q)
                    s.fx(c, q, FX_VIBRATO, q < r + 5 ? 0x42 : 0x44);
            }
            r += n.rows;
            if (n.note && i + 1 == notes.size())
                s.off(c, r);
        }
    }
}

using Changes = std::vector<std::pair<const char *, int>>;  // chord names and lengths in rows

// Chords in turn over rows [from, to), the list repeated as needed: f(row, rows, chord, index).
void progression(Score &s, int from, int to, const Changes &chords,
                 const std::function<void(int, int, const Chord &, int)> &f)
{
    for (int r = from, i = 0; r < to; ++i) {
        const auto &c = chords[i % chords.size()];
        int len = std::min(c.second, to - r);
        f(r, len, chord(c.first, 0), i);
        r += len;
    }
}

int bass_note(const Chord &c)
{
    return 20 + (c.bass + 12 - 7) % 12;  // G-1 .. F#2
}

// The pads hold the chord on four channels spread across the field; a chord that follows one
// they are holding slides each voice to its nearest new note, so the sound never starts over.
void pad(Score &s, int row, int len, const Chord &c, double vol, bool legato = false)
{
    std::vector<int> notes = voice(c, 4, nt("F-3"), nt("D-5"), s.pad_, -1);
    for (int v = 0; v < 4; ++v) {
        if (s.pad_.size() == 4 && (legato || s.cell(PAD0 + v, row).note == XM_KEY_OFF))
            s.glide(PAD0 + v, row, notes[size_t(v)], vol);
        else
            s.hit(PAD0 + v, row, notes[size_t(v)], I_PAD, vol);
        s.off(PAD0 + v, row + len);
    }
    s.pad_ = notes;
}
// The brass voices the chord higher and through another inversion than the pads.
void brass(Score &s, int row, int len, const Chord &c, double vol)
{
    int pad_low = s.pad_.empty() ? -1 : (s.pad_[0] - 1) % 12;
    std::vector<int> notes = voice(c, 3, nt("C-4"), nt("G-5"), s.brass_, pad_low);
    for (int v = 0; v < 3; ++v)
        s.hold(BRASS0 + v, row, len, notes[size_t(v)], I_BRASS, vol);
    s.brass_ = notes;
}
// The pads duck on each beat but a chord's first (which carries the change at full level) and
// swell back before the next: they breathe with the kick.
void pump(Score &s, int from, int to, double vol)
{
    static const double SHAPE[4] = {0.45, 0.7, 0.88, 1.0};
    for (int r = from; r < to; ++r) {
        for (int v = 0; v < 4; ++v)
            s.volume(PAD0 + v, r, vol * (r - from < 4 ? 1.0 : SHAPE[(r - from) % 4]));
    }
}
// In a breakdown each chord falls away after its start (and the next starts where this began).
void fall_away(Score &s, int row)
{
    for (int v = 0; v < 4; ++v)
        for (int q = row + 3; q < row + 5; ++q)
            s.fx(PAD0 + v, q, FX_VOLUME_SLIDE, 0x02);
}
// Chord tones an octave up in turn, one every `step` rows (bell, with its echo).
void arpeggio(Score &s, int row, int len, const Chord &c, int step, double vol)
{
    static const int ORDER[8] = {0, 1, 2, 3, 2, 1, 3, 1};  // 3: the root an octave higher
    int root = 58 + (c.root + 12 - 9) % 12;  // A-4 .. G#5
    for (int r = row, k = 0; r < row + len; r += step, ++k) {
        int i = ORDER[k % 8];
        int note = i == 3 ? root + 12 : root + (c.tone(i) - c.root + 12) % 12;
        s.hit(BELL, r, note, I_BELL, vol);
        s.hit(BELL_ECHO, r + 3, note, I_BELL, vol * 0.35);
    }
}

// Drums out and the pads swelling back: a breakdown over rows [from, to) inside a section.
struct Span {
    int from = 0, to = 0;
    bool has(int r) const { return r >= from && r < to; }
};
Span breakdown_of(int a, int b, int bars_in, int bars)
{
    int total = (b - a) / BAR;
    if (total < bars_in + bars + 2)
        return {};
    return {a + bars_in * BAR, a + (bars_in + bars) * BAR};
}
void drums_around(Score &s, const Span &gap, int ch, int ins, int from, int to, const char *pat,
                  double vol)
{
    if (gap.to <= gap.from) {
        rhythm(s, ch, ins, from, to, pat, vol);
        return;
    }
    rhythm(s, ch, ins, from, std::min(to, gap.from), pat, vol);
    rhythm(s, ch, ins, std::max(from, gap.to), to, pat, vol);
}

// ---- the sections: rows [a, b), b the next cut ----

void opening(Score &s, int a, int b)
{
    s.hit(FX, a, nt("C-4"), I_IMPACT, 56);
    int bars = (b - a) / BAR;
    // The theme's head, first heard here over a bass falling D C B flat A.
    static const char *MOTIF[4] = {"A-4:8 D-5:8 F-5:12 E-5:4", "F-5:16 -:8 A-5:4 ~G-5:4",
                                   "F-5:8 D-5:8 A#4:12 A-4:4", "A-4:8 C#5:8 E-5:16"};
    progression(s, a, b, {{"Dm", 32}, {"F/C", 32}, {"Bb", 32}, {"A/C#", 32}},
                [&](int r, int len, const Chord &c, int i) {
                    double grow = static_cast<double>(r - a) / (b - a);  // 0 .. 1
                    pad(s, r, len, c, 28 + 32 * grow);
                    if (r - a >= 2 * BAR)
                        arpeggio(s, r, len, c, 2, 14 + 26 * grow);
                    if (r - a >= 2 * BAR && r + 16 <= b - BAR)
                        melody(s, LEAD, I_LEAD, r, MOTIF[i % 4], 30 + 16 * grow, LEAD_ECHO);
                    if (r - a >= 4 * BAR) {
                        for (int q = r; q < r + len; q += BAR / 2)
                            s.hold(BASS, q, 6, bass_note(c), I_BASS, 40 + 16 * grow);
                    }
                });
    int mid = a + std::max(0, bars / 2 - 1) * BAR, late = a + std::max(0, bars - 4) * BAR;
    rhythm(s, KICK, I_KICK, mid, late, "X.......x.......", 56);
    rhythm(s, KICK, I_KICK, late, b - 8, "X...x...X...x...", 60);
    rhythm(s, HATS, I_CLOSED_HAT, late, b - 8, "..x...x...x...xo", 40);
    snare_roll(s, b - 8, b - 1, 56);
    riser_into(s, b, 50);
}

void ring_tunnel(Score &s, int a, int b)
{
    s.hit(CRASH, a, nt("C-4"), I_CRASH, 60);
    int fill = b - BAR;
    Span gap = breakdown_of(a, b, 4, 2);
    drums_around(s, gap, KICK, I_KICK, a, fill, "X...x...X...x...", 64);
    drums_around(s, gap, CLAP, I_CLAP, a, fill, "....X.......X...", 52);
    drums_around(s, gap, SNARE, I_SNARE, a, fill, "....o.......o...", 40);
    drums_around(s, gap, HATS, I_CLOSED_HAT, a, fill, "xoOoxoOoxoOoxoOo", 40);
    const char *riff[4] = {"D-5:6 F-5:2 A-5:4 G-5:4", "F-5:6 D-5:2 F-5:4 A#5:4",
                           "G-5:6 E-5:2 C-6:4 ~A#5:4", "A-5:8 F-5:4 C-5:4"};
    progression(s, a, b, {{"Dm", 16}, {"Bb/D", 16}, {"C/E", 16}, {"F", 16}},
                [&](int r, int len, const Chord &c, int i) {
                    bool down = gap.has(r);
                    pad(s, r, len, c, down ? 50 : 40);
                    if (!down)
                        pump(s, r, r + len, 50);
                    else
                        fall_away(s, r);
                    int root = bass_note(c);
                    for (int q = r; q < r + len && q < fill + 4 && !down; q += 4) {
                        s.hit(BASS, q, root, I_BASS, 60);
                        s.hit(BASS, q + 1, root, I_BASS, 36, FX_OFFSET, 0x20);  // darker ghost
                        s.hit(BASS, q + 2, root + 12, I_BASS, 52);
                        s.hit(BASS, q + 3, root, I_BASS, 36, FX_OFFSET, 0x20);
                    }
                    if (down)
                        s.hold(BASS, r, len - 2, root, I_BASS, 40);
                    if (fill + 4 >= r && fill + 4 < r + len)  // one note for the tape stop
                        s.hold(BASS, fill + 4, 4, root, I_BASS, 48);
                    arpeggio(s, r, std::min(len, b - 8 - r), c, down ? 2 : 1, down ? 18 : 30);
                    if (r - a >= 2 * BAR && r < fill && !down)
                        melody(s, LEAD, I_LEAD, r, riff[i % 4], 48, LEAD_ECHO);
                });
    if (gap.to > gap.from)
        snare_roll(s, gap.to - 4, gap.to, 44);
    // Into the cut: the drums leave the last bar to the bass, which falls in pitch like a tape
    // stopping; then the pads drop away and swell back with a reverse cymbal up to the break.
    for (int r = fill + 4; r < fill + 8; ++r)
        s.fx(BASS, r, FX_PORTA_DOWN, 0x0c);
    for (int v = 0; v < 4; ++v) {
        for (int r = fill + 9; r < b - 1; ++r)
            s.at(PAD0 + v, r).volume = 0;  // the slide, not the pumping, sets the level
        s.volume(PAD0 + v, fill + 8, 10);
        for (int r = fill + 8; r < b - 1; ++r)
            s.fx(PAD0 + v, r, FX_VOLUME_SLIDE, 0x30);
    }
    reverse_into(s, b, 64);
}

// The theme: two bars to each chord of the statues' progression.
const char *THEME[8] = {"A-4:8 D-5:8 F-5:12 E-5:4", "D-5:16 -:8 F-5:4 ~G-5:4",
                        "A#5:8 A-5:8 G-5:12 F-5:4", "E-5:16 C#5:8 ~E-5:8",
                        "A-5:8 F-5:8 D-6:12 C-6:4", "C-6:8 A-5:8 F-5:8 A-5:8",
                        "G-5:12 E-5:4 C-5:8 E-5:8", "E-5:8 C#5:8 A-4:16"};
const Changes GRAND = {{"Dm", 32},   {"Bb/D", 32}, {"Gm/Bb", 32}, {"A/C#", 32},
                       {"Dm/F", 32}, {"F/A", 32},  {"C/E", 32},   {"A", 32}};

void statues(Score &s, int a, int b)
{
    s.hit(FX, a, nt("C-4"), I_IMPACT, 52);
    for (int r = a; r < b; r += 4 * BAR)
        s.hit(CRASH, r, nt("C-4"), I_CRASH, 60);
    Span gap = breakdown_of(a, b, 6, 2);
    drums_around(s, gap, KICK, I_KICK, a, b - BAR, "X.........X.....", 64);
    drums_around(s, gap, SNARE, I_SNARE, a, b - BAR, "........X.......", 60);
    drums_around(s, gap, CLAP, I_CLAP, a, b - BAR, "........X.......", 40);
    drums_around(s, gap, HATS, I_CLOSED_HAT, a, b - BAR, "x.o.x.o.x.o.x.oo", 36);
    progression(s, a, b, GRAND, [&](int r, int len, const Chord &c, int i) {
        bool down = gap.has(r);
        pad(s, r, len, c, 38);
        if (!down)
            brass(s, r, len, c, 50);
        for (int q = r; q < r + len; q += BAR / 2)
            s.hold(BASS, q, 7, bass_note(c), I_BASS, down ? 40 : 58);
        arpeggio(s, r, len, c, 2, down ? 24 : 18);
        melody(s, LEAD, I_LEAD, r, THEME[i % 8], down ? 40 : 50, LEAD_ECHO);
    });
    if (gap.to > gap.from)
        tom_fill(s, gap.to - 8, 4, 50);
    // toms down into the break before the cut
    int fill = b - BAR;
    rhythm(s, KICK, I_KICK, fill, fill + 6, "X...X.", 60, true);
    tom_fill(s, fill + 6, 4, 58);
}

void greetings(Score &s, int a, int b)
{
    s.hit(CRASH, a, nt("C-4"), I_CRASH, 44);
    Span gap = breakdown_of(a, b, 4, 2);
    int stop = b - 8;
    drums_around(s, gap, KICK, I_KICK, a, stop, "X.......X.......", 60);
    drums_around(s, gap, CLAP, I_CLAP, a, stop, "....X.......X...", 50);
    drums_around(s, gap, HATS, I_CLOSED_HAT, a, stop, "x.X.x.X.x.Xxx.X.", 34);
    const char *tune[4] = {
        "C-6:2 A-5:2 F-5:2 A-5:2 C-6:4 D-6:2 C-6:2", "G-5:2 E-5:2 C-5:2 E-5:2 G-5:4 A-5:2 G-5:2",
        "F-5:2 A-5:2 D-6:2 A-5:2 F-5:4 E-5:2 D-5:2", "C#5:2 F-5:2 A#5:2 C#6:2 C-6:8"};
    progression(s, a, b, {{"F", 16}, {"C/E", 16}, {"Dm", 16}, {"Bbm/Db", 16}},
                [&](int r, int len, const Chord &c, int i) {
                    bool down = gap.has(r);
                    pad(s, r, len, c, 30);
                    static const char BOUNCE[] = "R..R..O.R..R..O.";
                    for (int q = 0; q < len && !down && r + q < stop; ++q) {
                        if (BOUNCE[q % 16] == '.')
                            continue;
                        s.hold(BASS, r + q, 2, bass_note(c) + (BOUNCE[q % 16] == 'O' ? 12 : 0),
                               I_BASS, 52);
                    }
                    melody(s, BELL, I_BELL, r, tune[i % 4], down ? 40 : 50, BELL_ECHO);
                    // the bell's long note trills on the chord (arpeggio)
                    for (int q = r + 12; q < r + 16 && i % 4 == 3; ++q)
                        s.fx(BELL, q, FX_ARPEGGIO, 0x5a);  // C, F, B flat
                });
    // A stop: two beats of nothing but the pads, low, then the hit on the cut.
    for (int ch : {BASS, BELL, BELL_ECHO}) {
        for (int r = stop; r < b - 1; ++r)
            s.at(ch, r) = XmCell{};
        s.fx(ch, stop, XM_FX_EXTENDED, 0xc0);
    }
    for (int v = 0; v < 4; ++v)
        s.volume(PAD0 + v, stop, 12);
}

void second_tunnel(Score &s, int a, int b)
{
    s.hit(FX, a, nt("C-4"), I_IMPACT, 50);
    int bars = (b - a) / BAR, fill = a + bars * BAR;
    int busy = a + std::min(4, bars / 3) * BAR;
    Span gap = breakdown_of(a, b, 8, 2);
    rhythm(s, KICK, I_KICK, a, busy, "X.....X...X.....", 62);
    drums_around(s, gap, KICK, I_KICK, busy, fill, "X...X...X...X...", 64);
    drums_around(s, gap, SNARE, I_SNARE, busy, fill, "........X.......", 56);
    drums_around(s, gap, HATS, I_CLOSED_HAT, a, fill, "xoooxoooxoooxoOo", 30);
    progression(s, a, b,
                {{"Dm", 16},
                 {"Eb/D", 16},
                 {"Dm", 16},
                 {"Eb/D", 16},
                 {"Dm", 16},
                 {"Eb/D", 16},
                 {"Bb/D", 32},
                 {"A/C#", 32}},
                [&](int r, int len, const Chord &c, int) {
                    bool down = gap.has(r);
                    pad(s, r, len, c, down ? 42 : 34);
                    if (!down)
                        pump(s, r, r + len, 42);
                    else
                        fall_away(s, r);
                    int root = bass_note(c);
                    for (int q = 0; q < len; ++q) {
                        if (!gap.has(r + q))
                            s.hit(BASS, r + q, root, I_BASS, q % 4 == 0 ? 60 : (q % 2 ? 30 : 42));
                    }
                    if (down)
                        s.hold(BASS, r, len, root, I_BASS, 44);
                    static const char STABS[] = "X..X..X...X..X..";
                    for (int q = 0; q < len; ++q) {
                        if (STABS[q % 16] == 'X' && !gap.has(r + q))
                            brass(s, r + q, 1, c, 40);
                    }
                    if (r - a >= 4 * BAR && !down) {
                        // the top voice held high, trembling against the pedal
                        s.hold(LEAD, r, len, 70 + (c.tone(2) + 12 - 9) % 12, I_LEAD, 34);
                        for (int q = r + 2; q < r + len; ++q)
                            s.fx(LEAD, q, FX_TREMOLO, 0x64);
                        s.hit(TOMS, r + 14, nt("A-4"), I_TOM, 44);
                        s.hit(TOMS, r + 15, nt("F-4"), I_TOM, 50);
                    }
                });
    if (gap.to > gap.from)
        snare_roll(s, gap.to - 8, gap.to, 48);
    snare_roll(s, fill, b - 1, 60);
    riser_into(s, b, 46);
}

void credits(Score &s, int a, int b)
{
    s.hit(FX, a, nt("C-4"), I_IMPACT, 46);
    s.hit(CRASH, a, nt("C-4"), I_CRASH, 30);
    const char *tune[6] = {"-:32",
                           "-:32",
                           "D-5:8 A#4:8 A-4:16",
                           "F-5:8 E-5:8 D-5:16",
                           "G-5:8 A#5:8 ~G-5:16",
                           "C#5:8 E-5:8 A-4:16"};
    progression(s, a, b, {{"Bb", 32}, {"F/A", 32}, {"Gm", 32}, {"Dm/F", 32}, {"Eb", 32}, {"A", 32}},
                [&](int r, int len, const Chord &c, int i) {
                    pad(s, r, len, c, 36);
                    // the pads drift across the field, one way and then back
                    for (int q = r + 2; q < r + len; q += 4)
                        for (int v = 0; v < 4; ++v)
                            s.fx(PAD0 + v, q, FX_PAN_SLIDE, ((v + i) % 2) ? 0x02 : 0x20);
                    s.hold(BASS, r, len - 2, bass_note(c), I_BASS, 36);
                    arpeggio(s, r, len, c, 4, 26);
                    melody(s, LEAD, I_LEAD, r, tune[i % 6], 30, LEAD_ECHO);
                });
    int bars = (b - a) / BAR;
    rhythm(s, HATS, I_CLOSED_HAT, a + std::min(4, bars / 2) * BAR, b - 8, "..x...x...x...x.", 22);
    // the pads swell through the last bar
    for (int r = b - BAR; r < b - 1; ++r)
        for (int v = 0; v < 4; ++v)
            s.fx(PAD0 + v, r, FX_VOLUME_SLIDE, 0x20);
    snare_roll(s, b - 8, b - 1, 50);
    riser_into(s, b, 44);
}

void finale(Score &s, int a, int b)
{
    s.hit(CRASH, a, nt("C-4"), I_CRASH, 64);
    s.hit(FX, a, nt("C-4"), I_IMPACT, 48);
    for (int r = a + 4 * BAR; r < b - BAR; r += 4 * BAR)
        s.hit(CRASH, r, nt("C-4"), I_CRASH, 42);
    int fill = b - 12;
    Span gap = breakdown_of(a, b, 6, 2);
    drums_around(s, gap, KICK, I_KICK, a, fill, "X...X...X...X...", 64);
    drums_around(s, gap, SNARE, I_SNARE, a, fill, "....X.......X...", 56);
    drums_around(s, gap, CLAP, I_CLAP, a, fill, "....X.......X...", 48);
    drums_around(s, gap, HATS, I_CLOSED_HAT, a, fill, "xoOoxoOoxoOoxoOo", 40);
    progression(s, a, b, GRAND, [&](int r, int len, const Chord &c, int i) {
        bool down = gap.has(r) || gap.has(r + len - 1);
        pad(s, r, len, c, down ? 44 : 34);
        if (!down)
            pump(s, r, r + len, 44);
        else
            fall_away(s, r);
        brass(s, r, len, c, down ? 34 : 46);
        int root = bass_note(c);
        for (int q = r; q < r + len; q += 2) {
            bool up = (q - r) % 4 != 0;  // root on the beat, its octave between
            if (!gap.has(q))
                s.hit(BASS, q, root + (up ? 12 : 0), I_BASS, up ? 42 : 54);
        }
        arpeggio(s, r, len, c, down ? 2 : 1, down ? 18 : 24);
        if (len >= 16)
            melody(s, LEAD, I_LEAD, r, THEME[i % 8], down ? 38 : 52, LEAD_ECHO);
    });
    if (gap.to > gap.from)
        snare_roll(s, gap.to - 8, gap.to, 50);
    tom_fill(s, fill, 6, 50);
    snare_roll(s, fill, b - 1, 56);
}

// The last chord of the last section: it rings out by the end (the pad's 1.25 s release is
// over 1.5 s before it).
void coda(Score &s, int last, int b)
{
    Chord d = chord("Dm", s.shift_at(last));
    int ring = std::max(4, (b - last) / 2), root = bass_note(d);
    s.hit(KICK, last, nt("C-4"), I_KICK, 54);
    s.hit(CRASH, last, nt("C-4"), I_CRASH, 56);
    s.hit(FX, last, nt("C-4"), I_IMPACT, 46);
    s.brass_.clear();
    pad(s, last, b - last - 12, d, 46, true);
    brass(s, last, ring, d, 50);
    s.hold(BASS, last, ring, root, I_BASS, 60);
    s.hold(LEAD, last, ring, nt("D-5") + s.shift_at(last), I_LEAD, 48);
    for (int q = last + 4; q < last + ring; ++q)
        s.fx(LEAD, q, FX_VOLUME_SLIDE, 0x01);
    s.hold(BELL, last, 1, nt("D-6") + s.shift_at(last), I_BELL, 44);
}

// A stop and a hit on a moment the pictures mark; `lift` also turns the key up a tone there.
void accent(Score &s, int row, int b, bool lift)
{
    if (row <= 0 || row + 1 >= b)
        return;
    if (lift) {
        // Everything pitched after the title sounds a tone higher: rewrite what follows.
        for (int r = row; r < b; ++r) {
            for (int ch = BASS; ch <= BELL_ECHO; ++ch) {
                XmCell &c = s.at(ch, r);
                if (c.note && c.note < XM_KEY_OFF)
                    c.note = static_cast<uint8_t>(c.note + 2);
            }
        }
        s.shift_from(row, 2);
        for (int ch : {LEAD, LEAD_ECHO})  // the lead climbs into the new key
            s.fx(ch, row - 2, FX_PORTA_UP, 0x08);
    }
    s.rest(row - 1, true);
    s.hit(KICK, row, nt("C-4"), I_KICK, 60);
    s.hit(CRASH, row, nt("C-4"), I_CRASH, 56);
    s.hit(FX, row, nt("C-4"), I_IMPACT, 52);
    s.hit(SNARE, row, nt("C-4"), I_SNARE, 48);
}

struct Cue {
    int ms;
    std::string part;
};
struct Cues {
    std::vector<Cue> cuts;
    int end_ms = 0;
};

// The script's cuts (each time it starts a part, with the first part started then) and its end;
// renamed parts go by their own names.
Cues read_cues(const std::string &script)
{
    Cues cues;
    std::map<std::string, std::string> own;  // new name -> the part's own
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        long ms = 0;
        std::string command, name, renamed;
        if (!(words >> ms >> command))
            continue;
        words >> name >> renamed;
        if (command == "rename_part" && !renamed.empty())
            own[renamed] = own.count(name) ? own[name] : name;
        if (command == "start_part" && (cues.cuts.empty() || cues.cuts.back().ms != ms))
            cues.cuts.push_back({int(ms), own.count(name) ? own[name] : name});
        if (command == "end.")
            cues.end_ms = int(ms);
    }
    return cues;
}

struct Mood {
    const char *part;
    void (*write)(Score &, int, int);
    double level;
};
const Mood MOODS[] = {
    {showcontent::start::PART, opening, 1.06},
    {showcontent::tunnel::PART, ring_tunnel, 1.06},
    {showcontent::statues::PART, statues, 1.0},
    {showcontent::hairy::PART, greetings, 1.06},
    {showcontent::tunnel2::PART, second_tunnel, 1.16},
    {showcontent::volsph::PART, credits, 0.85},
    {showcontent::pic::PART, finale, 1.06},
};

const Mood &mood_of(const std::string &part)
{
    for (const Mood &m : MOODS) {
        if (part == m.part)
            return m;
    }
    return MOODS[1];
}

}  // namespace

std::vector<uint8_t> compose_music(const std::string &demoscript)
{
    Cues cues = read_cues(demoscript);
    // Each section starts on the row at or before its cut, its first notes delayed by the ticks
    // the cut lies past that row (none when the cut is on the grid): within half a tick, 10 ms.
    std::vector<int> rows, ticks;  // section starts in rows and their delays, then the end
    std::vector<std::string> parts;
    for (const Cue &c : cues.cuts) {
        int r = static_cast<int>(std::floor(c.ms / ROW_MS + 1e-9));
        int t = static_cast<int>(std::lround((c.ms - r * ROW_MS) / TICK_MS));
        if (t == SPEED)
            r += 1, t = 0;
        if (rows.empty() || r > rows.back())
            rows.push_back(r), ticks.push_back(t), parts.push_back(c.part);
    }
    // A script without an end still gets a piece of a few bars.
    int end = std::max(4 * BAR, static_cast<int>(std::lround(cues.end_ms / ROW_MS)));
    while (!rows.empty() && rows.back() >= end)
        rows.pop_back(), ticks.pop_back(), parts.pop_back();
    if (rows.empty() || rows.front() != 0) {
        rows.insert(rows.begin(), 0), ticks.insert(ticks.begin(), 0);
        parts.insert(parts.begin(), showcontent::start::PART);
    }
    rows.push_back(end);

    Score s(end);
    for (size_t i = 0; i < ticks.size(); ++i)
        s.delay(rows[i], ticks[i]);
    size_t n = rows.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const Mood &mood = mood_of(parts[i]);
        int a = rows[i], b = rows[i + 1];
        bool final = i + 1 == n;
        int last = final ? std::max(a + BAR, b - 2 * BAR) : b;  // the coda's chord
        s.window(a, last - 1);
        s.section(mood.level);
        mood.write(s, a, last);
        for (const PartEvents &e : PART_EVENTS) {
            for (int k = 0; k < e.count && parts[i] == e.part; ++k) {
                int row = a + static_cast<int>(std::lround(e.ms[k] / ROW_MS));
                s.window(a, last - 1);
                if (row < last - 2)
                    accent(s, row, last - 1, std::strcmp(e.part, showcontent::pic::PART) == 0);
            }
        }
        s.window(a, b);
        if (final) {
            s.rest(last - 1, false);
            s.window(last, b);
            coda(s, last, b);
        } else {
            s.rest(b - 1, false);
        }
    }

    XmModule m = s.module(rows);
    m.instruments = {synth_kick(),
                     synth_snare(),
                     synth_closed_hat(),
                     synth_open_hat(),
                     synth_clap(),
                     synth_crash(),
                     synth_tom(),
                     synth_bass(),
                     synth_pad(),
                     synth_brass(),
                     synth_lead(),
                     synth_bell(),
                     synth_riser(RISER_ROWS * ROW_MS / 1000.0),
                     synth_impact(),
                     synth_reverse((REVERSE_ROWS - 1) * ROW_MS / 1000.0)};
    for (int i = 1; i < INSTRUMENTS; ++i)
        m.instruments[size_t(i - 1)].panning = instrument_pan(i);
    return write_xm(m);
}

void make_music(Output &out)
{
    std::string script = demoscript_source();
    if (script.find("end.") == std::string::npos) {
        // No script to read the parts from: the cuts alone, each section the default mood.
        std::fprintf(stderr, "mkcontent: music: the script could not be read; moods by default\n");
        ScriptCuts cuts = script_cuts();
        script.clear();
        for (int ms : cuts.starts_ms)
            script += std::to_string(ms) + " start_part ?\n";
        script += std::to_string(cuts.end_ms) + " end.\n";
    }
    out.bytes(showcontent::MUSIC.path(), compose_music(script));
}
