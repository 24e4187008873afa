// The engine log "orvalis.log", the one engine exception with its panic text, and GL error names.
#ifndef ORVALIS_LOG_H
#define ORVALIS_LOG_H

#include <string>

// Thrown only while the engine is set up (configuration, SDL, video mode, GL context, minimum
// texture units); caught only by the application's start-up. Thrown and caught by value.
class EngineException {
public:
    // Source first, reason second (the fields are in the other order).
    EngineException(const std::string &source, const std::string &reason)
        : reason(reason), source(source)
    {
    }

    // The text the application prints before it gives up; it ends in a line end.
    std::string panic_text() const;

    std::string reason;  // what went wrong, e.g. "could not load config file"
    std::string source;  // where, e.g. "LoadGraphicsContextConfig"
};

// Opens `path` for appending (creating it), writes `text` as it is, closes it. A file that cannot
// be opened is skipped silently. "gl_ext.log" is this run's extension log (see
// start_engine_logs).
void append_text(const char *path, const char *text);
inline void append_text(const std::string &path, const std::string &text)
{
    append_text(path.c_str(), text.c_str());
}

// Appends "[ORVALIS] " + text to this run's engine log, "orvalis.log" unless start_engine_logs
// chose another. No line end is added: callers end with "\n". When the log cannot be written,
// one line on stderr says so, the first time only; the engine goes on without it.
void engine_log(std::string text);

// Begins this run's logs in the working folder, before their first line. The process that holds
// "orvalis.log" (a lock kept until it exits) empties it and deletes "gl_ext.log". While another
// process holds it, this run logs to "orvalis.PID.log" and "gl_ext.PID.log" instead, so neither
// run's lines end up in the other's. A log that cannot be written is reported as engine_log does.
void start_engine_logs();
// The file engine_log writes to.
const std::string &engine_log_path();

// Name of an OpenGL error code ("GL_INVALID_ENUM", ...); "[INVALID ERROR NUMBER]" for others.
const char *gl_error_string(unsigned int code);

#endif
