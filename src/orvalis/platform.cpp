// The few calls that differ between Linux and Windows.
#include "orvalis/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#ifdef _WIN32
// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <io.h>
#include <windows.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#endif

int open_read_descriptor(const char *path)
{
#ifdef _WIN32
    return open(path, O_RDONLY | O_BINARY | O_NOINHERIT);
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
#endif
}

struct timespec stat_modified(const struct stat &st)
{
#ifdef _WIN32
    struct timespec t;
    t.tv_sec = st.st_mtime;
    t.tv_nsec = 0;
    return t;
#else
    return st.st_mtim;
#endif
}

std::FILE *open_memory_stream(char *data, std::size_t size)
{
#ifdef _WIN32
    // No fmemopen: a temporary file the system deletes once the stream is closed.
    char dir[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n > MAX_PATH || GetTempFileNameA(dir, "brk", 0, name) == 0)
        return nullptr;
    std::FILE *f = std::fopen(name, "w+bD");
    if (!f) {
        DeleteFileA(name);
        return nullptr;
    }
    if ((size > 0 && std::fwrite(data, 1, size, f) != size) || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
#else
    return fmemopen(size > 0 ? data : nullptr, size, "r");
#endif
}

void attach_console()
{
#ifdef _WIN32
    // A handle already set means a file or pipe the caller chose: leave it.
    bool out_set = GetStdHandle(STD_OUTPUT_HANDLE) != nullptr &&
                   GetStdHandle(STD_OUTPUT_HANDLE) != INVALID_HANDLE_VALUE;
    bool err_set = GetStdHandle(STD_ERROR_HANDLE) != nullptr &&
                   GetStdHandle(STD_ERROR_HANDLE) != INVALID_HANDLE_VALUE;
    if ((out_set && err_set) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out_set)
        std::freopen("CONOUT$", "w", stdout);
    if (!err_set)
        std::freopen("CONOUT$", "w", stderr);
#endif
}

int open_append_descriptor(const char *path)
{
#ifdef _WIN32
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_BINARY | O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
#endif
}

bool lock_descriptor(int fd)
{
#ifdef _WIN32
    // Windows' locks are mandatory: on the bytes a log holds they would stop this process's own
    // writes through its other handles. One byte far past any log's end is locked instead; every
    // run locks the same byte, so it says the same as a lock on the whole file.
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        return true;
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return true;
    return GetLastError() != ERROR_LOCK_VIOLATION;
#else
    return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
#endif
}

int open_write_descriptor(const char *path, bool create)
{
#ifdef _WIN32
    const int flags = O_WRONLY | O_BINARY | O_NOINHERIT;
    return create ? open(path, flags | O_CREAT | O_EXCL, _S_IREAD | _S_IWRITE) : open(path, flags);
#else
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    return create ? open(path, flags | O_CREAT | O_EXCL, 0644) : open(path, flags);
#endif
}

int link_stat(const char *path, struct stat &st)
{
#ifdef _WIN32
    return stat(path, &st);
#else
    return lstat(path, &st);
#endif
}

int open_memory_file(const char *name)
{
#ifdef _WIN32
    // No memory files: a temporary one the system deletes once the last handle is closed.
    char dir[MAX_PATH + 1];
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n > MAX_PATH || GetTempFileNameA(dir, "brk", 0, path) == 0)
        return -1;
    int fd = open(path, O_RDWR | O_TRUNC | O_BINARY | O_NOINHERIT | O_TEMPORARY);
    if (fd < 0)
        DeleteFileA(path);
    return fd;
#else
    return memfd_create(name, MFD_CLOEXEC);
#endif
}

long read_at(int fd, void *data, std::size_t size, long long offset)
{
#ifdef _WIN32
    // Moves the descriptor's position, which no caller here relies on.
    if (_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    return _read(fd, data, unsigned(size > 1u << 30 ? 1u << 30 : size));
#else
    return pread(fd, data, size, off_t(offset));
#endif
}

void set_environment(const char *name, const char *value)
{
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

const char *default_video_driver()
{
#ifdef _WIN32
    return nullptr;
#else
    return "x11";
#endif
}

namespace {

// Written only by catch_stop_signals and release_stop_signals: the handlers there were before.
#ifdef _WIN32
void (*before_int)(int) = SIG_DFL;
void (*before_term)(int) = SIG_DFL;
#else
struct sigaction before_int, before_term;
#endif
bool stop_signals_caught = false;

}  // namespace

void catch_stop_signals(void (*handler)(int), bool restart)
{
#ifdef _WIN32
    // No SA_RESTART to have: Windows' C library interrupts no call with a signal.
    void (*was_int)(int) = std::signal(SIGINT, handler);
    void (*was_term)(int) = std::signal(SIGTERM, handler);
    if (!stop_signals_caught) {
        before_int = was_int;
        before_term = was_term;
    }
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart ? SA_RESTART : 0;
    struct sigaction was_int, was_term;
    sigaction(SIGINT, &action, &was_int);
    sigaction(SIGTERM, &action, &was_term);
    if (!stop_signals_caught) {
        before_int = was_int;
        before_term = was_term;
    }
#endif
    stop_signals_caught = true;
}

void release_stop_signals()
{
    if (!stop_signals_caught)
        return;
#ifdef _WIN32
    std::signal(SIGINT, before_int);
    std::signal(SIGTERM, before_term);
#else
    sigaction(SIGINT, &before_int, nullptr);
    sigaction(SIGTERM, &before_term, nullptr);
#endif
    stop_signals_caught = false;
}

namespace {

#ifdef _WIN32
SOCKET os_socket(int socket)
{
    return static_cast<SOCKET>(socket);
}

// The text of a Winsock error, as one line.
std::string socket_reason(int error)
{
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             DWORD(error), 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.'))
        text[--n] = '\0';
    return n > 0 ? text : "socket error " + std::to_string(error);
}

bool winsock_started()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

// The outcome of a send or receive; -1 with `fault` "" when it would have to wait.
long socket_result(int n, std::string &fault)
{
    if (n != SOCKET_ERROR) {
        fault.clear();
        return n;
    }
    const int error = WSAGetLastError();
    fault = error == WSAEWOULDBLOCK || error == WSAEINTR ? "" : socket_reason(error);
    return -1;
}
#else
long socket_result(ssize_t n, std::string &fault)
{
    if (n >= 0) {
        fault.clear();
        return long(n);
    }
    fault = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? "" : std::strerror(errno);
    return -1;
}
#endif

}  // namespace

int tcp_connect_start(const std::string &host, std::uint16_t port, ConnectStart &how)
{
#ifdef _WIN32
    if (!winsock_started()) {
        how = ConnectStart::NO_SOCKET;
        return -1;
    }
#endif
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        how = ConnectStart::NO_HOST;
        return -1;
    }
#ifdef _WIN32
    SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (s == INVALID_SOCKET) {
        freeaddrinfo(found);
        how = ConnectStart::NO_SOCKET;
        return -1;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // Windows' socket handles keep to 32 bits, as for 32-bit programs.
    const int fd = static_cast<int>(s);
    socket_set_nonblocking(fd);
    const bool under_way = connect(s, found->ai_addr, int(found->ai_addrlen)) == 0 ||
                           WSAGetLastError() == WSAEWOULDBLOCK;
#else
    const int fd = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          found->ai_protocol);
    if (fd < 0) {
        freeaddrinfo(found);
        how = ConnectStart::NO_SOCKET;
        return -1;
    }
    const bool under_way =
        connect(fd, found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS;
#endif
    freeaddrinfo(found);
    if (!under_way) {
        socket_close(fd);
        how = ConnectStart::REFUSED;
        return -1;
    }
    how = ConnectStart::STARTED;
    return fd;
}

void socket_set_nonblocking(int socket)
{
#ifdef _WIN32
    u_long on = 1;
    ioctlsocket(os_socket(socket), FIONBIO, &on);
#else
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
#endif
}

void socket_set_no_delay(int socket)
{
#ifdef _WIN32
    const BOOL on = TRUE;
    setsockopt(os_socket(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on),
               sizeof on);
#else
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
#endif
}

bool socket_wait(int socket, bool for_writing, int milliseconds)
{
    if (socket < 0)
        return false;
#ifdef _WIN32
    // select, not WSAPoll: a failed connect shows in the exception set, where WSAPoll of older
    // Windows never reports it.
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(os_socket(socket), &ready);
    FD_SET(os_socket(socket), &failed);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return select(0, for_writing ? nullptr : &ready, for_writing ? &ready : nullptr, &failed,
                  &wait) > 0;
#else
    pollfd p{socket, short(for_writing ? POLLOUT : POLLIN), 0};
    return poll(&p, 1, milliseconds) > 0;
#endif
}

int socket_error(int socket)
{
    int error = 0;
#ifdef _WIN32
    int length = sizeof error;
    getsockopt(os_socket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length);
#else
    socklen_t length = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
#endif
    return error;
}

long socket_send(int socket, const void *data, std::size_t size, std::string &fault)
{
#ifdef _WIN32
    // No SIGPIPE there to keep off; the socket does not wait.
    return socket_result(send(os_socket(socket), static_cast<const char *>(data),
                              int(size > 1u << 30 ? 1u << 30 : size), 0),
                         fault);
#else
    return socket_result(send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT), fault);
#endif
}

long socket_receive(int socket, void *data, std::size_t size, std::string &fault)
{
#ifdef _WIN32
    return socket_result(recv(os_socket(socket), static_cast<char *>(data),
                              int(size > 1u << 30 ? 1u << 30 : size), 0),
                         fault);
#else
    return socket_result(recv(socket, data, size, MSG_DONTWAIT), fault);
#endif
}

void socket_close(int socket)
{
    if (socket < 0)
        return;
#ifdef _WIN32
    closesocket(os_socket(socket));
#else
    close(socket);
#endif
}
