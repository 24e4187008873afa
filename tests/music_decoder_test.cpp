// The music decoders on files the test makes: a module and Ogg Vorbis files at two rates,
// where the sound starts at known times; seeking, the offline render of a range, cut-off,
// damaged and over-size files, and what a decoder does after a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "dsys/musicdecoder.h"
#include "orvalis/contentfile.h"
#include "support/musicfixture.h"
#include "support/oggfault.h"

namespace fs = std::filesystem;
using namespace music_test;

namespace {

constexpr long FRAMES_PER_MS = dsys::MUSIC_RATE / 1000;
// A burst is loud when a sample reaches this; the silence between stays far below it.
constexpr int LOUD = 2000;

std::vector<std::int16_t> render_all(dsys::MusicDecoder &d,
                                     std::size_t limit_frames = 60 * dsys::MUSIC_RATE)
{
    std::vector<std::int16_t> pcm;
    std::vector<std::int16_t> piece(2 * 4096);
    for (;;) {
        std::size_t got = d.render(piece.data(), 4096);
        pcm.insert(pcm.end(), piece.begin(), piece.begin() + std::ptrdiff_t(got * 2));
        if (got < 4096 || pcm.size() / 2 >= limit_frames)
            return pcm;
    }
}

// The frames where the sound turns loud after at least 50 ms below LOUD.
std::vector<long> onsets(const std::vector<std::int16_t> &pcm)
{
    std::vector<long> at;
    long quiet = 50 * FRAMES_PER_MS, last_loud = -quiet;
    for (long f = 0; f * 2 + 1 < long(pcm.size()); ++f) {
        if (std::abs(int(pcm[f * 2])) >= LOUD || std::abs(int(pcm[f * 2 + 1])) >= LOUD) {
            if (f - last_loud >= quiet)
                at.push_back(f);
            last_loud = f;
        }
    }
    return at;
}

struct Piece {
    const char *name;
    std::vector<unsigned char> bytes;
    double seconds;  // its length
    double onset_slack_ms;  // how far the decoded start of a burst may lie from its time
};

std::vector<Piece> pieces()
{
    return {
        {"bursts.mod", make_module(), MODULE_MS / 1000.0, 1.0},
        // The encoder's transform smears a burst's start by a few ms; 44.1 kHz is resampled.
        {"bursts48.ogg", make_ogg(48000, 2, 6.0), 6.0, 6.0},
        {"bursts44.ogg", make_ogg(44100, 1, 6.0), 6.0, 6.0},
    };
}

class MusicDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (Piece &p : all) {
            ASSERT_FALSE(p.bytes.empty()) << p.name;
            ASSERT_TRUE(write_file(p.name, p.bytes)) << p.name;
        }
    }
    std::vector<Piece> all = pieces();
};

TEST_F(MusicDecoder, PlaysEachPieceForItsLengthWithTheBurstsOnTime)
{
    for (const Piece &p : all) {
        std::string why;
        std::unique_ptr<dsys::MusicDecoder> d = dsys::open_music(p.name, why);
        ASSERT_NE(d, nullptr) << p.name << ": " << why;
        EXPECT_NEAR(d->duration(), p.seconds, 0.01) << p.name;
        std::vector<std::int16_t> pcm = render_all(*d);
        // A module may add a short fade after its last row; no piece plays on for long.
        double ms = double(pcm.size() / 2) / FRAMES_PER_MS;
        EXPECT_GE(ms, p.seconds * 1000.0 - 25.0) << p.name;
        EXPECT_LE(ms, p.seconds * 1000.0 + 600.0) << p.name;
        std::vector<long> found = onsets(pcm);
        long bursts =
            long(p.seconds * 1000.0) / BURST_MS + (long(p.seconds * 1000.0) % BURST_MS ? 1 : 0);
        ASSERT_EQ(long(found.size()), bursts) << p.name;
        for (std::size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR(double(found[k]) / FRAMES_PER_MS, double(k * BURST_MS), p.onset_slack_ms)
                << p.name << " burst " << k;
        // The same bytes decode to the same sound every time.
        std::unique_ptr<dsys::MusicDecoder> again = dsys::open_music(p.name, why);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(render_all(*again) == pcm) << p.name;
    }
}

TEST_F(MusicDecoder, SeekingLandsWhereThePieceIs)
{
    // From each place, the next burst comes when the piece's own timeline says.
    const double places_ms[] = {0.0, 250.0, 480.0, 1000.0, 1700.0, 3100.0};
    for (const Piece &p : all) {
        std::string why;
        std::unique_ptr<dsys::MusicDecoder> d = dsys::open_music(p.name, why);
        ASSERT_NE(d, nullptr) << why;
        for (double at : places_ms) {
            ASSERT_TRUE(d->seek(at / 1000.0)) << p.name << " " << at;
            std::vector<std::int16_t> pcm = render_all(*d, 600 * FRAMES_PER_MS);
            // A seek into the middle of a burst may start loud: look past it.
            double next = std::ceil(at / BURST_MS + 1e-9) * BURST_MS;
            long from = long((next - at - 30.0) * FRAMES_PER_MS);
            long f = first_loud_frame(pcm, std::max(0L, from), LOUD);
            ASSERT_GE(f, 0) << p.name << " " << at;
            EXPECT_NEAR(at + double(f) / FRAMES_PER_MS, next, p.onset_slack_ms + 1.0)
                << p.name << " " << at;
        }
        // Past the end there is nothing more to play.
        ASSERT_TRUE(d->seek(p.seconds + 5.0)) << p.name;
        std::vector<std::int16_t> rest = render_all(*d);
        EXPECT_LT(rest.size() / 2, std::size_t(600 * FRAMES_PER_MS)) << p.name;
    }
}

TEST_F(MusicDecoder, ARangeRendersExactlyWhatPlayingFromTheStartGives)
{
    for (const Piece &p : all) {
        std::string why;
        std::unique_ptr<dsys::MusicDecoder> d = dsys::open_music(p.name, why);
        ASSERT_NE(d, nullptr) << why;
        std::vector<std::int16_t> whole = render_all(*d);
        const std::uint64_t first = 21000, count = 30000;
        std::vector<std::int16_t> range = dsys::render_music(p.name, first, count, why);
        ASSERT_EQ(range.size(), count * 2) << p.name << ": " << why;
        EXPECT_TRUE(
            std::equal(range.begin(), range.end(), whole.begin() + std::ptrdiff_t(first * 2)))
            << p.name;
        // Beyond the end: silence of the asked length.
        std::vector<std::int16_t> after =
            dsys::render_music(p.name, whole.size() / 2 + 100, 500, why);
        ASSERT_EQ(after.size(), 1000u) << p.name;
        EXPECT_EQ(std::count(after.begin(), after.end(), 0), 1000) << p.name;
    }
}

TEST_F(MusicDecoder, AFileCutInHalfPlaysWhatItHas)
{
    for (const Piece &p : all) {
        std::vector<unsigned char> half(p.bytes.begin(),
                                        p.bytes.begin() + std::ptrdiff_t(p.bytes.size() / 2));
        std::string name = std::string("half_") + p.name;
        ASSERT_TRUE(write_file(name, half));
        std::string why;
        std::unique_ptr<dsys::MusicDecoder> d = dsys::open_music(name, why);
        ASSERT_NE(d, nullptr) << name << ": " << why;
        std::vector<std::int16_t> pcm = render_all(*d);
        std::unique_ptr<dsys::MusicDecoder> full = dsys::open_music(p.name, why);
        ASSERT_NE(full, nullptr);
        std::vector<std::int16_t> whole = render_all(*full);
        // What is there plays as in the whole file (the start of the first burst, sample for
        // sample); what is missing is not made up.
        const std::size_t start = 2 * 40 * FRAMES_PER_MS;
        ASSERT_GE(pcm.size(), start) << name;
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + std::ptrdiff_t(start), whole.begin()))
            << name;
        EXPECT_FALSE(pcm == whole) << name;
        EXPECT_GE(onsets(pcm).size(), 2u) << name;
    }
}

TEST_F(MusicDecoder, UnreadableFilesAreRefusedWithTheFileAndTheReason)
{
    std::vector<unsigned char> ogg = all[1].bytes;
    std::vector<unsigned char> not_vorbis = ogg;
    // Break the first packet's "vorbis" signature: an Ogg stream of something else.
    for (std::size_t i = 0; i + 6 < not_vorbis.size() && i < 200; ++i) {
        if (std::memcmp(&not_vorbis[i], "vorbis", 6) == 0) {
            not_vorbis[i] = 'X';
            break;
        }
    }
    struct Case {
        const char *name;
        std::vector<unsigned char> bytes;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"empty.xm", {}, "empty file"},
        {"text.mod", std::vector<unsigned char>(3000, 'a'), "not a module"},
        {"header_only.ogg", std::vector<unsigned char>(ogg.begin(), ogg.begin() + 40), "Ogg"},
        {"other.ogg", not_vorbis, "Ogg"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(write_file(c.name, c.bytes));
        std::string why;
        EXPECT_EQ(dsys::open_music(c.name, why), nullptr) << c.name;
        EXPECT_EQ(why.rfind(c.name, 0), 0u) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }

    std::string why;
    EXPECT_EQ(dsys::open_music("no_such_file.xm", why), nullptr);
    EXPECT_NE(why.find("no_such_file.xm"), std::string::npos) << why;

    // A file over the bound is not read at all (made sparse: no 64 MB written).
    {
        std::FILE *f = std::fopen("huge.xm", "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_EQ(truncate("huge.xm", off_t(MAX_MUSIC_FILE_BYTES) + 1), 0);
    }
    EXPECT_EQ(dsys::open_music("huge.xm", why), nullptr);
    EXPECT_NE(why.find("huge.xm: 67108865 bytes, more than the 64 MB this reader takes"),
              std::string::npos)
        << why;
    fs::remove("huge.xm");

    // A FIFO is refused at once, never waited on.
    ASSERT_EQ(mkfifo("pipe.ogg", 0600), 0);
    EXPECT_EQ(dsys::open_music("pipe.ogg", why), nullptr);
    EXPECT_EQ(why, "pipe.ogg: not a regular file");
    fs::remove("pipe.ogg");
}

// The test module slowed down: speed 31 at 32 BPM (2.42 s a row), every row held 15 more
// times (pattern delay): 38.75 s a row, 41 minutes in all. The bursts stay on rows 0, 8, 16...
std::vector<unsigned char> slow_module(double &row_seconds)
{
    std::vector<unsigned char> m = make_module();
    const std::size_t patterns = 20 + 31 * 30 + 2 + 128 + 4;
    auto cell = [&](int row, int channel) {
        return m.begin() + std::ptrdiff_t(patterns + std::size_t(row * 4 + channel) * 4);
    };
    for (int row = 0; row < 64; ++row) {
        // Channel 1 held the speed; channel 2 takes the tempo, channel 3 the delay.
        auto speed = cell(row, 1), tempo = cell(row, 2), hold = cell(row, 3);
        speed[2] = row == 0 ? 0xF : 0;
        speed[3] = row == 0 ? 31 : 0;
        tempo[2] = row == 0 ? 0xF : 0;
        tempo[3] = row == 0 ? 32 : 0;
        hold[2] = 0xE;
        hold[3] = 0xEF;
    }
    row_seconds = 31 * 16 * 2.5 / 32;
    return m;
}

// An XM of one empty 64-row pattern and no instruments whose header speed (ticks a row, a
// 16-bit field FastTracker keeps under 32) makes each silent row last 1300 s at 125 BPM.
std::vector<unsigned char> long_row_xm(double &row_seconds)
{
    const unsigned speed = 65000;
    std::vector<unsigned char> x;
    auto text = [&](const char *t, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            x.push_back(i < std::strlen(t) ? static_cast<unsigned char>(t[i]) : 0);
    };
    auto le = [&](unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            x.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
    };
    text("Extended Module: ", 17);
    text("long rows", 20);
    x.push_back(0x1A);
    text("test", 20);
    le(0x0104, 2);
    le(276, 4);  // the header from here: song length, restart, channels, patterns, instruments,
    le(1, 2);  // flags, speed, BPM, then the order table
    le(0, 2);
    le(2, 2);
    le(1, 2);
    le(0, 2);
    le(1, 2);
    le(speed, 2);
    le(125, 2);
    text("", 256);
    le(9, 4);  // the pattern: its header's length, packing, 64 rows, no data
    x.push_back(0);
    le(64, 2);
    le(0, 2);
    row_seconds = speed * 2.5 / 125;
    return x;
}

TEST_F(MusicDecoder, ASeekIntoAModuleRendersAtMostTheBoundToReachThePlace)
{
    // libopenmpt positions a module at a row's start; the seek renders the rest of the way,
    // from the piece's own start when that is within the bound.
    struct Case {
        bool long_rows;  // long_row_xm, else slow_module
        int row;  // the place: this row's start...
        double offset;  // ...plus this many seconds (negative: the end of the row before)
        bool reached;
    };
    const double MAX = dsys::MAX_SEEK_PLAY_SECONDS;
    const Case cases[] = {
        // 38.75 s rows: 200 ms before a burst's row, within the bound from the start, and far
        // past it, where the row's start is found; just after a burst's start.
        {false, 8, -0.200, true},
        {false, 40, -0.200, true},
        {false, 40, 0.005, true},
        // 1300 s rows: a place more than the bound into its row is refused, not rendered.
        {true, 2, 10.0, true},
        {true, 2, MAX - 1.0, true},
        {true, 2, MAX + 1.0, false},
        {true, 3, -0.010, false},
    };
    for (const Case &c : cases) {
        double row_seconds = 0.0;
        const char *name = c.long_rows ? "long_rows.xm" : "slow.mod";
        ASSERT_TRUE(
            write_file(name, c.long_rows ? long_row_xm(row_seconds) : slow_module(row_seconds)));
        std::string why;
        std::unique_ptr<dsys::MusicDecoder> d = dsys::open_music(name, why);
        ASSERT_NE(d, nullptr) << why;
        ASSERT_NEAR(d->duration(), 64 * row_seconds, 0.01) << name;
        const double place = c.row * row_seconds + c.offset;
        const std::string what = std::string(name) + " at " + std::to_string(place) + " s";
        EXPECT_EQ(d->seek(place), c.reached) << what;
        std::vector<std::int16_t> pcm = render_all(*d, 300 * FRAMES_PER_MS);
        if (!c.reached) {
            // Silent until the next seek, which lands again.
            EXPECT_TRUE(pcm.empty()) << what;
            ASSERT_TRUE(d->seek(c.row * row_seconds)) << what;
            EXPECT_GE(render_all(*d, 100 * FRAMES_PER_MS).size() / 2,
                      std::size_t(100 * FRAMES_PER_MS))
                << what;
            continue;
        }
        ASSERT_GE(pcm.size() / 2, std::size_t(300 * FRAMES_PER_MS)) << what;
        if (c.long_rows)
            continue;
        // The burst sounds where its row's start lies from the place (at once just past it).
        // libopenmpt times the piece as if its first tick were at the 32 BPM it sets; played
        // from the start, that tick is at 125 BPM and every burst comes 58 ms sooner.
        pcm.resize(2 * 300 * FRAMES_PER_MS);
        long loud = first_loud_frame(pcm, 0, LOUD);
        double expect_ms = c.offset < 0.0 ? -c.offset * 1000.0 : 0.0;
        EXPECT_NEAR(double(loud) / FRAMES_PER_MS, expect_ms, 60.0) << what;
    }
}

TEST_F(MusicDecoder, AfterAFaultThePieceIsSilentUntilASeekLands)
{
    // Decoding on from a stream vorbisfile failed on (a seek it gave up, a read that failed)
    // divides by zero inside libvorbis: every such fault must leave the piece silent, and only
    // a later seek that succeeds brings the sound back.
    const std::vector<unsigned char> good = make_ogg(44100, 1, 12.0);
    const std::vector<unsigned char> damaged = damage_setup_header(good);
    ASSERT_FALSE(damaged.empty()) << "the encoder's setup header is not laid out as expected";
    ASSERT_TRUE(write_file("damaged.ogg", damaged));
    ASSERT_TRUE(write_file("damaged_long.ogg", damaged_setup_long_ogg()));
    // A good piece of 12 s, then one whose codebooks cannot be set up.
    ASSERT_TRUE(write_file("chained.ogg", chain_oggs(good, damaged)));

    struct Step {
        double seek;  // seconds, or < 0: no seek, only render
        bool lands;  // what the seek returns
        int sound_ms;  // then render 300 ms: this much comes out
    };
    struct Case {
        const char *what;
        const char *file;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        // The file of the crash: a seek to 60 s, or a read, then more reads.
        {"two bytes of the setup changed, seek first",
         "damaged_long.ogg",
         {{60.0, false, 0}, {-1, false, 0}, {30.0, false, 0}}},
        {"two bytes of the setup changed, played first",
         "damaged_long.ogg",
         {{-1, false, 0}, {60.0, false, 0}, {-1, false, 0}}},
        {"damaged setup, seek first",
         "damaged.ogg",
         {{9.0, false, 0}, {-1, false, 0}, {0.0, false, 0}}},
        {"damaged setup, played first",
         "damaged.ogg",
         {{-1, false, 0}, {-1, false, 0}, {3.0, false, 0}}},
        // Into the damaged second piece and back into the good first one.
        {"chained, seek into the damaged piece",
         "chained.ogg",
         {{18.0, false, 0}, {-1, false, 0}, {2.0, true, 300}, {-1, false, 300}}},
        // Played across into it: the sound stops where the good piece ends.
        {"chained, played into the damaged piece",
         "chained.ogg",
         {{11.9, true, 100}, {-1, false, 0}, {-1, false, 0}, {1.0, true, 300}}},
    };
    for (const Case &c : cases) {
        std::string why;
        std::unique_ptr<dsys::MusicDecoder> d = dsys::open_music(c.file, why);
        ASSERT_NE(d, nullptr) << c.what << ": " << why;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const Step &s = c.steps[k];
            const std::string what = std::string(c.what) + ", step " + std::to_string(k);
            if (s.seek >= 0.0) {
                EXPECT_EQ(d->seek(s.seek), s.lands) << what;
            }
            std::vector<std::int16_t> pcm(2 * 300 * FRAMES_PER_MS, 0);
            std::size_t got = d->render(pcm.data(), 300 * FRAMES_PER_MS);
            EXPECT_NEAR(double(got) / FRAMES_PER_MS, double(s.sound_ms), 2.0) << what;
            if (s.sound_ms == 300) {
                // Bursts are 100 ms every BURST_MS: a whole 300 ms holds one.
                EXPECT_GE(first_loud_frame(pcm, 0, LOUD), 0) << what;
            }
        }
    }
}

}  // namespace
