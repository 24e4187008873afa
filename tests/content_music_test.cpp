// The show's music, the file orvalis.conf names, rendered offline through libopenmpt and measured
// against the script: its length and ending, its loudness (BS.1770 gating) and true peak, no long
// silence, a clear onset at every cut and the sections' moods by loudness; and ffmpeg's own
// loudness reading of the same file where ffmpeg is installed.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/runcommand.h"
#include "dsys/script.h"

namespace {

constexpr int RATE = 48000;

std::string show_dir()
{
    const char *env = std::getenv("ORVALIS_SHOW_DIR");
    return env && *env ? env : std::string(ORVALIS_BUILD_DIR) + "/show";
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value of `key` in orvalis.conf, "" when it is not there.
std::string config_value(const std::string &key)
{
    std::istringstream lines(read_file(show_dir() + "/orvalis.conf"));
    std::string line;
    while (std::getline(lines, line)) {
        line.erase(
            std::remove_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; }),
            line.end());
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    return "";
}

// The script's cuts (the times it starts parts, each once) and its end, in ms.
struct Cuts {
    std::vector<double> starts;
    double end = 0;
};

Cuts script_cuts()
{
    Cuts cuts;
    dsys::ScriptStream *s = dsys::open_script((show_dir() + "/data/demoscript").c_str());
    if (!s)
        return cuts;
    dsys::ScriptCommand c;
    while (dsys::read_command(s, &c, 0xFFFFFFFFul) == 0) {
        if (c.type == dsys::CMD_START_PART && (cuts.starts.empty() || cuts.starts.back() != c.time))
            cuts.starts.push_back(c.time);
        if (c.type == dsys::CMD_END)
            cuts.end = c.time;
        c.argument.reset();
    }
    dsys::close_script(s);
    return cuts;
}

// The whole piece at 48 kHz, stereo interleaved; made once for all tests.
struct Render {
    std::string path, log, type;
    double duration = 0;  // what libopenmpt reports, seconds
    std::vector<std::string> instruments;
    std::vector<int> notes_of;  // notes played by each instrument
    std::vector<float> lr;
    size_t frames() const { return lr.size() / 2; }
};

const Render &piece()
{
    static Render r = [] {
        Render out;
        out.path = show_dir() + "/" + config_value("music");
        std::string bytes = read_file(out.path);
        std::ostringstream log;
        try {
            openmpt::module mod(bytes.data(), bytes.size(), log);
            out.duration = mod.get_duration_seconds();
            out.type = mod.get_metadata("type");
            out.instruments = mod.get_instrument_names();
            out.notes_of.assign(out.instruments.size(), 0);
            for (int32_t o = 0; o < mod.get_num_orders(); ++o) {
                int32_t p = mod.get_order_pattern(o);
                for (int32_t row = 0; row < mod.get_pattern_num_rows(p); ++row) {
                    for (int32_t ch = 0; ch < mod.get_num_channels(); ++ch) {
                        int ins = mod.get_pattern_row_channel_command(
                            p, row, ch, openmpt::module::command_instrument);
                        if (ins >= 1 && size_t(ins) <= out.notes_of.size())
                            ++out.notes_of[size_t(ins) - 1];
                    }
                }
            }
            std::vector<float> block(2 * 4800);
            size_t n;
            while ((n = mod.read_interleaved_stereo(RATE, block.size() / 2, block.data())) > 0)
                out.lr.insert(out.lr.end(), block.begin(),
                              block.begin() + static_cast<long>(2 * n));
        } catch (const std::exception &e) {
            log << "exception: " << e.what();
        }
        out.log = log.str();
        return out;
    }();
    return r;
}

double db(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-20));
}

// BS.1770 integrated loudness of frames [from, to): K-weighting (the 48 kHz coefficients),
// 400 ms blocks every 100 ms, the absolute gate at -70 LUFS and the relative one 10 LU below.
double integrated_lufs(const std::vector<float> &lr, size_t from, size_t to)
{
    struct Biquad {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double run(double x)
        {
            double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    std::vector<double> sq(to - from);
    for (int ch = 0; ch < 2; ++ch) {
        Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                     0.73248077421585};
        Biquad high{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
        for (size_t i = from; i < to; ++i) {
            double y = high.run(shelf.run(lr[2 * i + ch]));
            sq[i - from] += y * y;
        }
    }
    const size_t block = RATE * 4 / 10, step = RATE / 10;
    std::vector<double> blocks;
    for (size_t b = 0; b + block <= sq.size(); b += step) {
        double sum = 0;
        for (size_t i = b; i < b + block; ++i)
            sum += sq[i];
        blocks.push_back(sum / block);
    }
    auto gated_mean = [&](double gate_lufs) {
        double sum = 0;
        int n = 0;
        for (double p : blocks) {
            if (-0.691 + db(p) > gate_lufs) {
                sum += p;
                ++n;
            }
        }
        return n ? sum / n : 0.0;
    };
    double relative = -0.691 + db(gated_mean(-70.0)) - 10.0;
    return -0.691 + db(gated_mean(std::max(-70.0, relative)));
}

// True peak, dBFS: the samples and, where they come near the top, three points between each pair
// found by windowed-sinc interpolation (four times oversampling).
double true_peak_db(const std::vector<float> &lr)
{
    double sample_peak = 0;
    for (float v : lr)
        sample_peak = std::max(sample_peak, double(std::fabs(v)));
    double peak = sample_peak;
    const int taps = 16;
    const long frames = long(lr.size() / 2);
    for (int ch = 0; ch < 2; ++ch) {
        for (long i = taps; i + taps < frames; ++i) {
            if (std::max(std::fabs(lr[2 * i + ch]), std::fabs(lr[2 * (i + 1) + ch])) <
                0.5 * sample_peak)
                continue;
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
    return 20.0 * std::log10(peak);
}

// Running sums of the power of both channels, for the mean power of any stretch.
struct Power {
    std::vector<double> sum{0.0};
    explicit Power(const std::vector<float> &lr)
    {
        for (size_t i = 0; i < lr.size() / 2; ++i) {
            double l = lr[2 * i], r = lr[2 * i + 1];
            sum.push_back(sum.back() + 0.5 * (l * l + r * r));
        }
    }
    double mean(long from, long to) const
    {  // frames, clamped to the piece
        from = std::clamp(from, 0l, long(sum.size()) - 1);
        to = std::clamp(to, 0l, long(sum.size()) - 1);
        return to > from ? (sum[to] - sum[from]) / double(to - from) : 0.0;
    }
};

long frame_at_ms(double ms)
{
    return std::lround(ms * RATE / 1000.0);
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(config_value("music"), "data/brakmoor.xm")
            << "orvalis.conf names the show's music";
        cuts = script_cuts();
        ASSERT_GE(cuts.starts.size(), 2u);
        ASSERT_GT(cuts.end, cuts.starts.back());
        ASSERT_GT(piece().frames(), 0u) << piece().path << ": " << piece().log;
    }
    Cuts cuts;
};

TEST_F(MusicTest, LastsTheShowAndDecaysByItsEnd)
{
    const Render &r = piece();
    EXPECT_EQ(r.log, "") << "libopenmpt's remarks on loading the module";
    const double beat = 0.5;
    EXPECT_NEAR(r.duration, cuts.end / 1000.0, beat);
    EXPECT_NEAR(double(r.frames()) / RATE, cuts.end / 1000.0, beat);
    // The last chord rings into the last second and has died away in the last 50 ms before
    // "end." (libopenmpt renders a short tail after the song's end).
    Power power(r.lr);
    long end = std::min(long(r.frames()), frame_at_ms(cuts.end));
    std::printf("last second %.1f dBFS, last 50 ms %.1f dBFS\n",
                db(power.mean(end - RATE, end - RATE / 2)), db(power.mean(end - RATE / 20, end)));
    EXPECT_GT(db(power.mean(end - RATE, end - RATE / 2)), -50.0);
    EXPECT_LT(db(power.mean(end - RATE / 20, end)), -40.0);
}

// Drums, bass, pads, lead and effects, each the module's own and each heard.
TEST_F(MusicTest, PlaysItsOwnInstruments)
{
    const Render &r = piece();
    EXPECT_EQ(r.type, "xm");
    for (const char *name : {"kick", "snare", "closed hat", "open hat", "clap", "crash", "tom",
                             "bass", "pad", "brass", "lead", "bell", "riser", "impact"}) {
        auto it = std::find(r.instruments.begin(), r.instruments.end(), name);
        ASSERT_NE(it, r.instruments.end()) << name;
        EXPECT_GT(r.notes_of[size_t(it - r.instruments.begin())], 0) << name << " is never played";
    }
}

TEST_F(MusicTest, LoudnessAndTruePeakAreThoseOfReleasedMusic)
{
    const Render &r = piece();
    double lufs = integrated_lufs(r.lr, 0, r.frames());
    double peak = true_peak_db(r.lr);
    RecordProperty("integrated_lufs", std::to_string(lufs));
    RecordProperty("true_peak_dbfs", std::to_string(peak));
    std::printf("integrated %.2f LUFS, true peak %.2f dBFS\n", lufs, peak);
    EXPECT_GE(lufs, -16.0);
    EXPECT_LE(lufs, -12.0);
    EXPECT_LE(peak, -1.0);
}

TEST_F(MusicTest, NoSilenceLongerThanTwoSeconds)
{
    const Render &r = piece();
    Power power(r.lr);
    const long window = RATE / 20;  // 50 ms
    const long end = std::min(long(r.frames()), frame_at_ms(cuts.end));
    double longest = 0, run = 0;
    for (long f = 0; f + window <= end; f += window) {
        run = db(power.mean(f, f + window)) < -60.0 ? run + 0.05 : 0.0;
        longest = std::max(longest, run);
    }
    std::printf("longest silence %.2f s\n", longest);
    EXPECT_LE(longest, 2.0);
}

// At every cut the sound rises sharply somewhere within 50 ms: the power of the next 20 ms
// against that of the 40 ms before, at the best moment in the window.
TEST_F(MusicTest, EveryCutHasAClearOnset)
{
    Power power(piece().lr);
    for (double cut : cuts.starts) {
        double best = -100, at = 0;
        for (double t = cut - 50; t <= cut + 50; t += 1) {
            long f = frame_at_ms(t);
            double before =
                power.mean(f - frame_at_ms(40), f) + 1e-9;  // -90 dBFS floor for silence
            double rise = db(power.mean(f, f + frame_at_ms(20)) / before);
            if (rise > best) {
                best = rise;
                at = t;
            }
        }
        std::printf("cut %.1f s: rise %.1f dB at %+.0f ms\n", cut / 1000.0, best, at - cut);
        EXPECT_GE(best, 10.0) << "no clear onset at " << cut << " ms";
    }
}

// Each section's loudness (gated like the whole): the credits are calm, the finale the climax.
TEST_F(MusicTest, SectionsKeepTheirMoods)
{
    if (cuts.starts.size() != 7)
        GTEST_SKIP() << "the moods are checked for the show's seven sections";
    const Render &r = piece();
    const char *names[7] = {"opening",       "ring tunnel", "statues", "greetings",
                            "second tunnel", "credits",     "finale"};
    std::vector<double> lufs;
    for (size_t i = 0; i < 7; ++i) {
        double to = i + 1 < 7 ? cuts.starts[i + 1] : cuts.end;
        lufs.push_back(
            integrated_lufs(r.lr, size_t(frame_at_ms(cuts.starts[i])), size_t(frame_at_ms(to))));
        std::printf("%-14s %6.2f LUFS\n", names[i], lufs.back());
    }
    for (size_t i : {1, 2, 4, 6})
        EXPECT_GE(lufs[i] - lufs[5], 3.0) << names[i] << " against the credits";
    for (size_t i = 0; i < 6; ++i)
        EXPECT_GE(lufs[6], lufs[i]) << "the finale against " << names[i];
    // The opening builds: its second half well above its first.
    size_t start = size_t(frame_at_ms(cuts.starts[0])), cut = size_t(frame_at_ms(cuts.starts[1]));
    size_t half = (start + cut) / 2;
    double early = integrated_lufs(r.lr, start, half), late = integrated_lufs(r.lr, half, cut);
    std::printf("opening halves %.2f, %.2f LUFS\n", early, late);
    EXPECT_GE(late - early, 4.0);
}

TEST_F(MusicTest, Openmpt123ReadsIt)
{
    if (!std::filesystem::exists("/usr/bin/openmpt123"))
        GTEST_SKIP() << "openmpt123 is not installed";
    int status = 0;
    std::string out =
        run_command("/usr/bin/openmpt123 --info '" + piece().path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Type.......: xm"), std::string::npos) << out;
    double minutes = 0, seconds = 0;
    size_t at = out.find("Duration...: ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "Duration...: %lf:%lf", &minutes, &seconds), 2) << out;
    EXPECT_NEAR(minutes * 60 + seconds, cuts.end / 1000.0, 0.5);
}

// ffmpeg decodes modules through libopenmpt and measures with its own ebur128 filter.
TEST_F(MusicTest, FfmpegReadsAndMeasuresTheSame)
{
    if (!std::filesystem::exists("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    int status = 0;
    std::string out = run_command("/usr/bin/ffmpeg -hide_banner -nostats -i '" + piece().path +
                                      "' -af ebur128=peak=true -f null - 2>&1",
                                  &status);
    ASSERT_EQ(status, 0) << out;
    size_t summary = out.find("Summary:");
    ASSERT_NE(summary, std::string::npos) << out;
    double lufs = 0, peak = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("I:", summary), "I: %lf LUFS", &lufs), 1) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("Peak:", summary), "Peak: %lf dBFS", &peak), 1)
        << out;
    std::printf("ffmpeg: integrated %.1f LUFS, true peak %.1f dBFS\n", lufs, peak);
    EXPECT_GE(lufs, -16.0);
    EXPECT_LE(lufs, -12.0);
    EXPECT_LE(peak, -1.0);
    EXPECT_NEAR(lufs, integrated_lufs(piece().lr, 0, piece().frames()), 0.5)
        << "the two measurements agree";
}

}  // namespace
