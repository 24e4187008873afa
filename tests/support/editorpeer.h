// The editor's side of the sync-tracker protocol, played by a test over TCP on the loopback: a
// listening socket on a port the system picks, the commands the editor sends as bytes, and what
// the demo has sent, read without waiting long. Header-only, no GL.
#ifndef TESTS_SUPPORT_EDITORPEER_H
#define TESTS_SUPPORT_EDITORPEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace editorpeer {

inline std::string be32(std::uint32_t v)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((v >> shift) & 0xFF);
    return s;
}

inline std::uint32_t read_be32(const std::string &s, std::size_t at)
{
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}

inline std::string set_key(std::uint32_t track, std::uint32_t row, float value,
                           unsigned char interp)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return std::string(1, '\0') + be32(track) + be32(row) + be32(bits) +
           std::string(1, char(interp));
}
inline std::string delete_key(std::uint32_t track, std::uint32_t row)
{
    return std::string(1, '\1') + be32(track) + be32(row);
}
inline std::string set_row(std::uint32_t row)
{
    return std::string(1, '\3') + be32(row);
}
inline std::string pause(bool paused)
{
    return std::string(1, '\4') + std::string(1, paused ? '\1' : '\0');
}
inline std::string save_tracks()
{
    return std::string(1, '\5');
}
inline std::string get_track(const std::string &name)
{
    return std::string(1, '\2') + be32(std::uint32_t(name.size())) + name;
}

// What the demo has sent, read without waiting long.
inline std::string read_some(int fd, int wait_ms = 50)
{
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, wait_ms) > 0) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, std::size_t(n));
    }
    return got;
}

inline bool send_all(int fd, const std::string &bytes)
{
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// A listening socket on the loopback, on a port the system picks.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    Listener()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(fd, 4);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    // The next connection, while `tick` keeps the demo going; -1 after `seconds`.
    int accept_while(const std::function<void()> &tick, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            tick();
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                const int c = accept(fd, nullptr, nullptr);
                // Each command as it is sent, not held back for the last one's answer.
                const int on = 1;
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                return c;
            }
        }
        return -1;
    }
};

// Reads from `fd` while `tick` keeps the demo going, until `want` bytes came or `seconds` passed.
inline std::string read_while(int fd, std::size_t want, const std::function<void()> &tick,
                              double seconds = 5.0)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
        tick();
        got += read_some(fd, 5);
    }
    return got;
}

}  // namespace editorpeer

#endif
