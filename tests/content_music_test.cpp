// The show's music, the file orvalis.conf names, rendered offline through libopenmpt and measured
// against the script: its length and ending, its loudness (BS.1770 gating) and true peak, no long
// silence, a clear onset at every cut, the sections' moods by the parts they play under (also for
// music the content maker writes for other scripts); what moves inside sections, the width and
// room of the mix, the harmony, the ways into the cuts and the accents on the pictures' events,
// measured with the music tool's library; and ffmpeg's own loudness reading of the same file.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content_music.h"
#include "math/orvmath.h"
#include "musicmeter.h"
#include "part_pic.h"
#include "part_statues.h"
#include "part_tunnel2.h"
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

// The loudness figures are the music tool's (tools/music), whose own test checks them on
// signals with known answers.
using musicmeter::integrated_lufs;
using musicmeter::true_peak_db;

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

// The script's sections: where each starts and ends (ms) and the part started on its cut, by the
// part's own name when the script renames it.
struct Section {
    double from = 0, to = 0;
    std::string part;
};

std::vector<Section> sections_of(const std::string &script)
{
    std::vector<Section> out;
    std::vector<std::pair<std::string, std::string>> renamed;  // new name, own name
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        double ms = 0;
        std::string command, name, to;
        if (!(words >> ms >> command))
            continue;
        words >> name >> to;
        if (command == "rename_part")
            renamed.push_back({to, name});
        for (auto &r : renamed)
            name = name == r.first ? r.second : name;
        if (command == "start_part" && (out.empty() || out.back().from != ms)) {
            if (!out.empty())
                out.back().to = ms;
            out.push_back({ms, 0, name});
        }
        if (command == "end." && !out.empty())
            out.back().to = ms;
    }
    return out;
}

size_t frame_of(double ms)
{
    return size_t(std::max(0l, frame_at_ms(ms)));
}

// The moods by the parts: the credits calm against the drives, the finale the climax, the opening
// building; wherever each part stands in the script.
void expect_moods(const std::vector<float> &lr, const std::vector<Section> &sections,
                  const std::string &script_name)
{
    std::vector<double> lufs;
    for (const Section &s : sections) {
        lufs.push_back(integrated_lufs(lr, frame_of(s.from), frame_of(s.to)));
        std::printf("%s: %-13s %6.2f LUFS\n", script_name.c_str(), s.part.c_str(), lufs.back());
    }
    for (size_t c = 0; c < sections.size(); ++c) {
        if (sections[c].part != "volsph")
            continue;
        for (size_t i = 0; i < sections.size(); ++i) {
            const std::string &p = sections[i].part;
            if (p == "part_tunnel" || p == "part_statues" || p == "part_tunnel2" ||
                p == "part_pic") {
                EXPECT_GE(lufs[i] - lufs[c], 3.0)
                    << script_name << ": " << p << " against the credits";
            }
        }
    }
    for (size_t f = 0; f < sections.size(); ++f) {
        for (size_t i = 0; i < sections.size() && sections[f].part == "part_pic"; ++i) {
            EXPECT_GE(lufs[f], lufs[i])
                << script_name << ": the finale against " << sections[i].part;
        }
    }
    for (const Section &s : sections) {
        if (s.part != "part_start")
            continue;
        double half = (s.from + s.to) / 2;
        double early = integrated_lufs(lr, frame_of(s.from), frame_of(half));
        double late = integrated_lufs(lr, frame_of(half), frame_of(s.to));
        std::printf("%s: opening halves %.2f, %.2f LUFS\n", script_name.c_str(), early, late);
        EXPECT_GE(late - early, 4.0) << script_name << ": the opening builds";
    }
}

TEST_F(MusicTest, SectionsKeepTheirMoods)
{
    expect_moods(piece().lr, sections_of(read_file(show_dir() + "/data/demoscript")), "show");
}

// The same moods and cut onsets in music written for scripts that insert a part or reorder them:
// each section follows the part started on its cut and the cuts move with the script.
TEST_F(MusicTest, MoodsFollowThePartsOfAnyScript)
{
    const std::pair<const char *, const char *> SCRIPTS[] = {
        {"inserted",
         "0 rename_part volsph bg_volsph\n0 start_part part_start\n"
         "21000 start_part part_tunnel\n39000 start_part part_statues\n"
         "71000 start_part part_hairy\n91000 start_part part_tunnel\n"
         "109000 start_part part_tunnel2\n133500 start_part bg_volsph\n"
         "155700 start_part part_pic\n187000 end.\n"},
        {"reordered",
         "0 start_part part_start\n18000 start_part volsph\n"
         "40000 start_part part_tunnel2\n62250 start_part part_pic\n"
         "92000 start_part part_hairy\n111000 start_part part_statues\n"
         "140000 end.\n"},
    };
    for (const auto &script : SCRIPTS) {
        std::vector<uint8_t> xm = compose_music(script.second);
        musicmeter::Piece p = musicmeter::load_bytes(std::string(xm.begin(), xm.end()));
        ASSERT_TRUE(p.ok()) << script.first << ": " << p.log;
        std::vector<Section> sections = sections_of(script.second);
        EXPECT_NEAR(p.duration, sections.back().to / 1000.0, 0.5) << script.first;
        expect_moods(p.lr, sections, script.first);
        for (size_t i = 1; i < sections.size(); ++i) {
            musicmeter::Onset o = musicmeter::onset(p.lr, sections[i].from / 1000.0);
            EXPECT_GE(o.rise_db, 10.0)
                << script.first << ": no clear onset at " << sections[i].from;
        }
    }
}

// ---- the goals measured with the music tool ----

const musicmeter::Piece &measured()
{
    static musicmeter::Piece p = musicmeter::load(piece().path);
    return p;
}

class MusicGoalsTest : public MusicTest {
protected:
    void SetUp() override
    {
        MusicTest::SetUp();
        ASSERT_TRUE(measured().ok()) << measured().log;
        sections = sections_of(read_file(show_dir() + "/data/demoscript"));
        ASSERT_EQ(sections.size(), cuts.starts.size());
    }
    // The section holding `seconds`, or -1.
    int section_at(double seconds) const
    {
        for (size_t i = 0; i < sections.size(); ++i) {
            if (seconds * 1000 >= sections[i].from && seconds * 1000 < sections[i].to)
                return int(i);
        }
        return -1;
    }
    std::vector<Section> sections;
};

// Tracker effects used, drum bars that vary, loudness that moves inside sections, and fills that
// come inside sections, not only before their cuts.
TEST_F(MusicGoalsTest, MovesInsideItsSections)
{
    const musicmeter::Piece &p = measured();
    std::set<std::string> kinds = musicmeter::effect_kinds(p);
    std::string list;
    for (const std::string &k : kinds)
        list += " " + k;
    std::printf("effect kinds:%s\n", list.c_str());
    EXPECT_GE(kinds.size(), 8u) << list;

    for (const char *drum : {"kick", "snare", "clap", "closed hat"}) {
        for (int ch : p.channels_of(drum)) {
            musicmeter::BarCount b = musicmeter::distinct_bars(p, ch);
            std::printf("%s: %d distinct bars of %d\n", drum, b.distinct, b.bars);
            EXPECT_GE(3 * b.distinct, b.bars) << drum << " on channel " << ch;
        }
    }

    int moving = 0;
    for (const Section &s : sections) {
        double lra = musicmeter::loudness_range(p.lr, frame_of(s.from), frame_of(s.to));
        std::printf("%-13s LRA %.1f LU\n", s.part.c_str(), lra);
        moving += lra >= 2.0 ? 1 : 0;
    }
    EXPECT_GE(moving, 5) << "sections whose loudness range is 2 LU or more";

    // Rolls (retriggered drums) and tom fills more than two bars before their section's end.
    std::set<int> with_fills;
    std::set<int> drums = p.channels_of("snare"), toms = p.channels_of("tom");
    for (int ch : p.channels_of("closed hat"))
        drums.insert(ch);
    for (const musicmeter::Row &r : p.rows) {
        int s = section_at(r.seconds);
        if (s < 0 || r.seconds * 1000 > sections[size_t(s)].to - 4000)
            continue;
        for (int ch = 0; ch < p.channels; ++ch) {
            const musicmeter::Cell &c = r.cells[size_t(ch)];
            bool roll = drums.count(ch) && c.effect == 0x1b;
            if (roll || (toms.count(ch) && c.note >= 1 && c.note < 97))
                with_fills.insert(s);
        }
    }
    EXPECT_GE(with_fills.size(), 3u) << "sections with fills inside them";
}

// Wide but mono-safe, a room heard in the breaks, and a low end that small speakers still play.
TEST_F(MusicGoalsTest, MixIsWideWithARoomAndSurvivesSmallSpeakers)
{
    const musicmeter::Piece &p = measured();
    musicmeter::Stereo st = musicmeter::stereo(p.lr);
    double hp = musicmeter::highpass_loss_lu(p.lr);
    std::printf(
        "correlation %.3f, side/mid %.1f dB, mono loss %.2f LU, 200 Hz high-pass loss %.2f LU\n",
        st.correlation, st.side_mid_db, st.mono_loss_lu, hp);
    EXPECT_LE(st.correlation, 0.85);
    EXPECT_GE(st.side_mid_db, -10.0);
    EXPECT_LE(st.mono_loss_lu, 1.0) << "width from panning, not from phase";
    EXPECT_LE(hp, 2.5);

    // Where the drums play up to a cut's break, their room rings on through it.
    int rooms = 0;
    for (size_t i = 1; i < sections.size(); ++i) {
        double cut = sections[i].from / 1000.0;
        double before = musicmeter::level_db(p.drums, cut - 0.35, cut - 0.125);
        double in_break = musicmeter::level_db(p.drums, cut - 0.11, cut - 0.01);
        std::printf("cut %.2f s: drums %.1f dBFS before the break, %.1f dBFS in it\n", cut, before,
                    in_break);
        if (before > -40.0) {
            ++rooms;
            EXPECT_GT(in_break, -60.0) << "the drums fall silent in the break before " << cut;
        }
    }
    EXPECT_GE(rooms, 1) << "no cut has drums up to its break";
}

// Inversions, chords from outside the key, loops that are not all the same, a motif in the
// opening and pads that change chords without a dip.
TEST_F(MusicGoalsTest, HarmonyTurnsThroughInversionsAndLeavesTheKey)
{
    const musicmeter::Piece &p = measured();
    std::vector<musicmeter::Chord> chords = musicmeter::chords(p);
    size_t root = 0;
    for (const musicmeter::Chord &c : chords)
        root += c.root_position() ? 1 : 0;
    std::printf("%zu of %zu chords in root position\n", root, chords.size());
    ASSERT_GE(chords.size(), 20u);
    EXPECT_LE(2 * root, chords.size());

    // D minor, natural and harmonic: a chord with another pitch is borrowed or modulated.
    const std::set<int> D_MINOR = {2, 4, 5, 7, 9, 10, 0, 1};
    std::set<int> foreign;
    std::vector<std::vector<std::pair<int, bool>>> loops(sections.size());
    for (const musicmeter::Chord &c : chords) {
        int s = section_at(c.seconds);
        if (s < 0)
            continue;
        for (int k : {0, c.minor ? 3 : 4, 7}) {
            if (!D_MINOR.count((c.root + k) % 12))
                foreign.insert(s);
        }
        auto &loop = loops[size_t(s)];
        if (loop.size() < 4 && (loop.empty() || loop.back() != std::make_pair(c.root, c.minor)))
            loop.push_back({c.root, c.minor});
    }
    EXPECT_GE(foreign.size(), 2u) << "sections with borrowed chords or in another key";
    // The same four-chord loop, in any rotation, in at most two sections.
    std::map<std::vector<std::pair<int, bool>>, int> same;
    for (auto loop : loops) {
        if (loop.size() < 4)
            continue;
        auto first = loop;
        for (size_t k = 0; k < 4; ++k) {
            std::rotate(loop.begin(), loop.begin() + 1, loop.end());
            first = std::min(first, loop);
        }
        ++same[first];
    }
    for (const auto &l : same)
        EXPECT_LE(l.second, 2) << "sections on one loop";

    // The opening carries a tune: the lead plays notes of several pitches before the first cut.
    std::set<int> lead = p.channels_of("lead");
    std::vector<int> notes;
    for (const musicmeter::Row &r : p.rows) {
        for (int ch : lead) {
            int n = r.cells[size_t(ch)].note;
            if (r.seconds * 1000 < sections[1].from && n >= 1 && n < 97)
                notes.push_back(n);
        }
    }
    std::printf("the opening's lead: %zu notes, %zu pitches\n", notes.size(),
                std::set<int>(notes.begin(), notes.end()).size());
    EXPECT_GE(notes.size(), 8u);
    EXPECT_GE(std::set<int>(notes.begin(), notes.end()).size(), 4u);

    // Chord changes inside sections (a cut's break and hit are meant) keep the pads' level.
    double worst = 0, at = 0;
    for (double t : musicmeter::pad_changes(p)) {
        bool at_cut = false;
        for (const Section &s : sections)
            at_cut = at_cut || std::fabs(t - s.from / 1000.0) < 0.2;
        double d = at_cut ? 0.0 : musicmeter::dip_db(p.pads, t);
        if (d > worst)
            worst = d, at = t;
    }
    std::printf("largest dip at a pad change %.1f dB at %.2f s\n", worst, at);
    EXPECT_LE(worst, 3.0) << "at " << at << " s";
}

// The cuts are not all reached the same way: breaks, swells and stops.
TEST_F(MusicGoalsTest, CutsAreReachedInThreeWays)
{
    std::set<std::string> kinds;
    for (size_t i = 1; i < sections.size(); ++i) {
        musicmeter::CutShape c = musicmeter::cut_shape(measured().lr, sections[i].from / 1000.0);
        std::printf("cut %.2f s: %s (last beat %+.1f dB, last 100 ms %+.1f dB)\n",
                    sections[i].from / 1000.0, c.kind.c_str(), c.last_beat_db, c.gap_db);
        kinds.insert(c.kind);
    }
    EXPECT_GE(kinds.size(), 3u);
}

// The moments the parts' own timelines mark, in part time: the statues' negative switching on
// and off, the second tunnel's torus and its inverted band appearing, the finale's title; each
// part's synced tracks read where the script starts it.
std::vector<std::pair<std::string, unsigned long>> picture_events(
    const std::vector<Section> &sections)
{
    auto start_of = [&](const char *part) {
        for (const Section &s : sections)
            if (s.part == part)
                return (unsigned long)s.from;
        ADD_FAILURE() << part << " is not in the script";
        return 0ul;
    };
    const unsigned long statues = start_of("part_statues"), tunnel2 = start_of("part_tunnel2"),
                        pic = start_of("part_pic");
    const part_statues::Tracks statues_tracks;
    const part_tunnel2::Tracks tunnel2_tracks;
    const part_pic::Tracks pic_tracks;
    std::vector<std::pair<std::string, unsigned long>> out;
    bool negative = false;
    for (unsigned long t = 0; t < 32000; ++t) {
        bool now = part_statues::negative(statues_tracks, statues, t, negative);
        if (now != negative)
            out.push_back({"part_statues", t});
        negative = now;
    }
    auto first = [&](const char *part, auto shown) {
        for (unsigned long t = 0; t < 40000; ++t) {
            if (shown(t)) {
                out.push_back({part, t});
                return;
            }
        }
    };
    first("part_tunnel2",
          [&](unsigned long t) { return part_tunnel2::torus_shown(tunnel2_tracks, tunnel2, t); });
    first("part_tunnel2", [&](unsigned long t) {
        Vector2 a, b;
        return part_tunnel2::negative_band(tunnel2_tracks, tunnel2, t, a, b);
    });
    first("part_pic", [&](unsigned long t) { return part_pic::title_shown(pic_tracks, pic, t); });
    return out;
}

TEST_F(MusicGoalsTest, PicturesEventsGetAccents)
{
    std::vector<std::pair<std::string, unsigned long>> events = picture_events(sections);
    ASSERT_EQ(events.size(), 5u) << "two negative switches, torus, band, title";
    int heard = 0;
    for (const Section &s : sections) {
        for (const auto &e : events) {
            if (e.first != s.part || s.from + e.second >= s.to)
                continue;
            double at = (s.from + e.second) / 1000.0;
            musicmeter::Onset o = musicmeter::onset(measured().lr, at);
            std::printf("%s at %.3f s: rise %.1f dB at %+.0f ms\n", e.first.c_str(), at, o.rise_db,
                        o.at_ms);
            EXPECT_GE(o.rise_db, 6.0) << e.first << " at " << at << " s";
            ++heard;
        }
    }
    EXPECT_EQ(heard, 5);
    // The content maker's table of those moments is the parts' own.
    std::vector<std::pair<std::string, unsigned long>> table;
    for (const PartEvents &e : PART_EVENTS)
        for (int k = 0; k < e.count; ++k)
            table.push_back({e.part, (unsigned long)e.ms[k]});
    ASSERT_EQ(table.size(), events.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].first, events[i].first);
        EXPECT_NEAR(double(table[i].second), double(events[i].second), 50.0) << table[i].first;
    }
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
