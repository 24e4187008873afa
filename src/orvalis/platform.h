// The few calls that differ between Linux and Windows, each behind one small function.
#ifndef ORVALIS_PLATFORM_H
#define ORVALIS_PLATFORM_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// Opens `path` read-only as a descriptor that no child process inherits, in binary mode, without
// waiting for a writer when it is a FIFO (Linux); reads on it block as usual. -1 and errno on
// failure.
int open_read_descriptor(const char *path);

// The time `st` was last modified, to the nanosecond where the system keeps it (Windows' stat has
// seconds only).
struct timespec stat_modified(const struct stat &st);

// A stream reading the `size` bytes at `data`, which must outlive it; nullptr on failure.
std::FILE *open_memory_stream(char *data, std::size_t size);

// For a program with a window (Windows' GUI programs have no console of their own): points
// stdout and stderr at the console it was started from, where there is one and they do not
// already go to a file or pipe. Nothing on Linux.
void attach_console();

// Opens `path` to append to, made (rw-r--r--) when missing and not truncated, as a descriptor
// that no child process inherits, without waiting for a reader when it is a FIFO (Linux). -1 and
// errno on failure.
int open_append_descriptor(const char *path);

// Takes an exclusive lock on the file open as `fd`, without waiting; it lasts until `fd` is
// closed and does not keep this process's other descriptors of the file from writing it. false
// only when another process holds the lock (a file system without locks counts as free).
bool lock_descriptor(int fd);

// Opens `path` for writing without truncating it, or with `create` makes it and fails when it is
// there; no controlling terminal, not inherited by children. -1 and errno on failure.
int open_write_descriptor(const char *path, bool create);

// stat of `path` itself where it is a symbolic link (Windows' C library follows none: stat).
int link_stat(const char *path, struct stat &st);

// A file in memory, no name on disk, removed when `fd` closes; -1 when none can be made.
int open_memory_file(const char *name);

// Reads up to `size` bytes at `offset` of the file open as `fd`: how many, 0 at the end, -1 and
// errno on failure.
long read_at(int fd, void *data, std::size_t size, long long offset);

// Sets the environment variable `name` to `value` for this process and what it starts.
void set_environment(const char *name, const char *value);

// The SDL video driver to take where the user names none: "x11" on Linux (SDL's others there
// draw into the terminal), nullptr where SDL's own choice is the right one (Windows).
const char *default_video_driver();

// SIGINT and SIGTERM go to `handler` from now on (calls it interrupts are restarted with
// `restart`, where the system can); the handlers there were before are kept for
// release_stop_signals, which puts them back.
void catch_stop_signals(void (*handler)(int), bool restart);
void release_stop_signals();

// TCP over non-blocking sockets, for a link a frame never waits on: BSD sockets on Linux,
// Winsock on Windows (started on first use). A socket is an int, -1 for none.
enum class ConnectStart {
    STARTED,  // connected, or under way: socket_wait for writing, then socket_error
    NO_HOST,  // the host name is not found
    NO_SOCKET,  // the system gave no socket
    REFUSED  // the connection failed at once
};
// Starts connecting to `host` (a number, or a name the resolver knows) at `port`; the socket, or
// -1 with `how` saying why not.
int tcp_connect_start(const std::string &host, std::uint16_t port, ConnectStart &how);
// Makes an open socket non-blocking.
void socket_set_nonblocking(int socket);
// Sends each small write at once (no Nagle delay).
void socket_set_no_delay(int socket);
// Waits up to `milliseconds` (0: not at all) until `socket` can be written (`for_writing`) or
// read, or has failed: true then.
bool socket_wait(int socket, bool for_writing, int milliseconds);
// The fault of a connection under way: 0 when it is made.
int socket_error(int socket);
// Sends (socket_send) or receives (socket_receive) what can be without waiting: how many bytes
// (0 received: the peer closed), or -1 with `fault` the system's reason, "" when nothing could be
// done now.
long socket_send(int socket, const void *data, std::size_t size, std::string &fault);
long socket_receive(int socket, void *data, std::size_t size, std::string &fault);
void socket_close(int socket);

#endif
