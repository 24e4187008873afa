// The content maker's XM writer, heard through libopenmpt: small modules written by the test play
// their notes at the right pitch and time (16- and 8-bit samples, several patterns and an order
// list), loop, sustain and release as their envelopes say, and follow the volume column, panning
// and note cuts.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <sstream>
#include <vector>

#include "xmwriter.h"

namespace {

constexpr int RATE = 48000;
constexpr int CHANNELS = 2;
constexpr double ROW_S = 0.125;  // speed 6 at 120 BPM

// A sine of `hz` made at `rate`; looped over whole cycles when `loop_cycles` > 0.
XmInstrument sine(double rate, double hz, int frames, bool sixteen_bit, int loop_cycles = 0)
{
    XmInstrument ins;
    ins.name = "sine";
    for (int i = 0; i < frames; ++i)
        ins.data.push_back(int16_t(std::lround(20000.0 * std::sin(2 * M_PI * hz * i / rate))));
    ins.sixteen_bit = sixteen_bit;
    if (loop_cycles) {
        ins.loop_start = 0;
        ins.loop_length = uint32_t(std::lround(loop_cycles * rate / hz));
    }
    xm_tune(ins, rate, hz);
    return ins;
}

XmModule empty_module(std::vector<int> pattern_rows, std::vector<uint8_t> orders)
{
    XmModule m;
    m.name = "test";
    m.channels = CHANNELS;
    m.speed = 6;
    m.bpm = 120;
    m.orders = std::move(orders);
    for (int rows : pattern_rows) {
        XmPattern p;
        p.rows = rows;
        p.cells.resize(size_t(rows) * CHANNELS);
        m.patterns.push_back(p);
    }
    return m;
}

XmCell &cell(XmModule &m, int pattern, int row, int channel)
{
    return m.patterns[size_t(pattern)].cells[size_t(row) * CHANNELS + size_t(channel)];
}

XmCell note(uint8_t n, uint8_t ins, int volume = 64, uint8_t effect = 0, uint8_t param = 0)
{
    XmCell c;
    c.note = n;
    c.instrument = ins;
    c.volume = uint8_t(0x10 + volume);
    c.effect = effect;
    c.param = param;
    return c;
}

struct Sound {
    std::vector<float> lr;  // stereo interleaved
    std::string log;
    double duration = 0;  // the song's length as libopenmpt plays it, seconds
    double seconds() const { return double(lr.size() / 2) / RATE; }
    // Mean power of [from, to) seconds of channel ch (0 left, 1 right, 2 both).
    double power(double from, double to, int ch = 2) const
    {
        size_t a = size_t(from * RATE), b = std::min(lr.size() / 2, size_t(to * RATE));
        double sum = 0;
        for (size_t i = a; i < b; ++i) {
            if (ch != 1)
                sum += double(lr[2 * i]) * lr[2 * i];
            if (ch != 0)
                sum += double(lr[2 * i + 1]) * lr[2 * i + 1];
        }
        return b > a ? sum / double(b - a) : 0.0;
    }
    // Frequency from the rising zero crossings of the left channel in [from, to) seconds.
    double frequency(double from, double to) const
    {
        std::vector<double> ups;
        for (size_t i = size_t(from * RATE) + 1; i < size_t(to * RATE) && i < lr.size() / 2; ++i) {
            float a = lr[2 * (i - 1)], b = lr[2 * i];
            if (a < 0 && b >= 0)
                ups.push_back(double(i - 1) + a / (a - b));
        }
        return ups.size() < 2 ? 0.0 : (ups.size() - 1) * double(RATE) / (ups.back() - ups.front());
    }
};

Sound play(const XmModule &m)
{
    std::vector<uint8_t> bytes = write_xm(m);
    std::ostringstream log;
    Sound s;
    openmpt::module mod(bytes.data(), bytes.size(), log);
    s.duration = mod.get_duration_seconds();
    std::vector<float> block(2 * 4800);
    size_t n;
    while ((n = mod.read_interleaved_stereo(RATE, block.size() / 2, block.data())) > 0)
        s.lr.insert(s.lr.end(), block.begin(), block.begin() + long(2 * n));
    s.log = log.str();
    return s;
}

constexpr uint8_t A4 = 58, A3 = 46, E5 = 65;  // XM note numbers, C-0 being 1

TEST(XmWriter, NotesPlayAtTheirPitchAndTimeThroughTheOrderList)
{
    // Patterns of 8 and 16 rows played 1, 0, 1: 40 rows in all. Each pattern starts with one
    // note, long enough to measure; the cases cover both sample widths and two making rates.
    struct Case {
        const char *what;
        XmInstrument ins;
        uint8_t note;
        double hz;
    };
    const Case cases[] = {
        {"16-bit at 48 kHz, A-4", sine(48000, 480, 48000, true, 480), A4, 440.0},
        {"8-bit at 22.05 kHz, A-3", sine(22050, 441, 22050, false, 441), A3, 220.0},
    };
    XmModule m = empty_module({8, 16}, {1, 0, 1});
    m.instruments = {cases[0].ins, cases[1].ins};
    cell(m, 1, 0, 0) = note(cases[0].note, 1);
    cell(m, 0, 0, 0) = note(cases[1].note, 2);
    Sound s = play(m);
    EXPECT_EQ(s.log, "");
    EXPECT_NEAR(s.duration, 40 * ROW_S, 1e-6);
    // 0-2 s: the first instrument (pattern 1), 2-3 s the second (pattern 0), 3-5 s the first again.
    EXPECT_NEAR(s.frequency(0.1, 1.9), cases[0].hz, cases[0].hz * 0.002) << cases[0].what;
    EXPECT_NEAR(s.frequency(2.05, 2.45), cases[1].hz, cases[1].hz * 0.002) << cases[1].what;
    EXPECT_NEAR(s.frequency(3.1, 4.9), cases[0].hz, cases[0].hz * 0.002)
        << "the order list's third entry";
    // The E-5 on row 4 of pattern 0 (2.5 s) sounds only from then on.
    XmModule only_e = empty_module({8}, {0});
    only_e.instruments = {cases[0].ins};
    cell(only_e, 0, 4, 1) = note(E5, 1);
    Sound e = play(only_e);
    EXPECT_LT(e.power(0.0, 0.49), 1e-8);
    EXPECT_GT(e.power(0.51, 0.9), 1e-3);
    EXPECT_NEAR(e.frequency(0.55, 0.95), 659.255, 659.255 * 0.003);
}

TEST(XmWriter, LoopsSustainAndReleaseAsTheInstrumentSays)
{
    XmInstrument one_shot = sine(48000, 480, 4800, true);  // 0.1 s, no loop
    XmInstrument held = sine(48000, 480, 4800, true, 48);  // looped
    held.volume_envelope = {{0, 64}, {12, 0}};  // release over 12 ticks (0.25 s)
    held.sustain_point = 0;
    XmModule m = empty_module({32}, {0});
    m.instruments = {one_shot, held};
    cell(m, 0, 0, 0) = note(A4, 1);
    cell(m, 0, 0, 1) = note(A4, 2);
    cell(m, 0, 16, 1).note = XM_KEY_OFF;  // at 2 s
    Sound s = play(m);
    EXPECT_EQ(s.log, "");
    double both = s.power(0.02, 0.08), full = s.power(0.15, 0.3);  // the one-shot is over by 0.1 s
    EXPECT_GT(both, 3.0 * full) << "the one-shot and the held note together";
    EXPECT_GT(s.power(1.8, 1.95), 0.8 * full)
        << "the loop holds at the sustain point until the key off";
    EXPECT_LT(s.power(2.3, 3.9), 1e-6 * full) << "released after the key off";

    // Without the held voice, the one-shot has ended after its 0.1 s; a note cut silences at once.
    XmModule cut = empty_module({8}, {0});
    cut.instruments = {one_shot, held};
    cell(cut, 0, 0, 0) = note(A4, 1);
    cell(cut, 0, 0, 1) = note(A4, 2);
    cell(cut, 0, 2, 1).effect = XM_FX_EXTENDED;
    cell(cut, 0, 2, 1).param = 0xc0;  // at 0.25 s
    Sound c = play(cut);
    EXPECT_GT(c.power(0.15, 0.24), 1e-3);
    EXPECT_LT(c.power(0.27, 0.9), 1e-8);
}

TEST(XmWriter, VolumeColumnAndPanningShapeTheSound)
{
    XmInstrument held = sine(48000, 480, 4800, true, 48);
    XmModule m = empty_module({16}, {0});
    m.instruments = {held};
    cell(m, 0, 0, 0) = note(A4, 1, 64, XM_FX_PANNING, 0x00);  // hard left, full
    cell(m, 0, 8, 0) = note(A4, 1, 16, XM_FX_PANNING, 0xff);  // hard right, a quarter
    Sound s = play(m);
    EXPECT_EQ(s.log, "");
    double left = s.power(0.2, 0.9, 0), right = s.power(1.2, 1.9, 1);
    EXPECT_LT(s.power(0.2, 0.9, 1), 1e-3 * left) << "panned left";
    EXPECT_LT(s.power(1.2, 1.9, 0), 1e-3 * right) << "panned right";
    EXPECT_NEAR(10 * std::log10(left / right), 20 * std::log10(4.0), 0.5) << "volume 64 against 16";
}

}  // namespace
