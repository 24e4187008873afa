// The music tool's measurements on signals and modules whose answers are known: loudness, range,
// stereo figures, the high-pass loss, onsets and the ways into a cut on made-up renders; effect
// kinds, distinct bars and chord inversions on a small module written with the XM writer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "musicmeter.h"
#include "xmwriter.h"

namespace {

using musicmeter::RATE;

// `seconds` of stereo from f(t) -> {left, right}.
std::vector<float> make(double seconds, const std::function<std::pair<double, double>(double)> &f)
{
    std::vector<float> lr;
    for (long i = 0; i < long(seconds * RATE); ++i) {
        auto v = f(double(i) / RATE);
        lr.push_back(float(v.first));
        lr.push_back(float(v.second));
    }
    return lr;
}

double sine(double hz, double t)
{
    return std::sin(2 * M_PI * hz * t);
}

TEST(MusicMeter, LoudnessAndRangeOfKnownTones)
{
    // A 1 kHz sine of peak 0.1 in both channels reads -20 LUFS (BS.1770's calibration).
    std::vector<float> tone = make(5, [](double t) {
        double v = 0.1 * sine(997, t);
        return std::make_pair(v, v);
    });
    EXPECT_NEAR(musicmeter::integrated_lufs(tone, 0, tone.size() / 2), -20.0, 0.2);
    EXPECT_NEAR(musicmeter::loudness_range(tone, 0, tone.size() / 2), 0.0, 0.2);
    // Ten seconds 10 dB under ten seconds: a range of about 10 LU.
    std::vector<float> steps = make(20, [](double t) {
        double v = (t < 10 ? 0.1 : 0.0316) * sine(997, t);
        return std::make_pair(v, v);
    });
    EXPECT_NEAR(musicmeter::loudness_range(steps, 0, steps.size() / 2), 10.0, 1.0);
}

TEST(MusicMeter, StereoFigures)
{
    struct Case {
        const char *name;
        double right;  // R = right * L
        double correlation, side_mid_db, mono_loss;
    } cases[] = {
        {"mono", 1.0, 1.0, -200.0, 0.0},
        {"left only", 0.0, 0.0, 0.0, 3.0},
        {"inverted", -1.0, -1.0, 200.0, 60.0},
    };
    for (const Case &c : cases) {
        std::vector<float> lr = make(3, [&](double t) {
            double v = 0.1 * sine(440, t);
            return std::make_pair(v, c.right * v);
        });
        musicmeter::Stereo s = musicmeter::stereo(lr);
        EXPECT_NEAR(s.correlation, c.correlation, 0.01) << c.name;
        if (std::fabs(c.side_mid_db) < 100)
            EXPECT_NEAR(s.side_mid_db, c.side_mid_db, 0.1) << c.name;
        else
            EXPECT_GT(s.side_mid_db * c.side_mid_db, 100.0 * 100.0) << c.name;  // far off, that way
        if (c.mono_loss < 50)
            EXPECT_NEAR(s.mono_loss_lu, c.mono_loss, 0.2) << c.name;
        else
            EXPECT_GT(s.mono_loss_lu, 20.0) << c.name;
    }
}

TEST(MusicMeter, HighPassCostsTheLowEndOnly)
{
    auto tone = [](double hz) {
        return make(3, [hz](double t) {
            double v = 0.1 * sine(hz, t);
            return std::make_pair(v, v);
        });
    };
    EXPECT_NEAR(musicmeter::highpass_loss_lu(tone(2000)), 0.0, 0.1);
    EXPECT_NEAR(musicmeter::highpass_loss_lu(tone(200)), 6.0, 0.3);  // the corner, twice
    EXPECT_GT(musicmeter::highpass_loss_lu(tone(50)), 20.0);
}

TEST(MusicMeter, OnsetsAndTheWaysIntoACut)
{
    // Quiet, then a burst 20 ms after the moment asked about.
    std::vector<float> burst = make(2, [](double t) {
        double v = (t < 1.02 ? 0.001 : 0.3) * sine(440, t);
        return std::make_pair(v, v);
    });
    musicmeter::Onset o = musicmeter::onset(burst, 1.0);
    EXPECT_GT(o.rise_db, 40.0);
    EXPECT_NEAR(o.at_ms, 20.0, 2.0);
    EXPECT_LT(musicmeter::onset(burst, 1.5).rise_db, 1.0) << "a steady tone has no onset";

    // A bar at one level, then its last beat, then 125 ms before the cut at 4 s.
    struct Case {
        double last_beat, gap;  // levels against the bar
        const char *kind;
    } cases[] = {{1.0, 0.05, "break"}, {2.0, 0.05, "swell"}, {0.2, 0.2, "stop"}};
    for (const Case &c : cases) {
        std::vector<float> lr = make(4.2, [&](double t) {
            double g = t < 3.5 ? 1.0 : t < 3.875 ? c.last_beat : t < 4.0 ? c.gap : 1.0;
            double v = 0.1 * g * sine(440, t);
            return std::make_pair(v, v);
        });
        EXPECT_EQ(musicmeter::cut_shape(lr, 4.0).kind, c.kind);
    }
}

// A module of two bars: kick, three pad voices, a bass; the kick's bars alike, the chords C major
// over E and then C major over C.
TEST(MusicMeter, ReadsEffectsBarsAndInversionsFromTheModule)
{
    XmModule m;
    m.channels = 6;
    m.speed = 6;
    m.bpm = 120;
    XmPattern p;
    p.rows = 32;
    p.cells.resize(size_t(p.rows) * m.channels);
    auto cell = [&](int row, int ch) -> XmCell & { return p.cells[size_t(row) * m.channels + ch]; };
    auto note = [](int n, int ins) {
        XmCell c;
        c.note = uint8_t(n);
        c.instrument = uint8_t(ins);
        c.volume = 0x50;
        return c;
    };
    const int C4 = 49, E4 = 53, G4 = 56, E2 = 29, C2 = 25;
    for (int bar = 0; bar < 2; ++bar) {
        cell(bar * 16, 0) = note(C4, 1);
        cell(bar * 16 + 8, 0) = note(C4, 1);
    }
    cell(0, 1) = note(C4, 2);
    cell(0, 2) = note(E4, 2);
    cell(0, 3) = note(G4, 2);
    cell(0, 4) = note(E2, 3);
    cell(16, 4) = note(C2, 3);
    cell(4, 1).effect = 0x04;  // vibrato
    cell(4, 1).param = 0x44;
    cell(8, 2).effect = 0x0e;  // E9x: retrigger
    cell(8, 2).param = 0x93;
    cell(12, 3).volume = 0x82;  // volume column: slide down
    cell(20, 5) = note(C4, 1);
    cell(20, 5).effect = 0x1b;  // Rxy
    cell(20, 5).param = 0x03;
    m.patterns.push_back(p);
    m.orders = {0};
    for (const char *name : {"kick", "pad", "bass"}) {
        XmInstrument ins;
        ins.name = name;
        for (int i = 0; i < 4410; ++i)
            ins.data.push_back(int16_t(8000 * std::sin(2 * M_PI * 262 * i / 44100.0)));
        ins.loop_start = 0;
        ins.loop_length = 4410;
        xm_tune(ins, 44100, 262);
        m.instruments.push_back(ins);
    }
    std::vector<uint8_t> bytes = write_xm(m);
    musicmeter::Piece piece = musicmeter::load_bytes(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(piece.ok()) << piece.log;
    ASSERT_EQ(piece.rows.size(), 32u);
    EXPECT_NEAR(piece.rows[16].seconds, 2.0, 0.005);

    std::set<std::string> kinds = musicmeter::effect_kinds(piece);
    EXPECT_EQ(kinds, (std::set<std::string>{"4xx", "E9x", "Rxx", "vol Dx"}));

    musicmeter::BarCount kick = musicmeter::distinct_bars(piece, 0);
    EXPECT_EQ(kick.bars, 2);
    EXPECT_EQ(kick.distinct, 1);
    musicmeter::BarCount other = musicmeter::distinct_bars(piece, 5);
    EXPECT_EQ(other.bars, 1);

    std::vector<musicmeter::Chord> chords = musicmeter::chords(piece);
    ASSERT_EQ(chords.size(), 2u);
    EXPECT_EQ(chords[0].name(), "C/E");
    EXPECT_FALSE(chords[0].root_position());
    EXPECT_EQ(chords[1].name(), "C");
    EXPECT_TRUE(chords[1].root_position());
    EXPECT_EQ(piece.channels_of("pad"), (std::set<int>{1, 2, 3}));
}

}  // namespace
