// Fuzz target: the sync-tracker link's command stream. The input is what the editor sends after
// its greeting, through a socket pair, to a link with three tracks; the editor's side reads what
// the demo sends so that neither end's buffer fills.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "dsys/sync/synclink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    using namespace dsys::sync;
    std::vector<Track> tracks = {Track("part_pic:glow", {{0, 1.0f, 1}}), Track("volsph:fade"),
                                 Track("a:b", {{4, 2.0f, 3}, {9, 0.0f, 0}})};
    SyncHooks hooks;
    bool playing = false;
    hooks.pause = [&playing](bool p) { playing = !p; };
    hooks.set_row = [](std::uint32_t) {};
    hooks.is_playing = [&playing] { return playing; };
    hooks.save_tracks = [] {};
    SyncLink link("127.0.0.1", 1, &tracks, hooks, [](const std::string &) {});
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    link.attach(pair[0]);
    std::string sent = "hello, demo!";
    sent.append(reinterpret_cast<const char *>(data), size);
    std::size_t at = 0;
    char sink[4096];
    for (int round = 0; round < 64; ++round) {
        if (at < sent.size()) {
            const ssize_t n =
                send(pair[1], sent.data() + at, sent.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                at += std::size_t(n);
        }
        link.update(std::uint32_t(round));
        while (recv(pair[1], sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
        if (at == sent.size() && round > 2 && !link.connected())
            break;
    }
    // Whatever came, the tracks hold sorted, finite keys of known interpolations.
    for (const Track &t : tracks) {
        for (std::size_t i = 0; i < t.keys().size(); ++i) {
            const Key &k = t.keys()[i];
            if (k.interpolation >= INTERPOLATION_COUNT || !std::isfinite(k.value) ||
                (i > 0 && t.keys()[i - 1].row >= k.row))
                std::abort();
        }
        if (!std::isfinite(t.value(3.5)))
            std::abort();
    }
    close(pair[1]);
    return 0;
}
