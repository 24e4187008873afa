// The show linked to a sync-tracker editor played by the test over TCP: the editor's keys reach
// the next frame, its cursor seeks the show, its pause pauses it, its export writes the track
// files; the show's row goes back while it plays; the editor going away stops nothing, and the
// show takes the next editor's keys. Without --sync the show opens no socket.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dsys/part.h"
#include "dsys/sync/trackfile.h"
#include "showcontent.h"
#include "showsession.h"
#include "showtracks.h"
#include "support/capture_helpers.h"
#include "support/editorpeer.h"
#include "support/faketick.h"
#include "support/glcontext.h"

namespace {

namespace ep = editorpeer;
using dsys::sync::Key;

const int W = 160, H = 120;

std::vector<std::uint8_t> last_picture;
void grab_before_flip()
{
    last_picture.assign(std::size_t(W) * H * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, last_picture.data());
}
std::vector<unsigned long> seeks;

std::uint32_t track_index(const std::string &name)
{
    const std::vector<dsys::sync::Track> &tracks = showtracks::show_tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].name() == name)
            return std::uint32_t(i);
    ADD_FAILURE() << "no track " << name;
    return 0;
}

// The inodes of the process's TCP and UDP sockets, from its descriptors and the kernel's tables.
std::set<unsigned long> inet_sockets()
{
    std::set<unsigned long> open;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(d)) {
            char link[256];
            const std::string path = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
            if (n <= 0)
                continue;
            link[n] = '\0';
            unsigned long inode;
            if (std::sscanf(link, "socket:[%lu]", &inode) == 1)
                open.insert(inode);
        }
        closedir(d);
    }
    std::set<unsigned long> inet;
    for (const char *table : {"tcp", "tcp6", "udp", "udp6"}) {
        std::ifstream in(std::string("/proc/self/net/") + table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            unsigned long inode = 0;
            for (int i = 0; i < 10 && fields >> field; ++i)
                if (i == 9)
                    inode = std::stoul(field);
            if (open.count(inode))
                inet.insert(inode);
        }
    }
    return inet;
}

unsigned long inode_of(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

class SyncShow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(capture_test::enter_small_show("sync_show"), "");
        // The export writes into a track folder of the test's own, not through a link into the
        // generated show.
        std::error_code ec;
        const std::filesystem::path tracks = "data/sync";
        if (std::filesystem::is_symlink(tracks, ec)) {
            const std::filesystem::path generated = std::filesystem::read_symlink(tracks, ec);
            std::filesystem::remove(tracks, ec);
            std::filesystem::copy(generated, tracks, ec);
        }
        glcontext::pin_gl_driver();
        ShowDesc desc;
        desc.time = &faketick::source;
        desc.before_flip = grab_before_flip;
        desc.on_seek = [](unsigned long ms) { seeks.push_back(ms); };
        show = std::make_unique<Show>(desc);
        ASSERT_EQ(show->start(), 0);
        up = true;
    }
    static void TearDownTestSuite() { show.reset(); }
    void SetUp() override { ASSERT_TRUE(up); }

    static std::unique_ptr<ShowSession> linked(std::uint16_t port)
    {
        ShowOptions o;
        o.dev = o.sync = true;
        o.sync_host = "127.0.0.1";
        o.sync_port = port;
        return std::make_unique<ShowSession>(*show, o);
    }
    static void pass() { ASSERT_TRUE(show->pass()); }
    // The editor's greeting answered, and every track asked for in the table's order.
    static void greet(int fd)
    {
        std::string asked;
        for (const dsys::sync::Track &t : showtracks::show_tracks())
            asked += ep::get_track(t.name());
        const std::string hello = "hello, synctracker!";
        ASSERT_EQ(ep::read_while(fd, hello.size(), pass), hello);
        ASSERT_TRUE(ep::send_all(fd, "hello, demo!"));
        // A playing show tells its row at once after them.
        EXPECT_EQ(ep::read_while(fd, asked.size(), pass).substr(0, asked.size()), asked);
    }
    static std::unique_ptr<Show> show;
    static bool up;
};
std::unique_ptr<Show> SyncShow::show;
bool SyncShow::up = false;

TEST_F(SyncShow, TheEditorDrivesTheShowAndItsKeysReachTheNextFrame)
{
    const std::uint32_t blur = track_index("volsph:blur");
    ep::Listener editor;
    faketick::now = 1000000;
    StderrCapture err;
    std::unique_ptr<ShowSession> s = linked(editor.port);
    const std::string where = "127.0.0.1:" + std::to_string(editor.port);
    int fd = editor.accept_while(pass, 5);
    ASSERT_GE(fd, 0);
    greet(fd);
    EXPECT_TRUE(s->sync()->connected());
    EXPECT_EQ(s->display()->link_state(), "sync: connected to " + where);
    // The editor's keys replace the shipped ones: it has none for this track yet.
    EXPECT_TRUE(showtracks::show_tracks()[blur].keys().empty());

    // As the editor greets a demo: paused, at its cursor (the lava ball alone, at 125 s).
    seeks.clear();
    ASSERT_TRUE(ep::send_all(fd, ep::pause(true) + ep::set_row(1000)));
    pass();
    EXPECT_TRUE(show->paused());
    EXPECT_EQ(seeks, (std::vector<unsigned long>{125000}));
    EXPECT_EQ(s->range().now(), 125000ul);
    const std::vector<std::uint8_t> without = last_picture;

    // A key changes the very next frame; deleting it brings the picture back.
    ASSERT_TRUE(ep::send_all(fd, ep::set_key(blur, 1000, 3.0f, dsys::sync::STEP)));
    pass();
    EXPECT_NE(last_picture, without);
    ASSERT_TRUE(ep::send_all(fd, ep::delete_key(blur, 1000)));
    pass();
    EXPECT_EQ(last_picture, without);

    // Playing, the show tells the editor its row whenever it changes, and only then.
    ep::read_some(fd);
    ASSERT_TRUE(ep::send_all(fd, ep::pause(false)));
    pass();
    EXPECT_FALSE(show->paused());
    pass();
    faketick::now += 260;  // two rows on
    pass();
    pass();
    EXPECT_EQ(ep::read_some(fd), ep::set_row(1000) + ep::set_row(1002));

    // The export writes every track's file once, with the editor's keys.
    ASSERT_TRUE(
        ep::send_all(fd, ep::set_key(blur, 8, 0.5f, dsys::sync::LINEAR) + ep::save_tracks()));
    std::string said;
    {
        StderrCapture export_err;
        pass();
        said = export_err.finish();
    }
    const std::size_t n = showtracks::show_tracks().size();
    EXPECT_EQ(said, "sync: wrote " + std::to_string(n) + " tracks to data/sync/\n");
    std::vector<Key> written;
    EXPECT_EQ(
        dsys::sync::read_track_file(
            dsys::sync::track_file_path(showcontent::SYNC_TRACK_BASE, "volsph:blur"), written),
        "");
    EXPECT_EQ(written, (std::vector<Key>{{8, 0.5f, dsys::sync::LINEAR}}));
    // Keys set after the export stay: the working mode's reload does not take the files just
    // written back over the editor's keys.
    ASSERT_TRUE(ep::send_all(fd, ep::set_key(blur, 12, 2.0f, dsys::sync::STEP)));
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
         std::chrono::steady_clock::now() < end;) {
        pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<Key> edited = {{8, 0.5f, dsys::sync::LINEAR}, {12, 2.0f, dsys::sync::STEP}};
    EXPECT_EQ(showtracks::show_tracks()[blur].keys(), edited);

    // The editor goes away: the show plays on with the keys it has, and says so on the picture.
    close(fd);
    pass();
    EXPECT_FALSE(s->sync()->connected());
    EXPECT_EQ(s->display()->link_state(), "sync: waiting for " + where);
    const std::string closed =
        "sync: the editor closed the link; the keys stay, the link is tried again every 2 s";
    EXPECT_EQ(s->working()->shown_problem(), closed);
    const unsigned long before = s->range().now();
    faketick::now += 500;
    pass();
    EXPECT_EQ(s->range().now(), before + 500);
    EXPECT_EQ(showtracks::show_tracks()[blur].keys(), edited);

    // The next editor is found again, and its keys are the ones played.
    fd = editor.accept_while(pass, 5);
    ASSERT_GE(fd, 0);
    greet(fd);
    ASSERT_TRUE(ep::send_all(fd, ep::set_key(blur, 4, 1.5f, dsys::sync::STEP)));
    pass();
    EXPECT_EQ(showtracks::show_tracks()[blur].keys(), (std::vector<Key>{{4, 1.5f, 0}}));
    EXPECT_EQ(s->working()->shown_problem(), "");

    // An export that cannot be written says so on the picture, and the show plays on.
    std::filesystem::rename("data/sync", "data/sync.kept");
    std::ofstream("data/sync") << "not a folder";
    ASSERT_TRUE(ep::send_all(fd, ep::save_tracks()));
    pass();
    const std::string unwritten = s->working()->shown_problem();
    std::filesystem::remove("data/sync");
    std::filesystem::rename("data/sync.kept", "data/sync");
    EXPECT_EQ(unwritten.rfind("sync: the track files could not be written to data/sync/: ", 0), 0u)
        << unwritten;
    EXPECT_TRUE(s->sync()->connected());
    close(fd);
    pass();
    s.reset();
    showtracks::ship_keys();

    // Each change of the link's state is one line.
    std::vector<std::string> lines;
    std::istringstream text(err.finish());
    for (std::string l; std::getline(text, l);)
        if (l.compare(0, 5, "sync:") == 0)
            lines.push_back(l);
    const std::string connected = "sync: connected to the editor at " + where;
    EXPECT_EQ(lines, (std::vector<std::string>{connected, closed, connected, unwritten, closed}));
}

TEST_F(SyncShow, OnlyTheLinkedShowOpensASocket)
{
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        faketick::now = 2000000;
        StderrCapture err;
        ep::Listener editor;
        std::set<unsigned long> the_tests = {inode_of(editor.fd)};
        std::unique_ptr<ShowSession> s;
        if (sync) {
            s = linked(editor.port);
            const int fd = editor.accept_while(pass, 5);
            ASSERT_GE(fd, 0);
            the_tests.insert(inode_of(fd));
            pass();
        } else {
            ShowOptions o;
            o.dev = true;
            s = std::make_unique<ShowSession>(*show, o);
            for (int i = 0; i < 5; ++i)
                pass();
        }
        std::set<unsigned long> the_shows;
        for (unsigned long inode : inet_sockets())
            if (!the_tests.count(inode))
                the_shows.insert(inode);
        EXPECT_EQ(the_shows.size(), sync ? 1u : 0u);
        s.reset();
        err.finish();
    }
}

}  // namespace
