// Writes an XmModule as an .xm file: header, packed patterns, instruments with one sample each.
#include "xmwriter.h"

#include <algorithm>
#include <cmath>

namespace {

class Bytes {
public:
    void u8(unsigned v) { out.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v)
    {
        u8(v & 0xff);
        u8((v >> 8) & 0xff);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void text(const std::string &s, size_t width)
    {  // zero padded, cut to width
        for (size_t i = 0; i < width; ++i)
            u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void zeros(size_t n) { out.insert(out.end(), n, 0); }
    void put_u16_at(size_t at, unsigned v)
    {
        out[at] = v & 0xff;
        out[at + 1] = (v >> 8) & 0xff;
    }
    size_t size() const { return out.size(); }
    std::vector<uint8_t> out;
};

// FT2's instrument header: 29 bytes, then (with samples) the sample-header size, the key map,
// two envelopes of 12 points, their counts and special points, vibrato, fadeout and 22 reserved
// bytes: 263 in all, as FT2 writes it.
constexpr uint32_t INSTRUMENT_HEADER_SIZE = 263;
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;

void write_pattern(Bytes &b, const XmPattern &p, int channels)
{
    b.u32(9);  // pattern header length
    b.u8(0);  // packing type
    b.u16(static_cast<unsigned>(p.rows));
    size_t size_at = b.size();
    b.u16(0);
    size_t start = b.size();
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < channels; ++c) {
            const XmCell &x = p.cells[static_cast<size_t>(r) * channels + c];
            unsigned mask = (x.note ? 1u : 0) | (x.instrument ? 2u : 0) | (x.volume ? 4u : 0) |
                            (x.effect ? 8u : 0) | (x.param ? 16u : 0);
            b.u8(0x80 | mask);
            if (x.note)
                b.u8(x.note);
            if (x.instrument)
                b.u8(x.instrument);
            if (x.volume)
                b.u8(x.volume);
            if (x.effect)
                b.u8(x.effect);
            if (x.param)
                b.u8(x.param);
        }
    }
    b.put_u16_at(size_at, static_cast<unsigned>(b.size() - start));
}

void write_instrument(Bytes &b, const XmInstrument &ins)
{
    b.u32(INSTRUMENT_HEADER_SIZE);
    b.text(ins.name, 22);
    b.u8(0);  // type
    b.u16(1);  // one sample
    b.u32(SAMPLE_HEADER_SIZE);
    b.zeros(96);  // every key plays sample 0
    size_t points = std::min<size_t>(ins.volume_envelope.size(), 12);
    for (size_t i = 0; i < 12; ++i) {
        b.u16(i < points ? ins.volume_envelope[i].tick : 0);
        b.u16(i < points ? std::min<unsigned>(ins.volume_envelope[i].value, 64) : 0);
    }
    b.zeros(48);  // panning envelope points
    b.u8(static_cast<unsigned>(points));
    b.u8(0);  // panning points
    b.u8(ins.sustain_point >= 0 ? static_cast<unsigned>(ins.sustain_point) : 0);
    b.u8(0);
    b.u8(0);  // volume loop start, end
    b.u8(0);
    b.u8(0);
    b.u8(0);  // panning sustain, loop start, end
    b.u8((points ? 1u : 0) | (points && ins.sustain_point >= 0 ? 2u : 0));  // volume type
    b.u8(0);  // panning type
    b.u8(0);  // vibrato type: sine
    b.u8(ins.vibrato_sweep);
    b.u8(ins.vibrato_depth);
    b.u8(ins.vibrato_rate);
    b.u16(ins.fadeout);
    b.zeros(22);

    unsigned width = ins.sixteen_bit ? 2 : 1;
    uint32_t frames = static_cast<uint32_t>(ins.data.size());
    bool loop = ins.loop_length > 0 && ins.loop_start + ins.loop_length <= frames;
    b.u32(frames * width);
    b.u32(loop ? ins.loop_start * width : 0);
    b.u32(loop ? ins.loop_length * width : 0);
    b.u8(std::min<unsigned>(ins.volume, 64));
    b.u8(static_cast<uint8_t>(ins.finetune));
    b.u8((loop ? 1u : 0) | (ins.sixteen_bit ? 16u : 0));
    b.u8(ins.panning);
    b.u8(static_cast<uint8_t>(ins.relative_note));
    b.u8(0);  // reserved
    b.text(ins.name, 22);

    // Sample data: each value stored as the difference from the one before.
    if (ins.sixteen_bit) {
        int16_t prev = 0;
        for (int16_t v : ins.data) {
            b.u16(static_cast<uint16_t>(static_cast<int16_t>(v - prev)));
            prev = v;
        }
    } else {
        int8_t prev = 0;
        for (int16_t v : ins.data) {
            int8_t s = static_cast<int8_t>(v >> 8);
            b.u8(static_cast<uint8_t>(static_cast<int8_t>(s - prev)));
            prev = s;
        }
    }
}

}  // namespace

std::vector<uint8_t> write_xm(const XmModule &m)
{
    Bytes b;
    b.text("Extended Module: ", 17);
    b.text(m.name, 20);
    b.u8(0x1a);
    b.text("mkcontent", 20);
    b.u16(0x0104);
    b.u32(276);  // header size from this field on
    size_t orders = std::min<size_t>(m.orders.size(), 256);
    b.u16(static_cast<unsigned>(orders));
    b.u16(0);  // restart position
    b.u16(static_cast<unsigned>(m.channels));
    b.u16(static_cast<unsigned>(m.patterns.size()));
    b.u16(static_cast<unsigned>(m.instruments.size()));
    b.u16(1);  // linear frequency table
    b.u16(static_cast<unsigned>(m.speed));
    b.u16(static_cast<unsigned>(m.bpm));
    for (size_t i = 0; i < 256; ++i)
        b.u8(i < orders ? m.orders[i] : 0);
    for (const XmPattern &p : m.patterns)
        write_pattern(b, p, m.channels);
    for (const XmInstrument &ins : m.instruments)
        write_instrument(b, ins);
    return std::move(b.out);
}

void xm_tune(XmInstrument &ins, double rate, double pitch_hz)
{
    // C-4 without relative note or finetune plays the sample at 8363 Hz; each semitone of
    // relative note moves that rate on the equal-tempered scale. Players that follow FT2 use the
    // finetune in steps of 8 (1/16 semitone), so it is rounded to those: within 3.2 cents.
    double semis_above_c4 = 12.0 * std::log2(pitch_hz / 261.6255653);
    double shift = 12.0 * std::log2(rate / 8363.0) - semis_above_c4;
    long sixteenths = std::lround(shift * 16.0);
    long whole = sixteenths >= 0 ? (sixteenths + 8) / 16 : -((-sixteenths + 7) / 16);  // nearest
    long fine = (sixteenths - whole * 16) * 8;  // -64 .. 64
    ins.relative_note = static_cast<int8_t>(std::clamp(whole, -96l, 95l));
    ins.finetune = static_cast<int8_t>(std::clamp(fine, -128l, 127l));
}
