// The sync-tracker link against an editor played by the test over a socket pair and over TCP on
// the loopback: the greeting, a GET_TRACK per track in order, every editor command, the row sent
// while playing, bytes that are not the protocol, and a reconnect after the editor went away.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "dsys/sync/synclink.h"
#include "support/editorpeer.h"

namespace {

using dsys::sync::Key;
using dsys::sync::SyncLink;
using dsys::sync::Track;

using editorpeer::be32;
using editorpeer::get_track;
using editorpeer::Listener;
using editorpeer::read_some;
using editorpeer::set_key;

// ASSERT_TRUE needs a function returning void, hence this wrapper. A failure here leaves only the
// wrapper: the calling test is marked failed but runs on, so its next checks may fail too.
void send_all(int fd, const std::string &bytes)
{
    ASSERT_TRUE(editorpeer::send_all(fd, bytes));
}

// Plays the editor's side for one SyncLink. The hooks and the log callback hold this object's
// address and the link holds that of tracks, so an Editor must stay where it was built; the
// unique_ptr member and the declared destructor rule out copies and moves. link is declared last
// so that it is destroyed before the vectors it writes to.
struct Editor {
    // The first track starts with a key so that a test can see the connection empty it; the second
    // starts without one.
    std::vector<Track> tracks = {Track("part_pic:glow", {{0, 1.0f, 0}}), Track("volsph:fade")};
    std::vector<std::string> calls;
    std::vector<std::string> said;
    bool playing = false;
    // Stays -1 until a test stores its end of a socket pair here, and the destructor closes it
    // only then. The other end is handed to the link and is not closed by the test.
    int editor_fd = -1;
    std::unique_ptr<SyncLink> link;

    Editor()
    {
        dsys::sync::SyncHooks hooks;
        hooks.pause = [this](bool p) { calls.push_back(p ? "pause" : "play"); };
        hooks.set_row = [this](std::uint32_t r) { calls.push_back("row " + std::to_string(r)); };
        hooks.is_playing = [this] { return playing; };
        hooks.save_tracks = [this] { calls.push_back("save"); };
        link = std::make_unique<SyncLink>("127.0.0.1", 1, &tracks, hooks,
                                          [this](const std::string &l) { said.push_back(l); });
    }
    ~Editor()
    {
        if (editor_fd >= 0)
            close(editor_fd);
    }
    // Over a socket pair, greeted.
    void attach()
    {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        link->attach(pair[0]);
        editor_fd = pair[1];
        // Everything runs on one thread, so each side moves only when called. This update sends
        // the link's greeting; the one after the answer reads "hello, demo!", marks the link
        // connected and sends the track requests, which stay unread for the caller.
        link->update(0);
        ASSERT_EQ(read_some(editor_fd), "hello, synctracker!");
        send_all(editor_fd, "hello, demo!");
        link->update(0);
        ASSERT_TRUE(link->connected());
    }
};

TEST(SyncLink, GreetsAsksForEveryTrackInOrderAndTakesTheEditorsCommands)
{
    Editor e;
    e.attach();
    // The requests follow the order of the tracks vector, and later commands name a track by that
    // position: 0 is part_pic:glow, 1 is volsph:fade.
    EXPECT_EQ(read_some(e.editor_fd), get_track("part_pic:glow") + get_track("volsph:fade"));
    // The editor's keys replace the ones held: it sends none for a key it does not have.
    EXPECT_TRUE(e.tracks[0].keys().empty());
    EXPECT_EQ(e.said, (std::vector<std::string>{"sync: connected to the editor at 127.0.0.1:1"}));

    // As the editor sends them after the tracks are asked for; a command cut between two reads
    // waits for its rest.
    const std::string key = set_key(1, 16, 0.75f, 2);
    // Three commands in one write: 4 with a 1 pauses, 3 with a big-endian number sets row 32, and
    // the first six bytes of a key command end the read. The first two must act at once while
    // track 1 stays empty.
    send_all(e.editor_fd, std::string("\4\1") + "\3" + be32(32) + key.substr(0, 6));
    e.link->update(0);
    EXPECT_EQ(e.calls, (std::vector<std::string>{"pause", "row 32"}));
    EXPECT_TRUE(e.tracks[1].keys().empty());
    // The rest of the cut command comes first and completes the key at row 16. Then track 0 gets
    // row 4, command 1 deletes its row 0, where connecting left no key, 5 saves, and 4 with a zero
    // byte plays. That byte is built with std::string(1, '\0') because a C string would end at it.
    send_all(e.editor_fd, key.substr(6) + set_key(0, 4, -3.0f, 3) + std::string("\1") + be32(0) +
                              be32(0) + "\5" + "\4" + std::string(1, '\0'));
    e.link->update(0);
    EXPECT_EQ(e.calls, (std::vector<std::string>{"pause", "row 32", "save", "play"}));
    EXPECT_EQ(e.tracks[1].keys(), (std::vector<Key>{{16, 0.75f, 2}}));
    EXPECT_EQ(e.tracks[0].keys(), (std::vector<Key>{{4, -3.0f, 3}}));  // row 0 deleted
    EXPECT_TRUE(e.link->connected());

    // While the demo plays its row goes to the editor, once per change.
    EXPECT_EQ(read_some(e.editor_fd), "");
    e.playing = true;
    e.link->update(7);
    e.link->update(7);
    e.link->update(9);
    // Three updates give two messages: the second 7 repeats the row last sent. Row 12, given after
    // playing turns false, sends nothing.
    EXPECT_EQ(read_some(e.editor_fd), "\3" + be32(7) + "\3" + be32(9));
    e.playing = false;
    e.link->update(12);
    EXPECT_EQ(read_some(e.editor_fd), "");
}

TEST(SyncLink, BytesThatAreNotTheProtocolDropTheLinkAndKeepTheKeys)
{
    const float nan = std::nanf("");
    struct Case {
        const char *what;
        std::string bytes;
        const char *line;
    };
    // The bad values sit just outside the range where there is one: track 2 with two tracks held,
    // interpolation 4 where 3 is the highest.
    const Case cases[] = {
        {"unknown command", "\x09", "command byte 9 is not the protocol"},
        {"GET_TRACK from the editor", get_track("x"), "command byte 2 is not the protocol"},
        {"track out of range", set_key(2, 0, 1.0f, 0), "track 2 is out of range (2 tracks)"},
        {"delete out of range", std::string("\1") + be32(7) + be32(0),
         "track 7 is out of range (2 tracks)"},
        {"interpolation 4", set_key(0, 0, 1.0f, 4), "interpolation 4 is not the protocol"},
        {"not a number", set_key(0, 0, nan, 0), "a key's value is not a finite number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh link for each case, so said holds exactly two lines: connected, then the reason
        // for the drop.
        Editor e;
        e.attach();
        read_some(e.editor_fd);
        // Good keys first, then the fault in the same read.
        send_all(e.editor_fd, set_key(0, 0, 1.0f, 0) + set_key(1, 3, 2.0f, 1) + c.bytes);
        e.link->update(0);
        EXPECT_FALSE(e.link->connected());
        ASSERT_EQ(e.said.size(), 2u);
        EXPECT_EQ(e.said[1], std::string("sync: ") + c.line +
                                 "; the keys stay, the link is tried again every 2 s");
        EXPECT_EQ(e.tracks[1].keys(), (std::vector<Key>{{3, 2.0f, 1}}));
        // Two of the faulty commands, interpolation 4 and not a number, aim at this same track and
        // row. The good key still standing shows that a refused command changes nothing, while
        // those before it in the read have taken effect.
        EXPECT_EQ(e.tracks[0].keys(), (std::vector<Key>{{0, 1.0f, 0}}));
    }
    // A greeting that is not the editor's.
    Editor e;
    // Attached by hand, since Editor::attach() sends the right greeting and asserts a connection.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    e.link->attach(pair[0]);
    e.editor_fd = pair[1];
    // As long as "hello, demo!", 12 bytes, so the link has a whole greeting to compare and refuses
    // it for its content. No "connected" line comes before the refusal.
    send_all(e.editor_fd, "hello, world");
    e.link->update(0);
    EXPECT_FALSE(e.link->connected());
    EXPECT_EQ(e.said,
              (std::vector<std::string>{"sync: the editor's greeting is not the protocol; "
                                        "the keys stay, the link is tried again every 2 s"}));
}

TEST(SyncLink, ConnectsOverTcpAndComesBackAfterTheEditorWentAway)
{
    Listener editor;
    std::vector<Track> tracks = {Track("a:b")};
    std::vector<std::string> said;
    SyncLink link("127.0.0.1", editor.port, &tracks, {},
                  [&said](const std::string &l) { said.push_back(l); });
    EXPECT_FALSE(link.connected());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The link connects from inside update(), so it must be called while the listener waits.
        // In the second round the link first sits out its 2 s between attempts, which the limit of
        // 5.0 has to outlast.
        const int fd = editor.accept_while([&link] { link.update(0); }, 5.0);
        ASSERT_GE(fd, 0);
        // Over TCP the greeting may arrive some turns later. The loop ends at the first bytes read
        // and drops them; their text is checked in attach().
        for (int i = 0; i < 20 && read_some(fd).empty(); ++i)
            link.update(0);
        send_all(fd, "hello, demo!");
        std::string asked;
        for (int i = 0; i < 50 && asked.empty(); ++i) {
            link.update(0);
            asked = read_some(fd);
        }
        EXPECT_EQ(asked, get_track("a:b"));
        EXPECT_TRUE(link.connected());
        // The row is the round's number, so the keys left at the end tell which connection they
        // came from. The update before close() takes the key while the link is still up.
        send_all(fd, set_key(0, round, 1.0f, 0));
        link.update(0);
        close(fd);  // the editor closes; the link says so and tries again
        // The close is noticed inside update(), so it is polled for up to 50 turns of 10 ms, half
        // a second.
        for (int i = 0; i < 50 && link.connected(); ++i) {
            link.update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(link.connected());
    }
    // Each connection takes the editor's keys anew: the first editor's key went with it.
    EXPECT_EQ(tracks[0].keys(), (std::vector<Key>{{1, 1.0f, 0}}));
    const std::string where = "127.0.0.1:" + std::to_string(editor.port);
    // The listener stays open through both rounds, so no line about a missing editor comes between
    // and the list can be compared whole.
    EXPECT_EQ(said, (std::vector<std::string>{
                        "sync: connected to the editor at " + where,
                        "sync: the editor closed the link; the keys stay, the link is tried "
                        "again every 2 s",
                        "sync: connected to the editor at " + where,
                        "sync: the editor closed the link; the keys stay, the link is tried "
                        "again every 2 s"}));
}

TEST(SyncLink, AddressesTakeAnOptionalHost)
{
    struct Case {
        const char *text;
        const char *host;
        int port;  // 0: refused
    };
    // A bare port means localhost, but a colon with nothing before it is refused. 65536 is one
    // past the largest 16-bit port. 123456 would become 57920 if cut to 16 bits, so the range has
    // to be checked before the number is narrowed.
    const Case cases[] = {{"1338", "localhost", 1338},
                          {"10.0.0.2:4000", "10.0.0.2", 4000},
                          {"ed:1", "ed", 1},
                          {":1338", "", 0},
                          {"host:", "", 0},
                          {"0", "", 0},
                          {"65536", "", 0},
                          {"12a", "", 0},
                          {"localhost:123456", "", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string host;
        std::uint16_t port = 0;
        const std::string why = dsys::sync::parse_sync_address(c.text, host, port);
        EXPECT_EQ(why.empty(), c.port != 0) << why;
        // For a refused address only the reason is checked; what host and port then hold is left
        // open.
        if (c.port) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

}  // namespace
