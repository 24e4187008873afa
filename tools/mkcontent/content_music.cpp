// The show's music (data/brakmoor.xm): a piece in D minor whose sections change at the script's
// cuts, written as an XM module with the instruments synthesised in synth.cpp.
//
// Tempo: speed 6 at 120 BPM makes a row 125 ms, four rows a beat, sixteen a bar. Today every cut
// of the script lies on the 500 ms grid, so each falls on a beat; sections keep whole bars from their
// start and end in a shorter fill bar where their length is not a whole number of bars. A cut off
// the grid starts its section's notes a few ticks into the row.
//
// Sections, one per cut, in order (the first is always the opening and the last the finale; a
// script with more cuts repeats the middle moods):
//   opening        builds: a boom, a pad fading in, bells, then kick, bass and hats; a riser and
//                  a snare roll into the cut
//   ring tunnel    drives: four to the floor, sixteenth-note octave bass, arpeggios, a riff
//   statues        grand: half-time drums, brass chords, the theme in long notes, crashes
//   greetings      light: F major, bouncing bass, claps, a bell tune
//   second tunnel  tense: a pedal bass on D against D minor and E flat, stabs, a high held line
//   credits        calm: pads, slow bells, a soft tune, no drums
//   finale         the climax: everything, the theme again; a last chord that decays by the end
// Each cut has a one-row break before it and a hit on it, so the change is heard at once.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "output.h"
#include "showcontent.h"
#include "synth.h"
#include "xmwriter.h"

namespace {

constexpr int SPEED = 6, BPM = 120;
constexpr double TICK_MS = 1000.0 * 2.5 / BPM;
constexpr double ROW_MS = TICK_MS * SPEED;
constexpr int BAR = 16;
constexpr int RISER_ROWS = 2 * BAR - 1;  // ends one row before the cut it leads into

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
    SPARE,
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
    I_IMPACT
};

// The mix: each channel's share of the volumes the sections ask for, and its place in the stereo
// field (0: the sample's own, else 8xx).
const double GAIN[CHANNELS] = {0.92, 0.8,  0.6,  0.9,  0.55, 0.8,  1.0, 0.85, 0.85, 0.85,
                               0.85, 0.65, 0.65, 0.65, 0.95, 0.95, 0.7, 0.7,  0.8,  0};
const uint8_t PAN[CHANNELS] = {0,    0x78, 0x88, 0xa8, 0x70, 0,    0,    0x50, 0xb0, 0x68,
                               0x98, 0x60, 0xa0, 0x80, 0x70, 0xc0, 0x98, 0x48, 0x60, 0};

// Note name "D-4", "A#3" to XM note number (C-0 is 1).
int nt(const char *s)
{
    static const int SEMI[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = SEMI[s[0] - 'A'] + (s[1] == '#' ? 1 : 0);
    return (s[2] - '0') * 12 + n + 1;
}

struct Chord {
    const char *name;
    int bass;
    int voices[4];  // the pad's voicing, low to high; the brass takes the upper three
};

Chord chord(const char *name)
{
    static const struct {
        const char *name, *bass, *v[4];
    } TABLE[] = {
        {"Dm", "D-2", {"A-3", "D-4", "F-4", "A-4"}}, {"Bb", "A#1", {"A#3", "D-4", "F-4", "A#4"}},
        {"F", "F-2", {"A-3", "C-4", "F-4", "A-4"}},  {"C", "C-2", {"G-3", "C-4", "E-4", "G-4"}},
        {"Gm", "G-1", {"G-3", "A#3", "D-4", "G-4"}}, {"A", "A-1", {"A-3", "C#4", "E-4", "A-4"}},
        {"Eb", "D#2", {"G-3", "A#3", "D#4", "G-4"}},
    };
    for (const auto &c : TABLE) {
        if (std::strcmp(c.name, name) == 0)
            return {c.name, nt(c.bass), {nt(c.v[0]), nt(c.v[1]), nt(c.v[2]), nt(c.v[3])}};
    }
    std::abort();  // a chord missing from the table is a mistake in this file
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
    void window(int from, int to)
    {
        from_ = from;
        to_ = to;
    }
    void level(double scale) { level_ = scale; }  // the section's loudness, a factor on volumes
    // Notes on the row start `ticks` late (EDx, in place of their panning): a cut between rows.
    void delay(int row, int ticks)
    {
        delay_[static_cast<size_t>(row)] = static_cast<uint8_t>(ticks);
    }

    void hit(int ch, int row, int note, int ins, double vol)
    {
        if (row < from_ || row >= to_)
            return;
        XmCell &c = at(ch, row);
        c.note = static_cast<uint8_t>(note);
        c.instrument = static_cast<uint8_t>(ins);
        c.volume = volume_byte(ch, vol);
        c.effect = PAN[ch] ? XM_FX_PANNING : 0;
        c.param = PAN[ch];
        if (int d = delay_[static_cast<size_t>(row)]) {
            c.effect = XM_FX_EXTENDED;
            c.param = static_cast<uint8_t>(0xd0 | d);
        }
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
    // The break before a cut: every channel falls silent for the row but the pads and the
    // echoes, which drop to a murmur, so the hit on the cut stands out and the sound goes on.
    // The echoes are released on the cut unless the new section plays them at once: a tune's
    // last echo may end past its section.
    void rest(int row)
    {
        if (row < 0 || row >= rows_)
            return;
        for (int ch = 0; ch < CHANNELS; ++ch) {
            at(ch, row) = XmCell{};
            if ((ch >= PAD0 && ch <= PAD3) || ch == LEAD_ECHO || ch == BELL_ECHO) {
                at(ch, row).volume = 0x10 + 8;
                if ((ch == LEAD_ECHO || ch == BELL_ECHO) && row + 1 < rows_ &&
                    !at(ch, row + 1).note)
                    at(ch, row + 1).note = XM_KEY_OFF;
                continue;
            }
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
    XmCell &at(int ch, int row) { return cells_[static_cast<size_t>(row) * CHANNELS + ch]; }
    uint8_t volume_byte(int ch, double vol) const
    {
        return static_cast<uint8_t>(
            0x10 + std::lround(std::fmin(64.0, std::fmax(0.0, vol * GAIN[ch] * level_))));
    }
    int rows_;
    std::vector<XmCell> cells_;
    std::vector<uint8_t> delay_;  // per row, ticks
    int from_ = 0, to_ = 0;
    double level_ = 1.0;
};

// A rhythm over rows [from, to), repeated: 'X' full, 'x' 70 %, 'o' 45 %, 'O' open hat at full.
void rhythm(Score &s, int ch, int ins, int from, int to, const char *pattern, double vol)
{
    int len = static_cast<int>(std::strlen(pattern));
    for (int r = from; r < to; ++r) {
        char c = pattern[(r - from) % len];
        if (c == 'X')
            s.hit(ch, r, nt("C-4"), ins, vol);
        if (c == 'x')
            s.hit(ch, r, nt("C-4"), ins, vol * 0.7);
        if (c == 'o')
            s.hit(ch, r, nt("C-4"), ins, vol * 0.45);
        if (c == 'O')
            s.hit(ch, r, nt("C-4"), I_OPEN_HAT, vol);
    }
}

// A tune "D-5:4 F-5:2 -:2 ...": note and length in rows, '-' a rest; a note before a rest or at
// the end is released when its length is over. With an echo channel the tune sounds again three
// rows later, softer, on the other side.
void melody(Score &s, int ch, int ins, int row, const char *tune, double vol, int echo = -1)
{
    std::vector<std::pair<int, int>> notes;  // note (0: rest), rows
    for (const char *p = tune; *p;) {
        while (*p == ' ' || *p == '|')
            ++p;
        if (!*p)
            break;
        int note = *p == '-' ? 0 : nt(p);
        p = std::strchr(p, ':') + 1;
        notes.push_back({note, std::atoi(p)});
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    for (int pass = 0; pass < (echo >= 0 ? 2 : 1); ++pass) {
        int r = row + pass * 3, c = pass ? echo : ch;
        double v = pass ? vol * 0.4 : vol;
        for (size_t i = 0; i < notes.size(); ++i) {
            if (notes[i].first)
                s.hit(c, r, notes[i].first, ins, v);
            else
                s.off(c, r);
            r += notes[i].second;
            if (notes[i].first && i + 1 == notes.size())
                s.off(c, r);
        }
    }
}

// Chords in turn over rows [from, to), the list repeated as needed: f(row, rows, chord, index).
void progression(int from, int to, const std::vector<std::pair<const char *, int>> &chords,
                 const std::function<void(int, int, const Chord &, int)> &f)
{
    for (int r = from, i = 0; r < to; ++i) {
        const auto &c = chords[i % chords.size()];
        int len = std::min(c.second, to - r);
        f(r, len, chord(c.first), i);
        r += len;
    }
}

void pad(Score &s, int row, int len, const Chord &c, double vol)
{
    for (int v = 0; v < 4; ++v)
        s.hold(PAD0 + v, row, len, c.voices[v], I_PAD, vol);
}
void brass(Score &s, int row, int len, const Chord &c, double vol)
{
    for (int v = 0; v < 3; ++v)
        s.hold(BRASS0 + v, row, len, c.voices[v + 1], I_BRASS, vol);
}
// The pads duck on every beat and swell back before the next, breathing with the kick.
void pump(Score &s, int from, int to, double vol)
{
    static const double SHAPE[4] = {0.45, 0.7, 0.88, 1.0};
    for (int r = from; r < to; ++r) {
        for (int v = 0; v < 4; ++v)
            s.volume(PAD0 + v, r, vol * SHAPE[(r - from) % 4]);
    }
}
// Chord tones an octave up in turn, one every `step` rows (bell, with its echo).
void arpeggio(Score &s, int row, int len, const Chord &c, int step, double vol)
{
    static const int ORDER[8] = {1, 2, 3, 4, 3, 2, 4, 2};  // 4: the second voice an octave higher
    for (int r = row, k = 0; r < row + len; r += step, ++k) {
        int i = ORDER[k % 8];
        int note = (i == 4 ? c.voices[1] + 12 : c.voices[i]) + 12;
        s.hit(BELL, r, note, I_BELL, vol);
        s.hit(BELL_ECHO, r + 3, note, I_BELL, vol * 0.35);
    }
}
// A roll of snare hits on every row, growing from soft to full.
void snare_roll(Score &s, int from, int to, double vol)
{
    for (int r = from; r < to; ++r) {
        s.hit(SNARE, r, nt("C-4"), I_SNARE, vol * (0.3 + 0.7 * (r - from + 1) / (to - from)));
    }
}
void riser_into(Score &s, int cut, double vol)
{
    s.hit(FX, cut - RISER_ROWS - 1, nt("C-4"), I_RISER, vol);
}

// ---- the sections: rows [a, b), b the next cut ----

void opening(Score &s, int a, int b)
{
    s.hit(FX, a, nt("C-4"), I_IMPACT, 56);
    int bars = (b - a) / BAR;
    progression(a, b, {{"Dm", 32}, {"Bb", 32}, {"Gm", 32}, {"A", 32}},
                [&](int r, int len, const Chord &c, int) {
                    double grow =
                        static_cast<double>(r - a) / (b - a);  // 0 .. 1 through the section
                    pad(s, r, len, c, 28 + 32 * grow);
                    if (r - a >= 2 * BAR)
                        arpeggio(s, r, len, c, 2, 14 + 26 * grow);
                    if (r - a >= 4 * BAR) {
                        for (int q = r; q < r + len; q += BAR / 2)
                            s.hold(BASS, q, 6, c.bass, I_BASS, 40 + 16 * grow);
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
    rhythm(s, KICK, I_KICK, a, b, "X...x...X...x...", 64);
    rhythm(s, CLAP, I_CLAP, a, fill, "....X.......X...", 52);
    rhythm(s, SNARE, I_SNARE, a, fill, "....o.......o...", 40);
    rhythm(s, HATS, I_CLOSED_HAT, a, b, "xoOoxoOoxoOoxoOo", 40);
    const char *riff[4] = {"D-5:6 F-5:2 A-5:4 G-5:4", "F-5:6 D-5:2 F-5:4 A#5:4",
                           "A-5:6 F-5:2 C-6:4 A-5:4", "G-5:8 E-5:4 C-5:4"};
    progression(a, b, {{"Dm", 16}, {"Bb", 16}, {"F", 16}, {"C", 16}},
                [&](int r, int len, const Chord &c, int i) {
                    pad(s, r, len, c, 40);
                    pump(s, r, r + len, 50);
                    for (int q = r; q < r + len; q += 4) {
                        s.hit(BASS, q, c.bass, I_BASS, 60);
                        s.hit(BASS, q + 1, c.bass, I_BASS, 36);
                        s.hit(BASS, q + 2, c.bass + 12, I_BASS, 52);
                        s.hit(BASS, q + 3, c.bass, I_BASS, 36);
                    }
                    arpeggio(s, r, len, c, 1, 30);
                    if (r - a >= 4 * BAR && r < fill)
                        melody(s, LEAD, I_LEAD, r, riff[i % 4], 48, LEAD_ECHO);
                });
    snare_roll(s, fill + 8, b - 1, 60);
    riser_into(s, b, 48);
}

// The theme: two bars to each chord of the statues' progression.
const char *THEME[8] = {"A-4:8 D-5:8 F-5:12 E-5:4", "D-5:16 -:8 F-5:4 G-5:4",
                        "A#5:8 A-5:8 G-5:12 F-5:4", "E-5:16 C#5:8 E-5:8",
                        "A-5:8 F-5:8 D-6:12 C-6:4", "C-6:8 A-5:8 F-5:8 A-5:8",
                        "G-5:12 E-5:4 C-5:8 E-5:8", "E-5:8 C#5:8 A-4:16"};
const std::vector<std::pair<const char *, int>> GRAND = {
    {"Dm", 32}, {"Bb", 32}, {"Gm", 32}, {"A", 32}, {"Dm", 32}, {"F", 32}, {"C", 32}, {"A", 32}};

void statues(Score &s, int a, int b)
{
    s.hit(FX, a, nt("C-4"), I_IMPACT, 52);
    for (int r = a; r < b; r += 4 * BAR)
        s.hit(CRASH, r, nt("C-4"), I_CRASH, 60);
    rhythm(s, KICK, I_KICK, a, b - BAR, "X.........X.....", 64);
    rhythm(s, SNARE, I_SNARE, a, b - BAR, "........X.......", 60);
    rhythm(s, CLAP, I_CLAP, a, b - BAR, "........X.......", 40);
    rhythm(s, HATS, I_CLOSED_HAT, a, b - BAR, "x.o.x.o.x.o.x.oo", 36);
    progression(a, b, GRAND, [&](int r, int len, const Chord &c, int i) {
        pad(s, r, len, c, 38);
        brass(s, r, len, c, 50);
        for (int q = r; q < r + len; q += BAR / 2)
            s.hold(BASS, q, 7, c.bass, I_BASS, 58);
        arpeggio(s, r, len, c, 2, 18);
        melody(s, LEAD, I_LEAD, r, THEME[i % 8], 50, LEAD_ECHO);
    });
    // toms down into the break
    int fill = b - BAR;
    rhythm(s, KICK, I_KICK, fill, fill + 8, "X...X...", 60);
    const char *toms[4] = {"C-5", "A-4", "F-4", "D-4"};
    for (int k = 0; k < 4; ++k) {
        s.hit(TOMS, fill + 8 + 2 * k, nt(toms[k]), I_TOM, 58);
        s.hit(TOMS, fill + 9 + 2 * k, nt(toms[k]), I_TOM, 40);
    }
}

void greetings(Score &s, int a, int b)
{
    s.hit(CRASH, a, nt("C-4"), I_CRASH, 44);
    rhythm(s, KICK, I_KICK, a, b, "X.......X.......", 60);
    rhythm(s, CLAP, I_CLAP, a, b, "....X.......X...", 50);
    rhythm(s, HATS, I_CLOSED_HAT, a, b, "x.X.x.X.x.Xxx.X.", 34);
    const char *tune[4] = {
        "C-6:2 A-5:2 F-5:2 A-5:2 C-6:4 D-6:2 C-6:2", "G-5:2 E-5:2 C-5:2 E-5:2 G-5:4 A-5:2 G-5:2",
        "F-5:2 A-5:2 D-6:2 A-5:2 F-5:4 E-5:2 D-5:2", "D-5:2 F-5:2 A#5:2 D-6:2 C-6:8"};
    progression(a, b, {{"F", 16}, {"C", 16}, {"Dm", 16}, {"Bb", 16}},
                [&](int r, int len, const Chord &c, int i) {
                    pad(s, r, len, c, 30);
                    static const char BOUNCE[] = "R..R..O.R..R..O.";
                    for (int q = 0; q < len; ++q) {
                        if (BOUNCE[q % 16] == '.')
                            continue;
                        s.hold(BASS, r + q, 2, c.bass + (BOUNCE[q % 16] == 'O' ? 12 : 0), I_BASS,
                               52);
                    }
                    melody(s, BELL, I_BELL, r, tune[i % 4], 50, BELL_ECHO);
                });
}

void second_tunnel(Score &s, int a, int b)
{
    s.hit(FX, a, nt("C-4"), I_IMPACT, 50);
    int bars = (b - a) / BAR, fill = a + bars * BAR;
    int busy = a + std::min(4, bars / 3) * BAR;
    rhythm(s, KICK, I_KICK, a, busy, "X.....X...X.....", 62);
    rhythm(s, KICK, I_KICK, busy, fill, "X...X...X...X...", 64);
    rhythm(s, SNARE, I_SNARE, busy, fill, "........X.......", 56);
    rhythm(s, HATS, I_CLOSED_HAT, a, fill, "xoooxoooxoooxoOo", 30);
    progression(a, b,
                {{"Dm", 16},
                 {"Eb", 16},
                 {"Dm", 16},
                 {"Eb", 16},
                 {"Dm", 16},
                 {"Eb", 16},
                 {"Bb", 32},
                 {"A", 32}},
                [&](int r, int len, const Chord &c, int) {
                    pad(s, r, len, c, 34);
                    pump(s, r, r + len, 42);
                    for (int q = 0; q < len; ++q)
                        s.hit(BASS, r + q, c.bass, I_BASS, q % 4 == 0 ? 60 : (q % 2 ? 30 : 42));
                    static const char STABS[] = "X..X..X...X..X..";
                    for (int q = 0; q < len; ++q) {
                        if (STABS[q % 16] == 'X')
                            brass(s, r + q, 1, c, 40);
                    }
                    if (r - a >= 4 * BAR) {
                        int high =
                            c.voices[3] + 12;  // the top voice held high, rubbing against the pedal
                        s.hold(LEAD, r, len, high, I_LEAD, 34);
                        s.hit(TOMS, r + 14, nt("A-4"), I_TOM, 44);
                        s.hit(TOMS, r + 15, nt("F-4"), I_TOM, 50);
                    }
                });
    for (int r = fill; r < b - 1; ++r)
        s.hit(SNARE, r, nt("C-4"), I_SNARE, 60);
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
                           "F-5:8 A#5:8 A-5:16",
                           "C#5:8 E-5:8 A-4:16"};
    progression(a, b, {{"Bb", 32}, {"F", 32}, {"Gm", 32}, {"Dm", 32}, {"Bb", 32}, {"A", 32}},
                [&](int r, int len, const Chord &c, int i) {
                    pad(s, r, len, c, 36);
                    s.hold(BASS, r, len - 2, c.bass, I_BASS, 36);
                    arpeggio(s, r, len, c, 4, 26);
                    melody(s, LEAD, I_LEAD, r, tune[i % 6], 30, LEAD_ECHO);
                });
    int bars = (b - a) / BAR;
    rhythm(s, HATS, I_CLOSED_HAT, a + std::min(4, bars / 2) * BAR, b - 8, "..x...x...x...x.", 22);
    snare_roll(s, b - 8, b - 1, 50);
    riser_into(s, b, 44);
}

void finale(Score &s, int a, int b)
{
    int last = std::max(a + BAR, b - 2 * BAR);  // the last chord: it rings out by the end
    s.hit(CRASH, a, nt("C-4"), I_CRASH, 64);
    s.hit(FX, a, nt("C-4"), I_IMPACT, 48);
    for (int r = a + 4 * BAR; r < last - BAR; r += 4 * BAR)
        s.hit(CRASH, r, nt("C-4"), I_CRASH, 56);
    int fill = last - 12;
    rhythm(s, KICK, I_KICK, a, fill, "X...X...X...X...", 64);
    rhythm(s, SNARE, I_SNARE, a, fill, "....X.......X...", 56);
    rhythm(s, CLAP, I_CLAP, a, fill, "....X.......X...", 48);
    rhythm(s, HATS, I_CLOSED_HAT, a, fill, "xoOoxoOoxoOoxoOo", 40);
    s.window(a, last - 1);
    progression(a, last,
                {{"Dm", 32},
                 {"Bb", 32},
                 {"Gm", 32},
                 {"A", 32},
                 {"Dm", 32},
                 {"F", 32},
                 {"C", 16},
                 {"A", 32}},
                [&](int r, int len, const Chord &c, int i) {
                    pad(s, r, len, c, 34);
                    pump(s, r, r + len, 44);
                    brass(s, r, len, c, 46);
                    for (int q = r; q < r + len; q += 2) {
                        bool up = (q - r) % 4 != 0;  // root on the beat, its octave between
                        s.hit(BASS, q, c.bass + (up ? 12 : 0), I_BASS, up ? 42 : 54);
                    }
                    arpeggio(s, r, len, c, 1, 24);
                    if (len >= 16)
                        melody(s, LEAD, I_LEAD, r, THEME[i % 8], 52, LEAD_ECHO);
                });
    for (int k = 0; k < 6; ++k)
        s.hit(TOMS, fill + 2 * k, nt(k < 3 ? "C-5" : "F-4") - k, I_TOM, 50 + 2 * k);
    snare_roll(s, fill, last - 1, 56);
    s.window(last - 1, b);
    s.rest(last - 1);
    s.window(last, b);
    Chord d = chord("Dm");
    int ring = std::max(4, (b - last) / 2);
    s.hit(KICK, last, nt("C-4"), I_KICK, 64);
    s.hit(CRASH, last, nt("C-4"), I_CRASH, 64);
    s.hit(FX, last, nt("C-4"), I_IMPACT, 56);
    pad(s, last, b - last - 12, d,
        46);  // released 1.5 s before the end: its 1.25 s release is over
    brass(s, last, ring, d, 50);
    s.hold(BASS, last, ring, d.bass, I_BASS, 60);
    s.hold(LEAD, last, ring, nt("D-5"), I_LEAD, 48);
    s.hold(BELL, last, 1, nt("D-6"), I_BELL, 44);
}

}  // namespace

void make_music(Output &out)
{
    ScriptCuts cuts = script_cuts();
    // Each section starts on the row at or before its cut, its first notes delayed by the ticks
    // the cut lies past that row (none when the cut is on the grid): within half a tick, 10 ms.
    std::vector<int> rows, ticks;  // section starts in rows and their delays, then the end
    for (int ms : cuts.starts_ms) {
        int r = static_cast<int>(std::floor(ms / ROW_MS + 1e-9));
        int t = static_cast<int>(std::lround((ms - r * ROW_MS) / TICK_MS));
        if (t == SPEED)
            r += 1, t = 0;
        if (rows.empty() || r > rows.back())
            rows.push_back(r), ticks.push_back(t);
    }
    int end = static_cast<int>(std::lround(cuts.end_ms / ROW_MS));
    while (!rows.empty() && rows.back() >= end)
        rows.pop_back(), ticks.pop_back();
    if (rows.empty() || rows.front() != 0)
        rows.insert(rows.begin(), 0), ticks.insert(ticks.begin(), 0);
    rows.push_back(end);

    Score s(end);
    for (size_t i = 0; i < ticks.size(); ++i)
        s.delay(rows[i], ticks[i]);
    struct Mood {
        void (*write)(Score &, int, int);
        double level;
    };
    const Mood first = {opening, 1.06}, last = {finale, 1.1};
    const Mood middle[5] = {{ring_tunnel, 1.06},
                            {statues, 1.0},
                            {greetings, 1.06},
                            {second_tunnel, 1.16},
                            {credits, 0.85}};
    size_t n = rows.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const Mood &mood = i == 0 ? first : i + 1 == n ? last : middle[(i - 1) % 5];
        s.window(rows[i], rows[i + 1] - 1);
        s.level(mood.level);
        mood.write(s, rows[i], rows[i + 1]);
        if (i + 1 < n)
            s.rest(rows[i + 1] - 1);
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
                     synth_impact()};
    out.bytes(showcontent::MUSIC.path(), write_xm(m));
}
