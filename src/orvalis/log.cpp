// The engine log, the panic text of EngineException and the names of OpenGL error codes.
#include "orvalis/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "orvalis/platform.h"

namespace {

const char *const ENGINE_LOG = "orvalis.log";
const char *const EXTENSION_LOG = "gl_ext.log";

// Written only by start_engine_logs: the names this run's two logs have, and the descriptor
// whose lock on "orvalis.log" tells later processes that this one writes it (-1 without).
std::string engine_log_name = ENGINE_LOG;
std::string extension_log_name = EXTENSION_LOG;
int engine_log_lock = -1;
// Written only by report_unwritable_log: the one line about an unwritable log has been printed.
bool unwritable_log_reported = false;

void report_unwritable_log(const std::string &name, int error)
{
    if (unwritable_log_reported)
        return;
    unwritable_log_reported = true;
    std::fprintf(stderr, "%s: cannot be written: %s\n", name.c_str(), std::strerror(error));
}

}  // namespace

// Builds the panic text, appends messages to log files and names OpenGL error codes. engine_log
// puts its prefix in front and passes the line to append_text, which opens and closes the file on
// each call, so no handle is kept between messages.
std::string EngineException::panic_text() const
{
    return "[ORVALIS]: 3D Visualization Subsystem panicked\n   source: " + source +
           "\n   reason: " + reason + "\n           commiting suicide...\n";
}

void append_text(const char *path, const char *text)
{
    if (!path || !text)
        return;
    if (std::strcmp(path, EXTENSION_LOG) == 0)
        path = extension_log_name.c_str();
    std::FILE *f = std::fopen(path, "ab");
    if (!f)
        return;
    std::fputs(text, f);
    std::fclose(f);
}

void engine_log(std::string text)
{
    std::FILE *f = std::fopen(engine_log_name.c_str(), "a");
    if (!f) {
        report_unwritable_log(engine_log_name, errno);
        return;
    }
    std::fputs(("[ORVALIS] " + text).c_str(), f);
    std::fclose(f);
}

void start_engine_logs()
{
    if (engine_log_lock >= 0)
        close(engine_log_lock);
    engine_log_lock = -1;
    engine_log_name = ENGINE_LOG;
    extension_log_name = EXTENSION_LOG;

    // Not truncated at the open: the file may be another run's, still being written.
    const int fd = open_append_descriptor(ENGINE_LOG);
    if (fd < 0) {
        report_unwritable_log(ENGINE_LOG, errno);
        std::remove(EXTENSION_LOG);
        return;
    }
    // A link to a device such as /dev/null is the user's way of keeping no log: it is written as
    // it is, by every run.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        std::remove(EXTENSION_LOG);
        return;
    }
    if (!lock_descriptor(fd)) {
        close(fd);
        const std::string pid = std::to_string(getpid());
        engine_log_name = "orvalis." + pid + ".log";
        extension_log_name = "gl_ext." + pid + ".log";
        std::remove(engine_log_name.c_str());
        std::remove(extension_log_name.c_str());
        return;
    }
    // Emptied in place, so the lock stays on the file this run writes (a file system without
    // locks gets the same, as if no other run were there).
    if (ftruncate(fd, 0) != 0)
        report_unwritable_log(ENGINE_LOG, errno);
    engine_log_lock = fd;
    std::remove(EXTENSION_LOG);
}

const std::string &engine_log_path()
{
    return engine_log_name;
}

// The result is a string literal: it stays valid for the whole run and must not be freed.
const char *gl_error_string(unsigned int code)
{
    switch (code) {
    case 0:
        return "GL_NO_ERROR";
    case 0x500:
        return "GL_INVALID_ENUM";
    case 0x501:
        return "GL_INVALID_VALUE";
    case 0x502:
        return "GL_INVALID_OPERATION";
    case 0x503:
        return "GL_STACK_OVERFLOW";
    case 0x504:
        return "GL_STACK_UNDERFLOW";
    case 0x505:
        return "GL_OUT_OF_MEMORY";
    default:
        return "[INVALID ERROR NUMBER]";
    }
}
