// Music decoding: modules through libopenmpt, Ogg Vorbis through vorbisfile, both to 48 kHz
// stereo 16-bit, from a bounded copy of the file in memory.
#include "dsys/musicdecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <libopenmpt/libopenmpt.h>
#include <vorbis/vorbisfile.h>

#include "orvalis/contentfile.h"

namespace dsys {

namespace {

std::int16_t to_s16(float v)
{
    float s = std::nearbyint(v * 32767.0f);
    return std::int16_t(std::clamp(s, -32768.0f, 32767.0f));
}

class ModuleDecoder : public MusicDecoder {
public:
    explicit ModuleDecoder(openmpt_module *module) : mod(module)
    {
        const char *type = openmpt_module_get_metadata(mod, "type");
        kind = std::string("module (") + (type ? type : "?") + ")";
        openmpt_free_string(type);
        // The piece plays once and stops; a show does not loop its music.
        openmpt_module_set_repeat_count(mod, 0);
    }
    ~ModuleDecoder() override { openmpt_module_destroy(mod); }

    std::size_t render(std::int16_t *out, std::size_t frames) override
    {
        std::size_t done = 0;
        while (done < frames && !at_end) {
            std::size_t want = std::min(frames - done, scratch.size() / 2);
            // Rendered as float and converted here: libopenmpt's own 16-bit path dithers.
            std::size_t got =
                openmpt_module_read_interleaved_float_stereo(mod, MUSIC_RATE, want, scratch.data());
            for (std::size_t i = 0; i < got * 2; ++i)
                out[done * 2 + i] = to_s16(scratch[i]);
            done += got;
            // The end, or libopenmpt gave up on the module: nothing more is asked of it
            // until a seek puts it somewhere again.
            if (got < want) {
                at_end = true;
                break;
            }
        }
        return done;
    }

    bool seek(double seconds) override
    {
        double want = std::max(0.0, seconds);
        at_end = want >= openmpt_module_get_duration_seconds(mod);
        if (at_end)
            return true;
        // libopenmpt lands on the start of the row at or after the time asked for; ask
        // earlier until it lands before, then play the rest of the way.
        double ask = want, at = openmpt_module_set_position_seconds(mod, ask);
        for (int tries = 0; at > want + 1e-9 && tries < 8; ++tries) {
            ask = std::max(0.0, ask - (at - want) - 0.001);
            at = openmpt_module_set_position_seconds(mod, ask);
        }
        if (at > want + 1e-9 && want <= MAX_SEEK_PLAY_SECONDS) {
            at = openmpt_module_set_position_seconds(mod, 0.0);
        } else if (at > want + 1e-9) {
            // Too far to play from the start: halve the span between an ask that lands
            // before (0 does) and one that lands after, down to the row that holds `want`.
            double before = 0.0, after = ask;
            for (int tries = 0; tries < 64 && after - before > 1e-4; ++tries) {
                double mid = 0.5 * (before + after);
                if (openmpt_module_set_position_seconds(mod, mid) > want + 1e-9)
                    after = mid;
                else
                    before = mid;
            }
            at = openmpt_module_set_position_seconds(mod, before);
        }
        double skip_seconds = want - at;
        if (skip_seconds > MAX_SEEK_PLAY_SECONDS) {
            // That far into one row (a tempo no piece plays at): reaching the place would
            // hold the sound for as long as rendering it takes.
            at_end = true;
            return false;
        }
        std::size_t skip = std::size_t(std::llround(std::max(0.0, skip_seconds) * MUSIC_RATE));
        while (skip > 0) {
            std::size_t n = std::min(skip, scratch.size() / 2);
            if (openmpt_module_read_interleaved_float_stereo(mod, MUSIC_RATE, n, scratch.data()) <
                n)
                break;
            skip -= n;
        }
        return true;
    }

    // libopenmpt can report a non-finite length for a damaged module: that is "unknown" here.
    double duration() const override
    {
        const double length = openmpt_module_get_duration_seconds(mod);
        return std::isfinite(length) && length > 0.0 ? length : 0.0;
    }
    std::string describe() const override { return kind; }

private:
    openmpt_module *mod;
    std::string kind;
    bool at_end = false;  // played or sought to the end (or failed): silent until a seek
    std::vector<float> scratch = std::vector<float>(2 * 1024);
};

// vorbisfile reads the file through these, over the copy in memory.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    std::size_t at = 0;
};

std::size_t mem_read(void *ptr, std::size_t size, std::size_t count, void *source)
{
    MemoryFile &f = *static_cast<MemoryFile *>(source);
    if (size == 0)
        return 0;
    std::size_t n = std::min(count, (f.bytes.size() - f.at) / size);
    std::memcpy(ptr, f.bytes.data() + f.at, n * size);
    f.at += n * size;
    return n;
}

int mem_seek(void *source, ogg_int64_t offset, int whence)
{
    MemoryFile &f = *static_cast<MemoryFile *>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(f.at)
                                            : ogg_int64_t(f.bytes.size());
    ogg_int64_t to = base + offset;
    if (to < 0 || to > ogg_int64_t(f.bytes.size()))
        return -1;
    f.at = std::size_t(to);
    return 0;
}

long mem_tell(void *source)
{
    return long(static_cast<MemoryFile *>(source)->at);
}

class OggDecoder : public MusicDecoder {
public:
    // Takes `file` over; open() says whether vorbisfile accepts it.
    explicit OggDecoder(std::vector<unsigned char> bytes) { file.bytes = std::move(bytes); }
    ~OggDecoder() override
    {
        if (opened)
            ov_clear(&vf);
    }

    std::string open()
    {
        if (!open_stream())
            return last_open_error == OV_ENOTVORBIS ? "an Ogg file without Vorbis sound"
                                                    : "not a readable Ogg Vorbis file";
        vorbis_info *vi = ov_info(&vf, -1);
        if (!vi || vi->channels < 1 || vi->rate < 1000 || vi->rate > 384000)
            return "an Ogg Vorbis file with an unusable rate or channel count";
        rate = vi->rate;
        return "";
    }

    std::size_t render(std::int16_t *out, std::size_t frames) override
    {
        std::size_t done = 0;
        while (done < frames) {
            std::size_t i = std::size_t(pos);
            if (i + 1 >= src.size() / 2) {
                if (!fill())
                    break;
                continue;
            }
            // Linear interpolation between source frames; at the device's own rate every
            // step lands on a frame and copies it unchanged.
            float f = float(pos - double(i));
            for (int c = 0; c < 2; ++c)
                out[done * 2 + c] = to_s16(src[i * 2 + c] * (1.0f - f) + src[(i + 1) * 2 + c] * f);
            ++done;
            pos += step;
            if (i > 8192) {
                src.erase(src.begin(), src.begin() + std::ptrdiff_t(i * 2));
                pos -= double(i);
            }
        }
        return done;
    }

    bool seek(double seconds) override
    {
        src.clear();
        pos = 0.0;
        ended = true;
        // A stream that failed is opened afresh over the same bytes, never asked again.
        if (!opened && !open_stream())
            return false;
        if (ov_time_seek(&vf, std::max(0.0, seconds)) != 0) {
            // vorbisfile may have decoded part of the way before it gave up, and decoding on
            // from there can divide by zero inside libvorbis: drop that state.
            close_stream();
            return seconds >= total_seconds && total_seconds > 0.0;  // past the end: silence
        }
        ended = false;
        return true;
    }

    double duration() const override { return total_seconds; }

    std::string describe() const override { return "Ogg Vorbis, " + std::to_string(rate) + " Hz"; }

private:
    // Opens vorbisfile over the bytes from their start; false (with last_open_error) when
    // vorbisfile refuses them.
    bool open_stream()
    {
        file.at = 0;
        ov_callbacks io = {mem_read, mem_seek, nullptr, mem_tell};
        last_open_error = ov_open_callbacks(&file, &vf, nullptr, 0, io);
        if (last_open_error < 0)
            return false;
        opened = true;
        if (total_seconds == 0.0) {
            double total = ov_time_total(&vf, -1);
            total_seconds = total > 0.0 ? total : 0.0;
        }
        return true;
    }

    void close_stream()
    {
        if (opened)
            ov_clear(&vf);
        opened = false;
        ended = true;
    }

    // Appends decoded frames (as stereo) to `src`; false once the stream has nothing more.
    bool fill()
    {
        if (ended || !opened)
            return false;
        int holes = 0;
        for (;;) {
            float **pcm = nullptr;
            int link = 0;
            long n = ov_read_float(&vf, &pcm, 1024, &link);
            if (n == OV_HOLE && ++holes < 64)
                continue;  // a damaged page: the stream goes on after it
            if (n <= 0) {
                // The end, or a file cut off or damaged: one frame of silence lets the last
                // real one out. After an error vorbisfile's state is not to be trusted (a
                // second read of a stream whose codebooks it could not set up divides by
                // zero): it is dropped, and the piece is silent until a seek opens it again.
                if (n < 0)
                    close_stream();
                ended = true;
                src.push_back(0.0f);
                src.push_back(0.0f);
                return src.size() / 2 > std::size_t(pos) + 1;
            }
            vorbis_info *vi = ov_info(&vf, link);
            int channels = vi ? vi->channels : 1;
            if (vi && vi->rate > 0)
                step = double(vi->rate) / MUSIC_RATE;
            // Vorbis puts the centre second for three and for five or more channels.
            int right = channels == 1 ? 0 : (channels == 3 || channels >= 5) ? 2 : 1;
            for (long k = 0; k < n; ++k) {
                src.push_back(pcm[0][k]);
                src.push_back(pcm[right][k]);
            }
            return true;
        }
    }

    MemoryFile file;
    OggVorbis_File vf{};
    bool opened = false;  // vf holds a stream that has not failed
    bool ended = false;  // nothing more to decode until the next seek
    int last_open_error = 0;
    double total_seconds = 0.0;  // the length, read when the stream is first opened
    long rate = 0;
    double step = 1.0;  // source frames per output frame
    std::vector<float> src;  // decoded stereo frames not yet passed
    double pos = 0.0;  // read position in src, in frames
};

}  // namespace

std::unique_ptr<MusicDecoder> open_music_bytes(std::vector<unsigned char> bytes,
                                               const std::string &name, std::string &why)
{
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        auto ogg = std::make_unique<OggDecoder>(std::move(bytes));
        why = ogg->open();
        if (!why.empty()) {
            why = name + ": " + why;
            return nullptr;
        }
        return ogg;
    }
    int error = 0;
    const char *message = nullptr;
    openmpt_module *mod = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, &error, &message, nullptr);
    if (!mod) {
        why = name + ": not a module libopenmpt can read";
        if (message && *message)
            why += std::string(" (") + message + ")";
        openmpt_free_string(message);
        return nullptr;
    }
    openmpt_free_string(message);
    return std::make_unique<ModuleDecoder>(mod);
}

std::unique_ptr<MusicDecoder> open_music(const std::string &path, std::string &why)
{
    std::string reason;
    std::FILE *f = open_content_file(path.c_str(), "rb", MAX_MUSIC_FILE_BYTES, &reason);
    if (!f) {
        why = path + ": " + reason;
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    unsigned char piece[65536];
    std::size_t n;
    bool too_big = false;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) {
        // The file may have grown since it was measured.
        if (bytes.size() + n > MAX_MUSIC_FILE_BYTES) {
            too_big = true;
            break;
        }
        bytes.insert(bytes.end(), piece, piece + n);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (too_big) {
        why = path + ": more than the " + std::to_string(MAX_MUSIC_FILE_BYTES >> 20) +
              " MB this reader takes";
        return nullptr;
    }
    if (failed) {
        why = path + ": could not be read";
        return nullptr;
    }
    if (bytes.empty()) {
        why = path + ": empty file";
        return nullptr;
    }
    return open_music_bytes(std::move(bytes), path, why);
}

std::vector<std::int16_t> render_music(const std::string &path, std::uint64_t first,
                                       std::uint64_t count, std::string &why)
{
    std::unique_ptr<MusicDecoder> decoder = open_music(path, why);
    if (!decoder)
        return {};
    std::vector<std::int16_t> out(std::size_t(count) * 2, 0);
    std::vector<std::int16_t> skip(2 * 4096);
    std::uint64_t at = 0;
    while (at < first) {
        std::size_t want = std::size_t(std::min<std::uint64_t>(first - at, 4096));
        std::size_t got = decoder->render(skip.data(), want);
        at += got;
        if (got < want)
            return out;  // the piece ends before the range: silence
    }
    decoder->render(out.data(), std::size_t(count));
    return out;
}

}  // namespace dsys
