// The sync-tracker link, over a non-blocking TCP socket.
#include "dsys/sync/synclink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "orvalis/platform.h"

namespace dsys {
namespace sync {

namespace {

// Runs the demo's end of the link as a state machine that update() steps once a frame: idle,
// connecting, greeting, connected. Bytes to send gather in `out` and leave through flush(), while
// receive() fills `pending`, from which take_commands() hands whole commands to the tracks and
// hooks. A fault on an open link ends in drop(), which closes the socket, empties both buffers and
// sets the time of the next attempt. Because of that reset, flush(), receive() and take_commands()
// return false after it and the caller must stop at once.
const char DEMO_GREETING[] = "hello, synctracker!";
const char EDITOR_GREETING[] = "hello, demo!";
const std::size_t EDITOR_GREETING_SIZE = sizeof EDITOR_GREETING - 1;

// The values are the bytes on the wire. GET_TRACK only goes out, so payload_size() refuses it when
// it comes in; SET_ROW goes both ways.
enum Command : unsigned char {
    SET_KEY = 0,
    DELETE_KEY = 1,
    GET_TRACK = 2,
    SET_ROW = 3,
    PAUSE = 4,
    SAVE_TRACKS = 5
};

std::uint32_t be32(const unsigned char *p)
{
    // Each byte is widened before its shift: an unsigned char would become a signed int, and 0x80
    // or above shifted by 24 would reach the sign bit.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

void put_be32(std::string &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// The payload after each command byte; -1 for a byte that is not a command of the editor.
int payload_size(unsigned char command)
{
    // SET_KEY carries track, row and value of four bytes each and one interpolation byte, 13 in
    // all; DELETE_KEY carries track and row, 8.
    switch (command) {
    case SET_KEY:
        return 13;
    case DELETE_KEY:
        return 8;
    case SET_ROW:
        return 4;
    case PAUSE:
        return 1;
    case SAVE_TRACKS:
        return 0;
    default:
        return -1;
    }
}

}  // namespace

// Splits at the last colon: "box:1338" gives host "box" and port 1338, a bare "1338" gives
// localhost, and ":1338" is refused for its empty host. On an error `port` is left as it was, but
// `host` is already overwritten.
std::string parse_sync_address(const std::string &text, std::string &host, std::uint16_t &port)
{
    const std::size_t colon = text.rfind(':');
    host = colon == std::string::npos ? "localhost" : text.substr(0, colon);
    const std::string digits = colon == std::string::npos ? text : text.substr(colon + 1);
    if (host.empty())
        return "no host before ':'";
    // At most five digits keep n at 99999 or below, so the sum cannot overflow before the range
    // check.
    if (digits.empty() || digits.size() > 5)
        return "want [HOST:]PORT";
    unsigned long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return "want [HOST:]PORT";
        n = n * 10 + unsigned(c - '0');
    }
    if (n == 0 || n > 65535)
        return "a port from 1 to 65535";
    port = static_cast<std::uint16_t>(n);
    return "";
}

SyncLink::SyncLink(std::string h, std::uint16_t p, std::vector<Track> *t, SyncHooks k,
                   std::function<void(const std::string &)> s)
    : host(std::move(h)), port(p), tracks(t), hooks(std::move(k)), say(std::move(s))
{
    out.reserve(4096);
}

SyncLink::~SyncLink()
{
    socket_close(fd);
}

std::string SyncLink::state() const
{
    const std::string where = host + ":" + std::to_string(port);
    return phase == CONNECTED ? "sync: connected to " + where : "sync: waiting for " + where;
}

// Goes back to IDLE from any phase. An empty `why` outside CONNECTED, as for an attempt that timed
// out, is dropped silently.
void SyncLink::drop(const std::string &why)
{
    socket_close(fd);
    fd = -1;
    const bool was_connected = phase == CONNECTED;
    phase = IDLE;
    // Half-sent or half-read messages belong to the old socket; left here, they would garble the
    // start of the next connection.
    out.clear();
    pending_size = 0;
    row_sent = false;
    attempt_at = std::chrono::steady_clock::now() + RETRY;
    if (!why.empty() || was_connected) {
        say("sync: " + why + "; the keys stay, the link is tried again every " +
            std::to_string(RETRY.count()) + " s");
        said_waiting = true;
    }
}

// Leaves `phase` at IDLE unless an attempt is under way, so update() can tell from it whether to
// go on. The next attempt's time is set first, which spaces out failures too.
void SyncLink::start_connect()
{
    attempt_began = std::chrono::steady_clock::now();
    attempt_at = attempt_began + RETRY;
    // An address, or a name the resolver answers from its files: a name server that does not
    // answer would hold the frame, so only numbers and /etc/hosts names are looked up here.
    ConnectStart how;
    fd = tcp_connect_start(host, port, how);
    if (how == ConnectStart::NO_HOST) {
        if (!said_waiting)
            say("sync: cannot find the editor's host " + host + "; trying again every " +
                std::to_string(RETRY.count()) + " s");
        said_waiting = true;
        return;
    }
    if (how == ConnectStart::NO_SOCKET)
        return;
    if (how == ConnectStart::REFUSED) {
        if (!said_waiting)
            say("sync: no editor at " + host + ":" + std::to_string(port) +
                " yet; trying again every " + std::to_string(RETRY.count()) + " s");
        said_waiting = true;
        return;
    }
    phase = CONNECTING;
}

void SyncLink::attach(int socket)
{
    socket_close(fd);
    fd = socket;
    socket_set_nonblocking(fd);
    out.assign(DEMO_GREETING, sizeof DEMO_GREETING - 1);
    pending_size = 0;
    phase = GREETING;
}

// true means the link still stands, not that `out` is empty: when the socket takes no more, the
// rest waits for the next frame, ahead of newer bytes.
bool SyncLink::flush()
{
    while (!out.empty()) {
        std::string fault;
        const long n = socket_send(fd, out.data(), out.size(), fault);
        if (n < 0) {
            if (fault.empty())
                return true;
            drop("the editor's link failed: " + fault);
            return false;
        }
        out.erase(0, std::size_t(n));
    }
    return true;
}

// Reads until the socket has nothing more or `pending` is full. A count of 0 is the peer's close;
// a negative one with no fault text means nothing to read now.
bool SyncLink::receive()
{
    for (;;) {
        if (pending_size == sizeof pending)
            return true;  // taken once the commands before are
        std::string fault;
        const long n =
            socket_receive(fd, pending + pending_size, sizeof pending - pending_size, fault);
        if (n > 0) {
            pending_size += std::size_t(n);
            continue;
        }
        if (n == 0) {
            drop("the editor closed the link");
            return false;
        }
        if (fault.empty())
            return true;
        drop("the editor's link failed: " + fault);
        return false;
    }
}

void SyncLink::ask_for_tracks()
{
    // The editor sends every key it has of each track asked for, and nothing for the keys it
    // has not: its keys replace the ones held, or a key deleted while the link was down would
    // stay.
    for (Track &t : *tracks) {
        t.set_keys({});
        out += char(GET_TRACK);
        put_be32(out, std::uint32_t(t.name().size()));
        out += t.name();
    }
}

bool SyncLink::take_commands()
{
    std::size_t at = 0;
    while (at < pending_size) {
        const unsigned char command = pending[at];
        const int size = payload_size(command);
        // drop() sets pending_size to 0, so each fault here and below returns at once; going on to
        // the memmove would subtract `at` from 0 and wrap.
        if (size < 0) {
            drop("command byte " + std::to_string(command) + " is not the protocol");
            return false;
        }
        // With 20 bytes pending, a SET_KEY takes 14 and leaves 6; a DELETE_KEY there needs 9, so
        // its 6 bytes move to the front and wait.
        if (pending_size - at < std::size_t(1 + size))
            break;  // the rest comes with a later read
        const unsigned char *p = pending + at + 1;
        switch (command) {
        case SET_KEY:
        case DELETE_KEY: {
            const std::uint32_t track = be32(p);
            if (track >= tracks->size()) {
                drop("track " + std::to_string(track) + " is out of range (" +
                     std::to_string(tracks->size()) + " tracks)");
                return false;
            }
            if (command == DELETE_KEY) {
                (*tracks)[track].delete_key(be32(p + 4));
                break;
            }
            const std::uint32_t bits = be32(p + 8);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            const unsigned char interpolation = p[12];
            if (interpolation >= INTERPOLATION_COUNT) {
                drop("interpolation " + std::to_string(interpolation) + " is not the protocol");
                return false;
            }
            if (!std::isfinite(value)) {
                drop("a key's value is not a finite number");
                return false;
            }
            (*tracks)[track].set_key(Key{be32(p + 4), value, interpolation});
            break;
        }
        case SET_ROW:
            if (hooks.set_row)
                hooks.set_row(be32(p));
            break;
        case PAUSE:
            if (hooks.pause)
                hooks.pause(p[0] != 0);
            break;
        case SAVE_TRACKS:
            if (hooks.save_tracks)
                hooks.save_tracks();
            break;
        }
        at += std::size_t(1 + size);
    }
    std::memmove(pending, pending + at, pending_size - at);
    pending_size -= at;
    return true;
}

void SyncLink::update(std::uint32_t row)
{
    const auto now = std::chrono::steady_clock::now();
    if (phase == IDLE) {
        if (now < attempt_at)
            return;
        start_connect();
        if (phase == IDLE)
            return;
    }
    if (phase == CONNECTING) {
        // A zero timeout only polls. The socket turns writable when the attempt ends, in success
        // or failure, and socket_error() tells which.
        if (!socket_wait(fd, true, 0)) {
            if (now - attempt_began > RETRY)
                drop("");  // the attempt is bounded; the next one comes
            return;
        }
        if (socket_error(fd) != 0) {
            socket_close(fd);
            fd = -1;
            phase = IDLE;
            if (!said_waiting)
                say("sync: no editor at " + host + ":" + std::to_string(port) +
                    " yet; trying again every " + std::to_string(RETRY.count()) + " s");
            said_waiting = true;
            return;
        }
        socket_set_no_delay(fd);
        out.assign(DEMO_GREETING, sizeof DEMO_GREETING - 1);
        pending_size = 0;
        phase = GREETING;
    }
    if (!flush() || !receive())
        return;
    if (phase == GREETING) {
        // The greeting may arrive in pieces, and commands may follow it in the same read; those
        // bytes move to the front for take_commands().
        if (pending_size < EDITOR_GREETING_SIZE)
            return;
        if (std::memcmp(pending, EDITOR_GREETING, EDITOR_GREETING_SIZE) != 0) {
            drop("the editor's greeting is not the protocol");
            return;
        }
        std::memmove(pending, pending + EDITOR_GREETING_SIZE, pending_size - EDITOR_GREETING_SIZE);
        pending_size -= EDITOR_GREETING_SIZE;
        phase = CONNECTED;
        said_waiting = false;
        say("sync: connected to the editor at " + host + ":" + std::to_string(port));
        ask_for_tracks();
        if (!flush())
            return;
    }
    if (!take_commands())
        return;
    // Asked after take_commands(), so a pause taken in this frame can already hold back the row.
    // row_sent makes the first row after a drop go out even when it equals last_row.
    const bool playing = hooks.is_playing && hooks.is_playing();
    if (playing && (!row_sent || row != last_row)) {
        out += char(SET_ROW);
        put_be32(out, row);
        last_row = row;
        row_sent = true;
        flush();
    }
}

bool SyncLink::fetch(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    const auto began = std::chrono::steady_clock::now();
    auto last_heard = began;
    attempt_at = began;
    while (std::chrono::steady_clock::now() - began < limit) {
        update(0);
        if (fd >= 0 && socket_wait(fd, false, 10)) {
            last_heard = std::chrono::steady_clock::now();
            continue;
        }
        if (phase == CONNECTED && std::chrono::steady_clock::now() - last_heard > quiet)
            return true;
        // std::min keeps an attempt that is due sooner: setting now + 100 ms afresh on each 20 ms
        // pass would push it away for ever.
        if (fd < 0) {
            // Not there yet: the next attempt soon, not in RETRY, until the limit.
            attempt_at = std::min(
                attempt_at, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // At the limit a connected link counts as success even if the editor was still sending.
    return phase == CONNECTED;
}

}  // namespace sync
}  // namespace dsys
