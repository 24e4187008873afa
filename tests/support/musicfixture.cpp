// Test music: a ProTracker-layout module written byte by byte, and an Ogg Vorbis file encoded
// here with libvorbisenc.
#include "support/musicfixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vorbis/vorbisenc.h>

namespace music_test {

namespace {

// Module words are stored high byte first: 1500 is 0x05DC and becomes 05 DC.
void put16be(std::vector<unsigned char> &out, unsigned v)
{
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
}

// Writes exactly `size` bytes: shorter text is padded with zeros, longer text is cut, and text
// that fills the field gets no terminator.
void put_text(std::vector<unsigned char> &out, const char *text, std::size_t size)
{
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < n ? static_cast<unsigned char>(text[i]) : 0);
}

// One cell of a four-channel pattern: sample number, Amiga period, effect and its parameter.
void put_cell(std::vector<unsigned char> &out, int sample, int period, int effect, int param)
{
    // The sample number is split: its high nibble shares this byte with the top four bits of the
    // period, its low nibble shares the third byte with the effect. Sample 1 at period 428 (0x1AC)
    // gives 01 AC 10 00.
    out.push_back(static_cast<unsigned char>((sample & 0xF0) | ((period >> 8) & 0x0F)));
    out.push_back(static_cast<unsigned char>(period & 0xFF));
    out.push_back(static_cast<unsigned char>(((sample & 0x0F) << 4) | (effect & 0x0F)));
    out.push_back(static_cast<unsigned char>(param));
}

}  // namespace

// The fields have no markers between them, so the order and width of each write fix the offsets:
// 20 title bytes and 31 sample records of 30 make 950, the order list brings it to 1080 where the
// tag sits, the pattern starts at 1084 and the sample data at 2108. The module is 5108 bytes long.
std::vector<unsigned char> make_module()
{
    const int SAMPLE_BYTES = 3000;  // a one-shot decaying tone, about 0.36 s at period 428
    std::vector<unsigned char> m;
    put_text(m, "test bursts", 20);
    for (int s = 1; s <= 31; ++s) {
        put_text(m, s == 1 ? "burst" : "", 22);
        // Counted in 16-bit words, so SAMPLE_BYTES must stay even; 3000 bytes are written as 1500.
        // The 30 unused samples have length 0 and contribute no data at the end.
        put16be(m, s == 1 ? SAMPLE_BYTES / 2 : 0);  // length in words
        m.push_back(0);  // finetune
        m.push_back(s == 1 ? 64 : 0);  // volume
        put16be(m, 0);  // loop start
        put16be(m, 1);  // loop length 1: no loop
    }
    m.push_back(1);  // song length: one order
    m.push_back(127);  // restart byte
    // The order table has a fixed 128 entries. With zeros throughout, the song plays pattern 0 and
    // a reader that takes the pattern count from the highest entry finds one pattern.
    for (int i = 0; i < 128; ++i)
        m.push_back(0);
    put_text(m, "M.K.", 4);
    for (int row = 0; row < 64; ++row) {
        // Row 0 satisfies this, so the song opens with a burst. Other rows carry sample 0 and
        // period 0, which start no new note and let the last one decay.
        bool burst = row % BURST_ROWS == 0;
        put_cell(m, burst ? 1 : 0, burst ? 428 : 0, 0, 0);
        // Speed 3 from the first row: 3 ticks of 20 ms at 125 BPM make a 60 ms row.
        put_cell(m, 0, 0, row == 0 ? 0xF : 0, row == 0 ? 3 : 0);
        put_cell(m, 0, 0, 0, 0);
        put_cell(m, 0, 0, 0, 0);
    }
    for (int i = 0; i < SAMPLE_BYTES; ++i) {
        // One cycle is 16 samples. The peak stays within a signed byte (109 at i = 4), and by the
        // end the envelope is down to 110 * exp(-6), about 0.27, which rounds to silence, so the
        // one-shot stops without a click.
        double v = 110.0 * std::sin(2.0 * M_PI * i / 16.0) * std::exp(-double(i) / 500.0);
        m.push_back(static_cast<unsigned char>(static_cast<signed char>(std::lround(v))));
    }
    return m;
}

std::vector<unsigned char> make_ogg(int rate, int channels, double seconds)
{
    std::vector<unsigned char> out;
    // The page points into memory owned by the ogg stream and is valid until the next call on it,
    // so its bytes are copied out at once.
    auto put_page = [&](const ogg_page &page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };

    vorbis_info vi;
    vorbis_info_init(&vi);
    // Settings the encoder refuses give an empty vector; at this point `vi` is the sole thing to
    // clear.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // Flushing forces the three header packets out even though their last page isn't full, so that
    // the audio starts on a page of its own, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &page) != 0)
        put_page(page);

    const long total = std::lround(seconds * rate);
    // In frames: a tone lasts a tenth of a second, 4410 frames at 44100 Hz, at the start of each
    // burst period. `burst` is a divisor below and must not come out as 0.
    const long burst = long(BURST_MS) * rate / 1000, tone = rate / 10;
    const long chunk = 1024;
    bool eos = false, flushed = false;
    for (long at = 0; !eos;) {
        // The last chunk is shorter: one second at 44100 Hz is 43 chunks of 1024 and one of 68.
        // After that n is 0 and the end is signalled.
        long n = std::min(chunk, total - at);
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i) {
                long t = at + i;
                // The phase comes from the position in the whole file, not in the chunk, so the
                // sine runs on unbroken across chunk borders.
                float v = (t % burst) < tone
                              ? 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(t) / rate))
                              : 0.0f;
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = v;
            }
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        } else if (!flushed) {
            vorbis_analysis_wrote(&vd, 0);  // the end of the stream
            flushed = true;
        } else {
            // The end was signalled and drained but no page carried the end mark; without this the
            // loop would never finish.
            break;
        }
        // The encoder holds samples back until it has a full block, so one chunk may yield no
        // block or several.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // A page per packet: a file cut anywhere keeps nearly all it had.
                while (ogg_stream_flush(&os, &page) != 0) {
                    put_page(page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    // Cleared in reverse order of setup: the block and the analysis state refer to `vi`, so it
    // goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

bool write_file(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // An empty vector may have a null data pointer, so fwrite is skipped and an empty file counts
    // as success.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its result matters
    // because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// `pcm` is interleaved stereo, and `from` and the result count frames, not values. `from` must not
// be negative. Either channel reaching `level` is enough; -1 means none did.
long first_loud_frame(const std::vector<std::int16_t> &pcm, long from, int level)
{
    // The bound asks for both values of a frame, so an odd one left at the end isn't read.
    for (long f = from; f * 2 + 1 < long(pcm.size()); ++f) {
        // Widened to int first, so -32768 has a magnitude of 32768.
        if (std::abs(int(pcm[f * 2])) >= level || std::abs(int(pcm[f * 2 + 1])) >= level)
            return f;
    }
    return -1;
}

}  // namespace music_test
