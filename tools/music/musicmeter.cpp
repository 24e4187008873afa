// The measurements of musicmeter.h: the XM's patterns read from the file itself (so that the
// effect bytes are the tracker's own), the render and the row times from libopenmpt.
#include "musicmeter.h"

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace musicmeter {

namespace {

// Notes from 1 up to just below this value are pitches, which is how the tests below tell a played
// note from a release.
constexpr int KEY_OFF = 97;

// Takes power, not amplitude, hence the factor 10. The floor keeps the logarithm finite, so
// silence reads -200 dB.
double db(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-20));
}

// A second-order filter with a0 already divided out. z1 and z2 carry its state from sample to
// sample, so one instance serves one channel, fed in order.
struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double run(double x)
    {
        double y = b0 * x + z1;
        // z1 needs the old z2, so it must be updated first.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// BS.1770's K-weighting at 48 kHz, squared and summed over both channels, frame by frame.
std::vector<double> weighted_power(const std::vector<float> &lr, size_t from, size_t to)
{
    // Needs from <= to and to within the frame count, since nothing is checked here; the callers
    // clamp first. Entry 0 belongs to frame `from`.
    std::vector<double> sq(to - from);
    for (int ch = 0; ch < 2; ++ch) {
        // Fresh filters for each channel keep the state of one out of the other. They also start
        // from silence at `from`, whatever sounded before it.
        Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                     0.73248077421585};
        Biquad high{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
        for (size_t i = from; i < to; ++i) {
            double y = high.run(shelf.run(lr[2 * i + ch]));
            sq[i - from] += y * y;
        }
    }
    return sq;
}

// Mean power of blocks of `block` frames every `step` frames.
std::vector<double> blocks_of(const std::vector<double> &sq, size_t block, size_t step)
{
    // sums[i] is the total of the first i frames, so a block's sum is one subtraction however long
    // it is.
    std::vector<double> sums(sq.size() + 1, 0.0), out;
    for (size_t i = 0; i < sq.size(); ++i)
        sums[i + 1] = sums[i] + sq[i];
    // Partial blocks are left out: 5 frames with block 3 and step 1 give 3 blocks, and a stretch
    // shorter than one block gives none.
    for (size_t b = 0; b + block <= sq.size(); b += step)
        out.push_back((sums[b + block] - sums[b]) / block);
    return out;
}

// Running power sums of both channels, for the mean power of any stretch (frames, clamped).
struct Power {
    // The leading zero makes sum[n] the total of the first n frames, so the vector is one longer
    // than the frame count.
    std::vector<double> sum{0.0};
    explicit Power(const std::vector<float> &lr)
    {
        sum.reserve(lr.size() / 2 + 1);
        for (size_t i = 0; i < lr.size() / 2; ++i) {
            double l = lr[2 * i], r = lr[2 * i + 1];
            sum.push_back(sum.back() + 0.5 * (l * l + r * r));
        }
    }
    // Covers the frames from `from` up to but not including `to`. A stretch that is empty after
    // clamping has power 0.
    double mean(long from, long to) const
    {
        from = std::clamp(from, 0l, long(sum.size()) - 1);
        to = std::clamp(to, 0l, long(sum.size()) - 1);
        return to > from ? (sum[to] - sum[from]) / double(to - from) : 0.0;
    }
};

// Rounds to the nearest frame and may return a negative number for times before the start, so
// callers must clamp or test it.
long frame_at(double seconds)
{
    return std::lround(seconds * RATE);
}

// ---- reading the XM's patterns ----

struct Bytes {
    // A little-endian cursor over a string it doesn't own. Once a read passes the end, ok stays
    // false and that read gives 0, so the parser can read several fields before testing it.
    const std::string &s;
    size_t at = 0;
    bool ok = true;
    unsigned u8()
    {
        if (at >= s.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(s[at++]);
    }
    unsigned u16()
    {
        // The low byte is read in its own statement because the order of two u8() calls within one
        // expression isn't fixed.
        unsigned lo = u8();
        return lo | u8() << 8;
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
};

// cells and rows are parallel: the same pattern index serves both, and row r of a pattern starts
// at r * channels in its cells.
struct Patterns {
    int channels = 0;
    std::vector<int> orders;
    std::vector<std::vector<Cell>> cells;  // per pattern, rows * channels
    std::vector<int> rows;
};

bool read_patterns(const std::string &bytes, Patterns &out, std::string &why)
{
    if (bytes.compare(0, 17, "Extended Module: ") != 0) {
        why = "not an XM file";
        return false;
    }
    // The header size is stored at offset 60 and counts from there, so the first pattern lies at
    // 60 + header.
    Bytes b{bytes, 60};
    uint32_t header = b.u32();
    unsigned orders = b.u16();
    b.u16();  // restart
    out.channels = static_cast<int>(b.u16());
    unsigned patterns = b.u16();
    b.at = 60 + 20;  // the order table
    for (unsigned i = 0; i < orders && i < 256; ++i)
        out.orders.push_back(static_cast<int>(b.u8()));
    b.at = 60 + header;
    for (unsigned p = 0; p < patterns && b.ok; ++p) {
        size_t start = b.at;
        uint32_t length = b.u32();
        b.u8();  // packing
        int rows = static_cast<int>(b.u16());
        unsigned packed = b.u16();
        // The stored length, not the number of bytes read so far, decides where the packed cells
        // begin, so a longer pattern header is skipped correctly.
        b.at = start + length;
        size_t end = b.at + packed;
        std::vector<Cell> cells(static_cast<size_t>(rows) * out.channels);
        // A packed size of 0 marks a pattern without stored cells, which leaves them at their
        // defaults.
        for (size_t i = 0; i < cells.size() && packed && b.at < end && b.ok; ++i) {
            Cell &c = cells[i];
            unsigned first = b.u8();
            // With the top bit set, the low five bits tell which fields follow: 0x83 is followed
            // by a note and an instrument. Without it the byte is itself the note, so 49 means
            // note 49 with the other four fields following, hence 0x1f.
            unsigned mask = first & 0x80 ? first : 0x1f;
            if (!(first & 0x80))
                c.note = static_cast<int>(first);
            else if (mask & 1)
                c.note = static_cast<int>(b.u8());
            if (mask & 2)
                c.instrument = static_cast<int>(b.u8());
            if (mask & 4)
                c.volume = static_cast<int>(b.u8());
            if (mask & 8)
                c.effect = static_cast<int>(b.u8());
            if (mask & 16)
                c.param = static_cast<int>(b.u8());
        }
        // Continues at the declared end even if the cells were filled before it, which keeps the
        // next pattern header aligned.
        b.at = end;
        out.cells.push_back(std::move(cells));
        out.rows.push_back(rows);
    }
    if (!b.ok)
        why = "the patterns run past the end of the file";
    return b.ok;
}

// Plays the module from its current position until it ends, so a module object serves one render.
// The two row vectors are filled in step and must be both given or both null.
std::vector<float> render(openmpt::module &mod, std::vector<std::pair<int, int>> *row_starts,
                          std::vector<double> *row_seconds)
{
    // The position is looked at once per block, so the block of 48 stereo frames sets how finely
    // row starts are timed.
    std::vector<float> lr, block(2 * 48);
    size_t n, frames = 0;
    int last_order = -1, last_row = -1;
    for (;;) {
        // The position is read before rendering, so a new row gets the time of the first frame of
        // the coming block.
        int order = mod.get_current_order(), row = mod.get_current_row();
        if (row_starts && (order != last_order || row != last_row)) {
            row_starts->push_back({order, row});
            row_seconds->push_back(double(frames) / RATE);
            last_order = order;
            last_row = row;
        }
        n = mod.read_interleaved_stereo(RATE, block.size() / 2, block.data());
        if (!n)
            break;
        // The last block can be shorter than the buffer, so just the n frames delivered are
        // appended.
        lr.insert(lr.end(), block.begin(), block.begin() + long(2 * n));
        frames += n;
    }
    return lr;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Note 1 is a C, hence the shift: 49 gives 0 (C) and 58 gives 9 (A). Needs a note of at least 1.
int pitch_class(int note)
{
    return (note - 1) % 12;
}

}  // namespace

const char *const DRUMS[7] = {"kick", "snare", "clap", "closed hat", "open hat", "tom", "crash"};

// A channel counts as soon as one cell in the song names the instrument. Numbers in cells start at
// 1, so 0 and numbers beyond the name list are passed over.
std::set<int> Piece::channels_of(const std::string &name) const
{
    std::set<int> out;
    for (const Row &r : rows) {
        for (int ch = 0; ch < channels; ++ch) {
            int ins = r.cells[size_t(ch)].instrument;
            if (ins >= 1 && size_t(ins) <= instruments.size() &&
                instruments[size_t(ins) - 1] == name)
                out.insert(ch);
        }
    }
    return out;
}

// A cell without an instrument number keeps the channel's previous one. Entries before the first
// number are 0.
std::vector<int> Piece::instrument_on(int channel) const
{
    std::vector<int> out;
    int current = 0;
    for (const Row &r : rows) {
        if (r.cells[size_t(channel)].instrument)
            current = r.cells[size_t(channel)].instrument;
        out.push_back(current);
    }
    return out;
}

Piece load(const std::string &path)
{
    std::string bytes = read_file(path);
    Piece p = bytes.empty() ? Piece{} : load_bytes(bytes);
    // An empty file and an unreadable one both arrive here as an empty string and get the same
    // message.
    if (bytes.empty())
        p.log = "cannot read";
    if (!p.ok())
        p.log = path + ": " + p.log;
    return p;
}

// Joins two readings of the same bytes: read_patterns gives the cells and libopenmpt gives the
// sound and the row times. They meet on the pair of order position and row.
Piece load_bytes(const std::string &bytes)
{
    Piece p;
    Patterns pats;
    std::string why;
    if (!read_patterns(bytes, pats, why)) {
        p.log = why;
        return p;
    }
    std::ostringstream log;
    try {
        openmpt::module mod(bytes.data(), bytes.size(), log);
        p.duration = mod.get_duration_seconds();
        p.instruments = mod.get_instrument_names();
        p.channels = pats.channels;
        std::vector<std::pair<int, int>> starts;
        std::vector<double> seconds;
        p.lr = render(mod, &starts, &seconds);
        std::map<std::pair<int, int>, double> when;
        // emplace keeps the first entry, so a row that is played again keeps the time of its first
        // playing.
        for (size_t i = 0; i < starts.size(); ++i)
            when.emplace(starts[i], seconds[i]);
        for (size_t o = 0; o < pats.orders.size(); ++o) {
            int pat = pats.orders[o];
            // Orders that name no stored pattern add no rows, but o still advances, so the later
            // keys keep matching libopenmpt's order positions.
            if (pat < 0 || size_t(pat) >= pats.cells.size())
                continue;
            for (int r = 0; r < pats.rows[size_t(pat)]; ++r) {
                Row row;
                row.pattern = pat;
                row.row = r;
                auto it = when.find({int(o), r});
                // A row that playback didn't reach, for instance after a pattern break, stays in
                // the list with time -1.
                row.seconds = it != when.end() ? it->second : -1;
                auto first = pats.cells[size_t(pat)].begin() + long(r) * pats.channels;
                row.cells.assign(first, first + pats.channels);
                p.rows.push_back(std::move(row));
            }
        }
        // The pads alone, for their dips at chord changes; the drums alone, for their room.
        auto solo = [&](const std::set<int> &chans) {
            // Each solo loads the module anew, because the earlier render has already played its
            // module to the end and the mutes must not carry over.
            openmpt::module_ext m(bytes.data(), bytes.size(), log);
            auto *play = static_cast<openmpt::ext::interactive *>(
                m.get_interface(openmpt::ext::interactive_id));
            for (int ch = 0; ch < p.channels && play; ++ch)
                play->set_channel_mute_status(ch, !chans.count(ch));
            return render(m, nullptr, nullptr);
        };
        // channels_of walks p.rows, so this has to come after the rows are filled.
        std::set<int> pads = p.channels_of("pad"), drums;
        for (const char *name : DRUMS)
            for (int ch : p.channels_of(name))
                drums.insert(ch);
        if (!pads.empty())
            p.pads = solo(pads);
        if (!drums.empty())
            p.drums = solo(drums);
    } catch (const std::exception &e) {
        log << "exception: " << e.what();
        // Drops the sound rendered so far, and the exception's text goes into the log.
        p.lr.clear();
    }
    p.log += log.str();
    return p;
}

std::set<std::string> effect_kinds(const Piece &p)
{
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::set<std::string> out;
    for (const Row &r : p.rows) {
        for (const Cell &c : r.cells) {
            // Extended effects are told apart by the parameter's high digit, so E with 0xC3
            // becomes "ECx". Others go by their own digit: 0x1b becomes "Rxx". Effect 0 counts if
            // it has a parameter, as arpeggio; the limit of 36 keeps the index inside DIGITS.
            if (c.effect == 0x0e)
                out.insert(std::string("E") + DIGITS[c.param >> 4] + "x");
            else if ((c.effect || c.param) && c.effect < 36)
                out.insert(std::string(1, DIGITS[c.effect]) + "xx");
            // The volume column beyond a plain volume: slides, vibrato, panning, portamento.
            static const char *VOL[16] = {
                "",       "",       "",       "",       "",       "",       "vol -x", "vol +x",
                "vol Dx", "vol Ux", "vol Sx", "vol Vx", "vol Px", "vol Lx", "vol Rx", "vol Mx"};
            // The high digit picks the name: 0x63 gives "vol -x".
            if (c.volume >= 0x60)
                out.insert(VOL[c.volume >> 4]);
        }
    }
    return out;
}

// Cuts the song into bars of bar_rows rows, or fewer where a pattern ends first: with 16, a 40-row
// pattern gives 16, 16 and 8. Bars are equal if all five fields match in every row and the lengths
// agree.
BarCount distinct_bars(const Piece &p, int channel, int bar_rows)
{
    std::set<std::vector<int>> seen;
    BarCount count;
    for (size_t i = 0; i < p.rows.size();) {
        std::vector<int> bar;
        bool any = false;
        size_t start = i;
        for (; i < p.rows.size() && i - start < size_t(bar_rows); ++i) {
            if (i > start && p.rows[i].row == 0)
                break;  // a new pattern starts a new bar
            const Cell &c = p.rows[i].cells[size_t(channel)];
            any = any || c.note || c.instrument || c.volume || c.effect || c.param;
            bar.insert(bar.end(), {c.note, c.instrument, c.volume, c.effect, c.param});
        }
        // Empty bars count neither as bars nor as distinct ones, so rests don't look like variety.
        if (any) {
            ++count.bars;
            if (seen.insert(bar).second)
                ++count.distinct;
        }
    }
    return count;
}

// notes is sorted with the bass included, so its front is the lowest sounding note.
bool Chord::root_position() const
{
    return root >= 0 && !notes.empty() && pitch_class(notes.front()) == root;
}

std::string Chord::name() const
{
    static const char *NAMES[12] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                    "F#", "G",  "Ab", "A",  "Bb", "B"};
    if (root < 0)
        return "?";
    std::string s = std::string(NAMES[root]) + (minor ? "m" : "");
    // An inversion gets its lowest note after a slash: A minor over E is "Am/E".
    if (!root_position() && !notes.empty())
        s += std::string("/") + NAMES[pitch_class(notes.front())];
    return s;
}

namespace {

// Walks the song keeping the notes sounding on the pads and the bass; calls f(row, pads, bass)
// on each row where either changes.
template <typename F>
void walk_harmony(const Piece &p, F f)
{
    std::set<int> pad_chans = p.channels_of("pad"), bass_chans = p.channels_of("bass");
    std::map<int, int> pads;  // channel -> note
    int bass = 0;
    for (const Row &r : p.rows) {
        bool changed = false;
        for (int ch : pad_chans) {
            const Cell &c = r.cells[size_t(ch)];
            // A note cut ends the pad note as a key off does. erase stands before the || so that
            // it runs even when another channel has already set changed.
            if (c.note == KEY_OFF || (c.effect == 0x0e && (c.param >> 4) == 0xc))
                changed = pads.erase(ch) > 0 || changed;
            else if (c.note >= 1 && c.note < KEY_OFF && pads[ch] != c.note) {
                // The lookup in the test has already made a 0 entry for a silent channel. A note
                // of at least 1 differs from it, so it is overwritten here at once.
                pads[ch] = c.note;
                changed = true;
            }
        }
        for (int ch : bass_chans) {
            const Cell &c = r.cells[size_t(ch)];
            // The bass note stands until a different one starts, even after its key off, so rests
            // in the bass line don't alter the harmony.
            if (c.note >= 1 && c.note < KEY_OFF && c.note != bass) {
                bass = c.note;
                changed = true;
            }
        }
        if (changed) {
            std::vector<int> notes;
            for (auto &n : pads)
                notes.push_back(n.second);
            // The map is ordered by channel. Sorting by pitch makes two voicings equal when
            // channels merely swap notes.
            std::sort(notes.begin(), notes.end());
            f(r, notes, bass);
        }
    }
}

}  // namespace

std::vector<double> pad_changes(const Piece &p)
{
    std::vector<double> out;
    std::vector<int> last;
    walk_harmony(p, [&](const Row &r, const std::vector<int> &pads, int) {
        // last also follows the thinner states, so the same chord counts again when it returns
        // after the pads were released. Three pads entering on one row make one change.
        if (pads.size() >= 3 && pads != last)
            out.push_back(r.seconds);
        last = pads;
    });
    return out;
}

std::vector<Chord> chords(const Piece &p)
{
    std::vector<Chord> out;
    walk_harmony(p, [&](const Row &r, const std::vector<int> &pads, int bass) {
        if (pads.size() < 3)
            return;
        Chord chord;
        chord.seconds = r.seconds;
        chord.notes = pads;
        // The bass joins the notes for finding the lowest one, while the triad is sought in the
        // pads alone.
        if (bass)
            chord.notes.insert(chord.notes.begin(), bass);
        std::sort(chord.notes.begin(), chord.notes.end());
        std::set<int> pcs;
        for (int n : pads)
            pcs.insert(pitch_class(n));
        // Tries each root with a third and a fifth above it. Pads A, C, E are 9, 0, 4: root 9
        // finds 12 % 12 = 0 and 16 % 12 = 4, so it is A minor. If both thirds sound, the major one
        // is tested last and wins.
        for (int root = 0; root < 12 && chord.root < 0; ++root) {
            for (int third : {3, 4}) {
                if (pcs.count(root) && pcs.count((root + third) % 12) &&
                    pcs.count((root + 7) % 12)) {
                    chord.root = root;
                    chord.minor = third == 3;
                }
            }
        }
        int low = pitch_class(chord.notes.front());
        bool tone = chord.root >= 0 && (low == chord.root || low == (chord.root + 7) % 12 ||
                                        low == (chord.root + (chord.minor ? 3 : 4)) % 12);
        // A chord is dropped if no triad was found or its lowest note isn't the root, third or
        // fifth, as with C major over a D.
        if (!tone)
            return;
        // The same triad over the same lowest pitch class continues the previous chord, whatever
        // the octave. C followed by C/E makes two entries.
        if (!out.empty() && out.back().root == chord.root && out.back().minor == chord.minor &&
            pitch_class(out.back().notes.front()) == low)
            return;
        out.push_back(chord);
    });
    return out;
}

std::set<std::string> transition_devices(const Piece &p, double cut, int rows)
{
    std::set<std::string> out;
    size_t at = 0;
    // The millisecond of tolerance lets a row that starts on the cut count as the cut's own row
    // despite rounding.
    while (at < p.rows.size() && p.rows[at].seconds < cut - 0.001)
        ++at;
    // The rows looked at end just before the cut's row. Near the start of the piece there are
    // fewer of them.
    size_t from = at >= size_t(rows) ? at - size_t(rows) : 0;
    auto named = [&](const std::string &name) { return p.channels_of(name); };
    // The bass is put among the drums here, so a "stop" needs both to be without new notes.
    std::set<int> drums, pitched;
    for (const char *n : {"kick", "snare", "clap", "closed hat", "open hat", "tom", "bass"})
        for (int ch : named(n))
            drums.insert(ch);
    for (const char *n : {"bass", "pad", "brass"})
        for (int ch : named(n))
            pitched.insert(ch);
    // Goes by the number in the cell itself; a cell without one has an empty name and matches no
    // instrument below.
    auto name_of = [&](int ins) {
        return ins >= 1 && size_t(ins) <= p.instruments.size() ? p.instruments[size_t(ins) - 1]
                                                               : std::string();
    };
    int snare_run = 0, best_snare_run = 0, quiet = 0, best_quiet = 0, toms = 0;
    for (size_t i = from; i < at; ++i) {
        bool snare = false, drum = false;
        for (int ch = 0; ch < p.channels; ++ch) {
            const Cell &c = p.rows[i].cells[size_t(ch)];
            std::string n = name_of(c.instrument);
            if (n == "riser")
                out.insert("riser");
            if (n == "reverse")
                out.insert("reverse");
            if (n == "tom")
                ++toms;
            if (n == "snare")
                snare = true;
            // Effect 0x1b is the retrigger, which makes a roll out of one cell; a roll written as
            // separate snare notes is found after the loop.
            if (c.effect == 0x1b && (n == "snare" || drums.count(ch)))
                out.insert("roll");
            if (c.effect == 0x02 && pitched.count(ch))
                out.insert("pitch drop");
            // The high digit of a volume slide is its upward part, so fading pads don't count as a
            // swell.
            if (c.effect == 0x0a && named("pad").count(ch) && (c.param & 0xf0))
                out.insert("swell");
            if (c.effect == 0x19)
                out.insert("sweep");
            if (drums.count(ch) && c.note >= 1 && c.note < KEY_OFF)
                drum = true;
        }
        // Both runs count successive rows and restart at 0 when broken. The best values are kept
        // because the longest run may end well before the cut.
        snare_run = snare ? snare_run + 1 : 0;
        best_snare_run = std::max(best_snare_run, snare_run);
        quiet = drum ? 0 : quiet + 1;
        best_quiet = std::max(best_quiet, quiet);
    }
    if (best_snare_run >= 4)
        out.insert("roll");
    if (toms >= 3)
        out.insert("toms");
    if (best_quiet >= 2)
        out.insert("stop");
    return out;
}

double integrated_lufs(const std::vector<float> &lr, size_t from, size_t to)
{
    to = std::min(to, lr.size() / 2);
    // An empty stretch reports the absolute gate's level instead of dividing by nothing.
    if (to <= from)
        return -70.0;
    // Blocks of 400 ms start every 100 ms, so neighbours overlap by three quarters.
    std::vector<double> blocks = blocks_of(weighted_power(lr, from, to), RATE * 4 / 10, RATE / 10);
    // Averages the power of the blocks louder than the gate, not their decibel values. It returns
    // 0 if none pass.
    auto gated_mean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double b : blocks) {
            if (-0.691 + db(b) > gate) {
                sum += b;
                ++n;
            }
        }
        return n ? sum / n : 0.0;
    };
    // Two passes: blocks above -70 give a first loudness, and those within 10 LU of it give the
    // result. A first loudness of -14 puts the gate at -24; the max keeps it from sinking below
    // -70.
    double relative = -0.691 + db(gated_mean(-70.0)) - 10.0;
    return -0.691 + db(gated_mean(std::max(-70.0, relative)));
}

double loudness_range(const std::vector<float> &lr, size_t from, size_t to)
{
    to = std::min(to, lr.size() / 2);
    // At most 3 s would hold no more than one block, which has no range.
    if (to <= from + RATE * 3)
        return 0.0;
    std::vector<double> blocks = blocks_of(weighted_power(lr, from, to), RATE * 3, RATE / 10);
    std::vector<double> loud;
    double sum = 0;
    for (double b : blocks) {
        if (-0.691 + db(b) > -70.0) {
            loud.push_back(b);
            sum += b;
        }
    }
    if (loud.empty())
        return 0.0;
    // The gate lies 20 LU below the mean power of the blocks above -70, so quiet passages count
    // but fades to silence don't.
    double gate = -0.691 + db(sum / loud.size()) - 20.0;
    std::vector<double> kept;
    for (double b : loud) {
        if (-0.691 + db(b) > gate)
            kept.push_back(-0.691 + db(b));
    }
    std::sort(kept.begin(), kept.end());
    // Picks the nearest rank: of 101 values, indices 95 and 10. kept can't be empty, since the
    // loudest block is at least as loud as the mean and so passes the gate.
    auto at = [&](double q) { return kept[size_t(std::lround(q * (kept.size() - 1)))]; };
    return at(0.95) - at(0.10);
}

double true_peak_db(const std::vector<float> &lr)
{
    double sample_peak = 0;
    for (float v : lr)
        sample_peak = std::max(sample_peak, double(std::fabs(v)));
    double peak = sample_peak;
    const int taps = 16;
    const long frames = long(lr.size() / 2);
    for (int ch = 0; ch < 2; ++ch) {
        // The margins keep the filter's reach, from i - 15 to i + 16, inside the buffer.
        for (long i = taps; i + taps < frames; ++i) {
            // Interpolation is costly, so it is done just where one of the two neighbouring
            // samples reaches half the sample peak.
            if (std::max(std::fabs(lr[2 * i + ch]), std::fabs(lr[2 * (i + 1) + ch])) <
                0.5 * sample_peak)
                continue;
            // Three points between neighbouring samples amount to four times oversampling. They
            // are never whole numbers, so x isn't 0 and the sinc needs no special case.
            for (double f : {0.25, 0.5, 0.75}) {
                double y = 0;
                for (int k = -taps + 1; k <= taps; ++k) {
                    double x = f - k;
                    double sinc = std::sin(M_PI * x) / (M_PI * x);
                    double hann = 0.5 + 0.5 * std::cos(M_PI * x / taps);
                    y += lr[2 * (i + k) + ch] * sinc * hann;
                }
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    // This is an amplitude, hence 20 where db() uses 10.
    return 20.0 * std::log10(std::max(peak, 1e-10));
}

Stereo stereo(const std::vector<float> &lr)
{
    double ll = 0, rr = 0, lrs = 0, mid = 0, side = 0;
    for (size_t i = 0; i + 1 < lr.size(); i += 2) {
        double l = lr[i], r = lr[i + 1];
        ll += l * l;
        rr += r * r;
        lrs += l * r;
        mid += 0.25 * (l + r) * (l + r);
        side += 0.25 * (l - r) * (l - r);
    }
    Stereo s;
    // Identical channels give 1, and inverted ones -1. The floor avoids dividing by zero when a
    // channel is silent.
    s.correlation = lrs / std::sqrt(std::max(ll * rr, 1e-30));
    s.side_mid_db = db(side) - db(mid);
    // The fold-down is written to both channels, so the loudness is summed over two channels in
    // both cases and an already mono piece loses 0.
    std::vector<float> mono(lr.size());
    for (size_t i = 0; i + 1 < lr.size(); i += 2)
        mono[i] = mono[i + 1] = 0.5f * (lr[i] + lr[i + 1]);
    s.mono_loss_lu =
        integrated_lufs(lr, 0, lr.size() / 2) - integrated_lufs(mono, 0, mono.size() / 2);
    return s;
}

double highpass_loss_lu(const std::vector<float> &lr, double cutoff_hz)
{
    // RBJ's high-pass, Q = 1/sqrt(2), twice: 24 dB an octave, a small speaker's roll-off.
    double w = 2.0 * M_PI * cutoff_hz / RATE, alpha = std::sin(w) / (2.0 * std::sqrt(0.5));
    double c = std::cos(w), a0 = 1.0 + alpha;
    std::vector<float> out(lr.size());
    for (int ch = 0; ch < 2; ++ch) {
        Biquad hp{(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                  (1.0 - alpha) / a0};
        // Copied before any sample has run, so the second stage has the same coefficients and a
        // clear state.
        Biquad hp2 = hp;
        for (size_t i = ch; i < lr.size(); i += 2)
            out[i] = static_cast<float>(hp2.run(hp.run(lr[i])));
    }
    return integrated_lufs(lr, 0, lr.size() / 2) - integrated_lufs(out, 0, out.size() / 2);
}

Onset onset(const std::vector<float> &lr, double seconds, double window_ms)
{
    // Only the stretch around the moment is summed: the pieces are minutes long.
    long from = frame_at(seconds - window_ms / 1000.0 - 0.05);
    // Frames outside the piece are filled with silence, so moments near its ends work too. The
    // extra 50 ms on either side hold the 40 ms before and the 20 ms after the outermost
    // positions.
    std::vector<float> part;
    for (long i = from; i < from + frame_at(2 * window_ms / 1000.0 + 0.1); ++i) {
        bool in = i >= 0 && size_t(i) < lr.size() / 2;
        part.push_back(in ? lr[2 * size_t(i)] : 0.0f);
        part.push_back(in ? lr[2 * size_t(i) + 1] : 0.0f);
    }
    Power power(part);
    Onset best;
    for (double t = -window_ms; t <= window_ms; t += 1) {
        long f = frame_at(seconds + t / 1000.0) - from;
        double before = power.mean(f - frame_at(0.040), f) + 1e-9;  // a -90 dBFS floor
        // Compares the 20 ms from this point on with the 40 ms before it. The short window after
        // keeps the rise sharp in time.
        double rise = db(power.mean(f, f + frame_at(0.020)) / before);
        // The strict comparison keeps the earliest of equally strong rises.
        if (rise > best.rise_db) {
            best.rise_db = rise;
            best.at_ms = t;
        }
    }
    return best;
}

double dip_db(const std::vector<float> &lr, double seconds)
{
    double before = level_db(lr, seconds - 0.2, seconds);
    double quietest = 1e9;
    // A 50 ms window moves in 5 ms steps and stays within the 300 ms after the change. The result
    // is negative if even the quietest window is louder than the 200 ms before.
    for (double t = seconds; t + 0.05 <= seconds + 0.3; t += 0.005)
        quietest = std::min(quietest, level_db(lr, t, t + 0.05));
    return before - quietest;
}

CutShape cut_shape(const std::vector<float> &lr, double cut)
{
    CutShape s;
    // The reference stops half a second before the cut, so what happens in the last beat doesn't
    // affect it.
    double bar = level_db(lr, cut - 2.0, cut - 0.5);
    s.last_beat_db = level_db(lr, cut - 0.5, cut - 0.125) - bar;
    s.gap_db = level_db(lr, cut - 0.11, cut - 0.01) - bar;
    // Judged by the last beat alone: with the reference at -15 dB, a beat at -24 is -9 and a
    // "stop", one at -12 is +3 and a "swell", and one at -16 is a "break".
    s.kind = s.last_beat_db <= -8.0 ? "stop" : s.last_beat_db >= 2.0 ? "swell" : "break";
    return s;
}

double level_db(const std::vector<float> &lr, double from, double to)
{
    double sum = 0;
    // The stretch is clipped to the piece and averaged over the frames that remain. With none left
    // the level is db(0), that is -200.
    long a = std::max(0l, frame_at(from)), b = std::min(long(lr.size() / 2), frame_at(to));
    for (long i = a; i < b; ++i)
        sum += 0.5 * (double(lr[2 * i]) * lr[2 * i] + double(lr[2 * i + 1]) * lr[2 * i + 1]);
    return db(b > a ? sum / double(b - a) : 0.0);
}

}  // namespace musicmeter
