// The show and the capture tool linked to the public sync-tracker editor, built and run as a
// user would: the editor serves every track of the show's document; a capture with its keys is
// the capture of its exported files, and one changed key changes only the frames it reaches;
// under the test's X server a person's keys at the editor (driven by xdotool) pause and move the
// show, key a value, export it for a plain run, and the editor killed and started again is found
// again while the show plays on. Skipped, with one line, when the editor cannot be built.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsys/part.h"
#include "dsys/sync/rocketdoc.h"
#include "dsys/sync/synclink.h"
#include "dsys/sync/trackfile.h"
#include "showcontent.h"
#include "showsession.h"
#include "showtracks.h"
#include "support/capture_helpers.h"
#include "support/faketick.h"
#include "support/glcontext.h"
#include "support/rocketeditor.h"

namespace {

namespace fs = std::filesystem;
using dsys::sync::Key;
using dsys::sync::Track;

// Before any thread starts: the editor's port 1338 is this program's alone.
const bool own_network = rocketeditor::enter_own_network();

const int W = 160, H = 120;
const char *SMALL_CONF =
    "fullscreen = false\nresolution = 160x120\nbpp = 32\nzbuffer = 24\nstencil = 8\n";
// The lava ball alone, whose blur is a track.
const char *LAVA_SCRIPT = "0 start_part volsph\n60000 end.\n";
const std::string EDITOR_AT = "127.0.0.1:1338";

// A show folder of the test's own, with a track folder of its own (never the generated show's).
std::string lava_show(const std::string &name)
{
    const std::string dir = capture_test::make_show(
        (fs::path(ORVALIS_BUILD_DIR) / "testwork" / "sync_editor_show_test" / name).string(),
        LAVA_SCRIPT, SMALL_CONF);
    std::error_code ec;
    const fs::path tracks = fs::path(dir) / "data" / "sync";
    fs::remove(tracks, ec);  // a link into the generated show
    fs::create_directories(tracks, ec);
    for (const Track &t : showtracks::show_tracks())
        dsys::sync::write_track_file(
            dsys::sync::track_file_path(dir + "/" + showcontent::SYNC_TRACK_BASE, t.name()),
            t.keys());
    return dir;
}

std::string write_document(const std::string &path, const std::vector<Track> &tracks)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << dsys::sync::rocket_document(tracks, 1360);
    return path;
}

void write_track_files(const std::string &dir, const std::vector<Track> &tracks)
{
    for (const Track &t : tracks)
        ASSERT_EQ(
            dsys::sync::write_track_file(
                dsys::sync::track_file_path(dir + "/" + showcontent::SYNC_TRACK_BASE, t.name()),
                t.keys()),
            "");
}

// The frames at 1 fps from 1 s to 5 s (rows 8, 16, ..., 40), as the capture tool writes them.
std::vector<capture_test::Picture> capture_rows(const std::string &dir,
                                                std::vector<std::string> extra = {})
{
    static int serial = 0;
    const std::string out = dir + "/frames" + std::to_string(serial++);
    std::vector<std::string> args = {"--fps", "1", "--from", "1000", "--to", "5000", "--out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    const capture_test::RunResult r = capture_test::run_capture(args, dir, {}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<capture_test::Picture> frames;
    for (int k = 1; k <= 5; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", k);
        frames.push_back(capture_test::read_png(out + name));
        EXPECT_FALSE(frames.back().empty()) << out << name;
    }
    return frames;
}

std::size_t track_index(const std::string &name)
{
    const std::vector<Track> &tracks = showtracks::show_tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].name() == name)
            return i;
    ADD_FAILURE() << "no track " << name;
    return 0;
}

class EditorShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (rocketeditor::program().empty())
            GTEST_SKIP() << "the sync-tracker editor could not be built (see peer-build.log)";
        if (!own_network)
            std::fprintf(stderr, "(no network of the test's own: the machine's port 1338)\n");
    }
};

TEST_F(EditorShow, TheEditorsKeysCaptureAsTheirTrackFilesAndAChangedKeyOnlyWhereItReaches)
{
    const std::string dir = lava_show("linked_capture");

    // The show's document serves every track with the keys it ships.
    {
        const fs::path generated = fs::path(capture_test::show_dir()) / "data" / "brakmoor.rocket";
        const std::string doc = fs::exists(generated) ? generated.string()
                                                      : write_document(dir + "/shipped.rocket",
                                                                       showtracks::show_tracks());
        rocketeditor::Editor editor(doc, "offscreen");
        std::vector<Track> tracks;
        for (const Track &t : showtracks::show_tracks())
            tracks.emplace_back(t.name());
        dsys::sync::SyncLink link("127.0.0.1", dsys::sync::DEFAULT_SYNC_PORT, &tracks, {},
                                  [](const std::string &) {});
        ASSERT_TRUE(link.fetch(std::chrono::milliseconds(500), std::chrono::seconds(20)));
        for (std::size_t i = 0; i < tracks.size(); ++i)
            EXPECT_EQ(tracks[i].keys(), showtracks::show_tracks()[i].keys()) << tracks[i].name();
    }

    // The blur rises from row 16 and falls back by row 32.
    std::vector<Track> edited = showtracks::show_tracks();
    const std::size_t blur = track_index("volsph:blur");
    edited[blur].set_keys({{0, 0.2f, dsys::sync::STEP},
                           {16, 0.6f, dsys::sync::LINEAR},
                           {32, 0.2f, dsys::sync::STEP}});
    write_track_files(dir, edited);
    const std::vector<capture_test::Picture> plain = capture_rows(dir);
    std::vector<capture_test::Picture> linked, changed;
    {
        rocketeditor::Editor editor(write_document(dir + "/edited.rocket", edited), "offscreen");
        linked = capture_rows(dir, {"--sync", EDITOR_AT});
    }
    edited[blur].set_key({16, 1.5f, dsys::sync::LINEAR});
    {
        rocketeditor::Editor editor(write_document(dir + "/changed.rocket", edited), "offscreen");
        changed = capture_rows(dir, {"--sync", EDITOR_AT});
    }
    const bool reached[] = {false, true, true, false, false};  // rows 8, 16, 24, 32, 40
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("row " + std::to_string(8 * (k + 1)));
        EXPECT_EQ(linked[k].rgb, plain[k].rgb);
        EXPECT_EQ(changed[k].rgb != linked[k].rgb, reached[k]);
    }
}

// ---- a person at the editor ----

// xdotool's words, and what it printed; "" when it failed.
std::string xdo(const std::string &args)
{
    std::string out;
    if (std::FILE *p = popen(("xdotool " + args + " 2>/dev/null").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        if (pclose(p) != 0)
            return "";
    }
    return out.empty() ? "ok" : out;
}

std::vector<std::uint8_t> last_picture;
void grab_before_flip()
{
    last_picture.assign(std::size_t(W) * H * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, last_picture.data());
}

// GL's rows run from the bottom up, a PNG's from the top down.
std::vector<std::uint8_t> top_down(const std::vector<std::uint8_t> &gl)
{
    std::vector<std::uint8_t> rows(gl.size());
    for (int y = 0; y < H; ++y)
        std::copy_n(&gl[std::size_t(H - 1 - y) * W * 3], W * 3, &rows[std::size_t(y) * W * 3]);
    return rows;
}

TEST_F(EditorShow, APersonAtTheEditorDrivesTheShowAndExportsWhatAPlainRunDraws)
{
    if (!std::getenv("DISPLAY") || xdo("version").empty())
        GTEST_SKIP() << "needs an X server and xdotool";
    const std::string dir = lava_show("person");
    const std::size_t blur = track_index("volsph:blur");
    const std::vector<Track> shipped = showtracks::show_tracks();
    const std::string doc = write_document(dir + "/doc.rocket", shipped);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    glcontext::pin_gl_driver();
    ShowDesc desc;
    desc.time = &faketick::source;
    desc.before_flip = grab_before_flip;
    Show show(desc);
    faketick::now = 0;
    ASSERT_EQ(show.start(), 0);
    ShowOptions o;
    o.dev = o.sync = true;
    o.sync_host = "127.0.0.1";
    std::unique_ptr<ShowSession> s = std::make_unique<ShowSession>(show, o);
    const std::vector<Track> &tracks = showtracks::show_tracks();
    // The show's passes until `done`, within `seconds`.
    const auto pass_until = [&show](const std::function<bool()> &done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (!show.pass())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };

    auto editor = std::make_unique<rocketeditor::Editor>(doc, "xcb");
    std::string window;
    const auto find_window = [&] {
        window = xdo("search --onlyvisible --pid " + std::to_string(editor->pid));
        window = window == "ok" ? "" : window.substr(0, window.find('\n'));
        return !window.empty();
    };
    ASSERT_TRUE(pass_until(find_window)) << "no editor window";
    ASSERT_TRUE(pass_until([&] { return s->sync()->connected(); }));
    // Greeted as the editor greets: paused at its cursor, with its keys.
    ASSERT_TRUE(pass_until([&] { return show.paused() && !tracks[blur].keys().empty(); }));
    EXPECT_EQ(tracks[blur].keys(), shipped[blur].keys());
    ASSERT_NE(xdo("windowfocus --sync " + window), "");

    // Space plays and pauses.
    xdo("key space");
    EXPECT_TRUE(pass_until([&] { return !show.paused(); }));
    xdo("key space");
    EXPECT_TRUE(pass_until([&] { return show.paused(); }));

    // Page Down moves the cursor, and the show with it.
    xdo("key Next");
    EXPECT_TRUE(pass_until([&] { return s->range().now() > 0; }));
    const unsigned long at = s->range().now();
    EXPECT_EQ(at % 125, 0u);
    const std::uint32_t row = std::uint32_t(at / 125);
    pass_until([] { return false; }, 0.1);
    const std::vector<std::uint8_t> before = last_picture;

    // A value typed at the cursor, on the lava ball's page of tracks (Ctrl+Tab from the first,
    // the tracks of no group), is a key there, and the picture at that row changes.
    xdo("key ctrl+Tab");
    xdo("key 3 Return");
    EXPECT_TRUE(pass_until([&] {
        for (const Key &k : tracks[blur].keys())
            if (k.row == row && k.value == 3.0f)
                return true;
        return false;
    }));
    pass_until([] { return false; }, 0.1);
    const std::vector<std::uint8_t> keyed = last_picture;
    EXPECT_NE(keyed, before);

    // Ctrl+E writes every track file, with the key typed.
    const std::string blur_file =
        dsys::sync::track_file_path(showcontent::SYNC_TRACK_BASE, tracks[blur].name());
    xdo("key ctrl+e");
    std::vector<Key> exported;
    EXPECT_TRUE(pass_until([&] {
        return dsys::sync::read_track_file(blur_file, exported) == "" &&
               exported == tracks[blur].keys();
    }));

    // The editor killed while the show plays: it plays on, and finds the editor started again.
    xdo("key space");
    ASSERT_TRUE(pass_until([&] { return !show.paused(); }));
    editor->stop();
    ASSERT_TRUE(pass_until([&] { return !s->sync()->connected(); }));
    const unsigned long playing_from = s->range().now();
    faketick::now += 1000;
    ASSERT_TRUE(show.pass());
    EXPECT_EQ(s->range().now(), playing_from + 1000);
    editor = std::make_unique<rocketeditor::Editor>(doc, "xcb");
    EXPECT_TRUE(pass_until([&] { return s->sync()->connected(); }));
    // Its keys again: the document's, without the key typed into the editor that went.
    EXPECT_TRUE(pass_until([&] { return tracks[blur].keys() == shipped[blur].keys(); }));
    editor.reset();
    s.reset();
    show.shut_down();
    showtracks::ship_keys();

    // A plain run plays the exported files: its frame at that row is the linked run's.
    const std::string out = dir + "/plain";
    const capture_test::RunResult r = capture_test::run_capture(
        {"--fps", "8", "--from", std::to_string(at), "--to", std::to_string(at), "--out", out}, dir,
        {}, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06u.png", row);
    EXPECT_EQ(capture_test::read_png(out + name).rgb, top_down(keyed));
}

}  // namespace
