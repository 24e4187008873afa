// The sync-tracker link against the public editor (../shared/peers/rocket-editor, built here as a
// user would): the editor, started without a display on a document the show writes, serves every
// track's keys; a changed key comes through changed; the editor killed and started again is
// reconnected to. Skipped, with one line, when the editor cannot be built.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dsys/sync/rocketdoc.h"
#include "dsys/sync/synclink.h"
#include "support/rocketeditor.h"

namespace {

using dsys::sync::Key;
using dsys::sync::SyncLink;
using dsys::sync::Track;

// Before any thread starts: the editor's port 1338 is this program's alone, whoever else runs an
// editor on the machine.
const bool own_network = rocketeditor::enter_own_network();

std::vector<Track> shipped()
{
    return {Track("part_pic:glow", {{0, 0.25f, 1}, {8, 1.0f, 2}, {40, -3.5f, 3}}),
            Track("volsph:fade", {{16, 0.5f, 0}}), Track("part_start:blur", {})};
}

// The tracks the show asks for, as it knows them before the editor answers: none of their keys.
std::vector<Track> asked()
{
    std::vector<Track> t;
    for (const Track &s : shipped())
        t.push_back(Track(s.name()));
    return t;
}

std::string write_document(const std::string &name, const std::vector<Track> &tracks)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        << dsys::sync::rocket_document(tracks, 1360);
    char cwd[4096];
    return std::string(getcwd(cwd, sizeof cwd)) + "/" + name;
}

class EditorLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (rocketeditor::program().empty())
            GTEST_SKIP() << "the sync-tracker editor could not be built (see peer-build.log)";
    }
};

TEST_F(EditorLink, ServesEveryTrackOfTheDocumentAndAChangedKey)
{
    for (int changed = 0; changed < 2; ++changed) {
        SCOPED_TRACE(changed);
        std::vector<Track> doc = shipped();
        if (changed)
            doc[0].set_key({8, 0.125f, 1});
        rocketeditor::Editor editor(write_document("doc.rocket", doc), "offscreen");
        std::vector<Track> tracks = asked();
        SyncLink link("127.0.0.1", dsys::sync::DEFAULT_SYNC_PORT, &tracks, {},
                      [](const std::string &) {});
        ASSERT_TRUE(link.fetch(std::chrono::milliseconds(500), std::chrono::seconds(20)));
        for (std::size_t i = 0; i < doc.size(); ++i)
            EXPECT_EQ(tracks[i].keys(), doc[i].keys()) << doc[i].name();
    }
}

TEST_F(EditorLink, TheEditorKilledAndStartedAgainIsReconnected)
{
    const std::string path = write_document("again.rocket", shipped());
    std::vector<Track> tracks = asked();
    std::vector<std::string> said;
    std::vector<std::string> calls;
    dsys::sync::SyncHooks hooks;
    hooks.pause = [&calls](bool p) { calls.push_back(p ? "pause" : "play"); };
    hooks.set_row = [&calls](std::uint32_t r) { calls.push_back("row " + std::to_string(r)); };
    SyncLink link("127.0.0.1", dsys::sync::DEFAULT_SYNC_PORT, &tracks, hooks,
                  [&said](const std::string &l) { said.push_back(l); });
    const auto run_until = [&link](const std::function<bool()> &done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end && !done()) {
            link.update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rocketeditor::Editor editor(path, "offscreen");
        ASSERT_TRUE(run_until([&] { return link.connected() && !tracks[1].keys().empty(); }, 20));
        // As the editor greets a demo: paused, at its cursor's row.
        EXPECT_EQ(calls.at(0), "pause");
        EXPECT_EQ(calls.at(1), "row 0");
        editor.stop();
        ASSERT_TRUE(run_until([&] { return !link.connected(); }, 5));
        // The keys it had stay while the editor is away.
        EXPECT_EQ(tracks[1].keys(), shipped()[1].keys());
        calls.clear();
    }
    // Each change of the link's state in one line; waiting is said once, not at every attempt.
    const std::vector<std::string> changes = {
        "sync: connected to the editor at 127.0.0.1:1338",
        "sync: the editor closed the link; the keys stay, the link is tried again every 2 s"};
    std::vector<std::string> seen;
    for (const std::string &l : said)
        if (l.find("no editor at") == std::string::npos)
            seen.push_back(l);
    EXPECT_EQ(seen, (std::vector<std::string>{changes[0], changes[1], changes[0], changes[1]}));
}

}  // namespace
