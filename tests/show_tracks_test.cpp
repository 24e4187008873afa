// The show's synced tracks without a window: the shipped keys give the values the parts had as
// constants, their formulas keep their float arithmetic through the tracks, edited keys move the
// events on the demo's rows, the track files' names agree with the list of generated files, and
// a missing or damaged file is one line and the shipped keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dsys/sync/trackfile.h"
#include "dsys/timeline.h"
#include "part_hairy_timeline.h"
#include "part_start_timeline.h"
#include "part_volsph_timeline.h"
#include "showcontent.h"
#include "showtracks.h"
#include "support/runcommand.h"

namespace {

namespace sc = showcontent;
namespace fs = std::filesystem;
using dsys::sync::Key;
using dsys::sync::Track;
using showtracks::PartClock;

dsys::sync::Track &track_named(const std::string &name)
{
    for (Track &t : showtracks::show_tracks())
        if (t.name() == name)
            return t;
    ADD_FAILURE() << "no track " << name;
    static Track none;
    return none;
}

// Every case puts the keys back as shipped.
class ShowTracks : public testing::Test {
protected:
    void TearDown() override { showtracks::ship_keys(); }
};

TEST_F(ShowTracks, ShippedKeysGiveTheValuesThePartsHadAsConstants)
{
    struct Case {
        const char *track;
        unsigned long start;  // where the script starts the part
        unsigned long T;  // part time
        float value;
    };
    const unsigned long S = sc::start::SCRIPT_START_MS, H = sc::hairy::SCRIPT_START_MS,
                        V = sc::volsph::SCRIPT_START_MS, U = sc::tunnel::SCRIPT_START_MS;
    const Case cases[] = {
        {sc::start::CENTRE_FADE, S, 1999, 0},
        {sc::start::CENTRE_FADE, S, 2000, 1},
        {sc::start::CENTRE_FADE, S, 5999, 1},
        {sc::start::CENTRE_FADE, S, 6000, 0},
        {sc::start::FIRST_BLUR, S, 6999, 0},
        {sc::start::FIRST_BLUR, S, 7000, 1},
        {sc::start::FIRST_BLUR, S, 10999, 1},
        {sc::start::FIRST_BLUR, S, 11000, 0},
        {sc::start::SECOND_BLUR, S, 17999, 0},
        {sc::start::SECOND_BLUR, S, 18000, 1},
        {sc::start::SECOND_BLUR, S, 20999, 1},
        {sc::start::BLUR_PEAK, S, 9000, 2.0f},
        {sc::start::ORBITERS, S, 11999, 0},
        {sc::start::ORBITERS, S, 12000, 1},
        {sc::start::ORBITERS, S, 14000, 2},
        {sc::start::ORBITERS, S, 16000, 3},
        {sc::hairy::PULSE, H, 2999, 0},
        {sc::hairy::PULSE, H, 3000, 1},
        {sc::hairy::SPEED, H, 2999, 1.0f},
        {sc::hairy::SPEED, H, 3000, 14.0f},
        {sc::hairy::PULSE_DEPTH, H, 9000, 0.5f},
        {sc::hairy::PULSE_BASE, H, 9000, 0.8f},
        {sc::hairy::GREETINGS, H, 4999, 0},
        {sc::hairy::GREETINGS, H, 5000, 1},
        {sc::hairy::BLUR, H, 0, 0.2f},
        {sc::hairy::CAMERA_DISTANCE, H, 0, 10.0f},
        {sc::volsph::BLUR, V, 40000, 0.2f},
        {sc::volsph::CREDITS_ROLL, V, 999, 0},
        {sc::volsph::CREDITS_ROLL, V, 1000, 1},
        {sc::volsph::CREDIT_PACE, V, 5000, 1.2f},
        {sc::volsph::CREDIT_GAP, V, 5000, 2.5f},
        {sc::volsph::CAMERA_DISTANCE, V, 0, 6.0f},
        {sc::volsph::SPIN, V, 0, 1.0f},
        {sc::tunnel::ROLL, U, 9000, 1.0f},
        {sc::tunnel::ROLL_SPEED, U, 9000, 1.0f},
        {sc::tunnel::AMBIENT, U, 0, 0.2f},
        {sc::tunnel::OVERLAY_LEVEL, U, 17999, 1.0f},
        {sc::tunnel::LOOK_AHEAD, U, 0, 0.8f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.track << " at part time " << c.T);
        const Track &t = showtracks::show_track(c.track);
        EXPECT_EQ(showtracks::value_at(t, PartClock{c.start, c.T}), c.value);
        // The editor's formula in double gives the same there.
        EXPECT_EQ(float(t.value(showtracks::row_at(c.start + c.T))), c.value);
    }
}

// The linear tracks' values and the event stretches' progress, taken on part time in float, are
// bit for bit the formulas the parts had: the pictures stay as they were.
TEST_F(ShowTracks, StretchesKeepTheFormulasFloatArithmetic)
{
    const dsys::Window centre_ramp{2000, 8000}, first{7000, 11000}, second{18000, 21000};
    for (unsigned long T = 0; T < 21000; ++T) {
        SCOPED_TRACE(T);
        if (T >= 2000 && T < 6000) {
            ASSERT_EQ(part_start::centre_alpha(T), centre_ramp.progress(T));
        }
        if (first.contains(T)) {
            ASSERT_EQ(part_start::first_blur_amount(T), 2.0f * std::sin(PI * first.progress(T)));
        }
        if (second.contains(T)) {
            ASSERT_EQ(part_start::second_blur_amount(T), 2.0f * second.progress(T));
        }
    }
    // The credits' clock counts from their key: at 1000 ms of part time.
    EXPECT_EQ(part_volsph::credits_time(1000), 0ul);
    EXPECT_EQ(part_volsph::credits_time(4260), 3260ul);
}

// The keys are on the demo's rows: an edited key moves the event there, whatever the part's own
// time, and a part started late meets it earlier in its own time.
TEST_F(ShowTracks, EditedKeysMoveTheEventsOnTheDemosRows)
{
    const unsigned long H = sc::hairy::SCRIPT_START_MS;
    const std::uint32_t row_75s = 600;  // 75000 ms
    track_named(sc::hairy::GREETINGS).set_keys({{0, 0, 0}, {row_75s, 1, 0}});
    struct Case {
        unsigned long start, T;
        bool shown;
    } cases[] = {
        {H, 3999, false}, {H, 4000, true}, {H + 1000, 2999, false}, {H + 1000, 3000, true}};
    for (const Case &c : cases)
        EXPECT_EQ(part_hairy::greetings_shown(c.T, c.start), c.shown) << c.start << " " << c.T;

    // A stretch's progress runs between its keys: the first blur over rows 64..80 peaks at 9 s.
    track_named(sc::start::FIRST_BLUR).set_keys({{0, 0, 0}, {64, 1, 0}, {80, 0, 0}});
    EXPECT_FALSE(part_start::first_blur(7999));
    EXPECT_TRUE(part_start::first_blur(8000));
    EXPECT_FALSE(part_start::first_blur(10000));
    EXPECT_NEAR(part_start::first_blur_amount(9000), 2.0f, 1e-6f);
    // The credits' clock starts from the key that turns them on.
    track_named(sc::volsph::CREDITS_ROLL).set_keys({{0, 0, 0}, {940, 1, 0}});  // 117500 ms
    EXPECT_FALSE(part_volsph::credits_shown(1999));
    EXPECT_EQ(part_volsph::credits_time(2500), 500ul);

    showtracks::ship_keys();
    EXPECT_TRUE(part_hairy::greetings_shown(5000));
    EXPECT_FALSE(part_hairy::greetings_shown(4000));
}

// The list of generated files names every track's file as the reader opens it, and every track
// is named after the part of its row, once.
TEST(ShowTrackFiles, ListedAsTheReaderNamesThem)
{
    std::set<std::string> listed(std::begin(sc::GENERATED_FILES), std::end(sc::GENERATED_FILES));
    std::set<std::string> names;
    std::size_t i = 0;
    for (const sc::PartContent &p : sc::SHOW_PARTS)
        for (std::size_t k = 0; k < p.tracks.count; ++k, ++i) {
            const std::string name = p.tracks.first[k].name;
            SCOPED_TRACE(name);
            EXPECT_EQ(name.rfind(std::string(p.name) + ":", 0), 0u);
            EXPECT_TRUE(names.insert(name).second);
            const std::string path = dsys::sync::track_file_path(sc::SYNC_TRACK_BASE, name);
            EXPECT_EQ(sc::TRACK_FILES.files[i].path(), path);
            EXPECT_EQ(listed.count(path), 1u);
        }
    EXPECT_EQ(i, showtracks::show_tracks().size());
    EXPECT_EQ(listed.count(sc::ROCKET_DOCUMENT), 1u);
    // The encoding of a byte the file name does not keep.
    EXPECT_STREQ(sc::track_file("a b\xff:c").path(), "data/sync/brakmoor_a-20b-FF-3Ac.track");
}

// The keys are written from where the script starts each part: the script must agree.
TEST(ShowTrackFiles, TheScriptStartsThePartsWhereTheirKeysCountFrom)
{
    const char *dir = std::getenv("ORVALIS_SHOW_DIR");
    const fs::path show = dir ? dir : ORVALIS_BUILD_DIR "/show";
    std::ifstream in(show / sc::SCRIPT_FILE);
    std::map<std::string, unsigned long> starts;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        unsigned long ms;
        std::string command, name;
        if (words >> ms >> command >> name && command == "start_part" && !starts.count(name))
            starts[name] = ms;
    }
    // The lava ball runs under the name the script gives it.
    const std::pair<const char *, unsigned long> parts[] = {
        {sc::start::PART, sc::start::SCRIPT_START_MS},
        {sc::tunnel::PART, sc::tunnel::SCRIPT_START_MS},
        {sc::hairy::PART, sc::hairy::SCRIPT_START_MS},
        {"bg_volsph", sc::volsph::SCRIPT_START_MS}};
    for (const auto &p : parts) {
        ASSERT_EQ(starts.count(p.first), 1u) << p.first;
        EXPECT_EQ(starts[p.first], p.second) << p.first;
    }
}

// The generated show holds every track as shipped, and the editor's document every key.
TEST(ShowTrackFiles, TheContentMakerWritesEveryTrackAndTheDocument)
{
    const char *dir = std::getenv("ORVALIS_SHOW_DIR");
    const fs::path show = dir ? dir : ORVALIS_BUILD_DIR "/show";
    std::ifstream in(show / sc::ROCKET_DOCUMENT);
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(doc.empty());
    EXPECT_NE(doc.find("<tracks rows=\"1360\""), std::string::npos);  // to the script's "end."
    std::size_t at = 0;
    for (const sc::PartContent &p : sc::SHOW_PARTS)
        for (std::size_t k = 0; k < p.tracks.count; ++k) {
            const sc::TrackContent &t = p.tracks.first[k];
            SCOPED_TRACE(t.name);
            std::vector<Key> keys;
            EXPECT_EQ(
                dsys::sync::read_track_file(
                    (show / dsys::sync::track_file_path(sc::SYNC_TRACK_BASE, t.name)).string(),
                    keys),
                "");
            EXPECT_EQ(keys, std::vector<Key>(t.keys, t.keys + t.count));
            // In the table's order, each key with its row.
            at = doc.find("<track name=\"" + std::string(t.name) + "\"", at);
            ASSERT_NE(at, std::string::npos);
            for (std::size_t j = 0; j < t.count; ++j)
                EXPECT_NE(doc.find("<key row=\"" + std::to_string(t.keys[j].row) + "\"", at),
                          std::string::npos);
        }
}

// The maker's own change in the show folder (an export from the editor, a saved document) is
// kept and named when the content is made again; removed, the file is made anew.
TEST(ShowTrackFiles, TheContentMakerKeepsAnEditMadeInTheShowFolder)
{
    const std::string dir = "sync_show";
    std::system(("rm -rf '" + dir + "' '" + dir + ".sync-made'").c_str());
    const auto make = [&dir](int *status) {
        return run_command(std::string(ORVALIS_BUILD_DIR) + "/mkcontent '" + dir + "' sync 2>&1",
                           status);
    };
    const auto text = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    int status = 0;
    std::string said = make(&status);
    ASSERT_EQ(status, 0) << said;
    for (const std::string &rel :
         {dsys::sync::track_file_path(sc::SYNC_TRACK_BASE, sc::hairy::SPEED),
          std::string(sc::ROCKET_DOCUMENT)}) {
        SCOPED_TRACE(rel);
        const std::string shown = dir + "/" + rel;
        const std::string made = text(shown);
        ASSERT_FALSE(made.empty());
        said = make(&status);
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(said.find("edited"), std::string::npos) << said;

        const std::string edited = made + "x";
        std::ofstream(shown, std::ios::binary | std::ios::trunc) << edited;
        said = make(&status);
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(text(shown), edited);
        EXPECT_NE(said.find("mkcontent: " + shown +
                            " was edited in the show folder: it is kept as it is; the build "
                            "ships the keys of the part table in src/showcontent.h"),
                  std::string::npos)
            << said;

        fs::remove(shown);
        said = make(&status);
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(text(shown), made);
    }
}

// A missing or damaged file: one line naming it, and that track plays its shipped keys; a good
// file's keys replace the shipped ones.
TEST_F(ShowTracks, LoadingTakesGoodFilesAndNamesTheOthers)
{
    const fs::path dir = fs::absolute("load_tracks");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string base = (dir / "show").string();
    ASSERT_EQ(showtracks::write_track_files(base), "");

    const std::string damaged = dsys::sync::track_file_path(base, sc::hairy::SPEED);
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "abc";
    const std::string missing = dsys::sync::track_file_path(base, sc::volsph::SPIN);
    fs::remove(missing);
    const std::vector<Key> edited = {{570, 3.0f, dsys::sync::LINEAR}, {600, 5.0f, 0}};
    ASSERT_EQ(
        dsys::sync::write_track_file(dsys::sync::track_file_path(base, sc::tunnel::ROLL), edited),
        "");
    // Keys that are not shipped, to show which track takes the file's and which its own.
    for (const char *name : {sc::hairy::SPEED, sc::volsph::SPIN})
        track_named(name).set_keys({{0, 99.0f, 0}});

    std::vector<std::string> lines;
    const std::size_t read =
        showtracks::load_track_files(base, [&](const std::string &l) { lines.push_back(l); });
    EXPECT_EQ(read, showtracks::show_tracks().size() - 2);
    ASSERT_EQ(lines.size(), 2u);
    // In the table's order: the lava ball's tracks come first.
    EXPECT_EQ(lines[0].rfind(missing + ": ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(damaged + ": ", 0), 0u) << lines[1];
    for (const std::string &l : lines)
        EXPECT_NE(l.find("; playing its shipped keys"), std::string::npos) << l;
    EXPECT_EQ(showtracks::show_track(sc::hairy::SPEED).value(600), 14.0);
    EXPECT_EQ(showtracks::show_track(sc::volsph::SPIN).value(1000), 1.0);
    EXPECT_EQ(showtracks::show_track(sc::tunnel::ROLL).keys(), edited);

    // No folder of track files at all: one line for the folder, and every shipped key.
    lines.clear();
    EXPECT_EQ(showtracks::load_track_files((dir / "none" / "show").string(),
                                           [&](const std::string &l) { lines.push_back(l); }),
              0u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (dir / "none").generic_string() +
                            "/: no such folder; every track plays its shipped keys");
    EXPECT_EQ(showtracks::show_track(sc::tunnel::ROLL).value(600), 1.0);
}

}  // namespace
