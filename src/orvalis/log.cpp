// The engine log, the panic text of EngineException and the names of OpenGL error codes.
#include "orvalis/log.h"

#include <cstdio>

std::string EngineException::panic_text() const
{
    return "[ORVALIS]: 3D Visualization Subsystem panicked\n   source: " + source +
           "\n   reason: " + reason + "\n           commiting suicide...\n";
}

void append_text(const char *path, const char *text)
{
    if (!path || !text)
        return;
    std::FILE *f = std::fopen(path, "ab");
    if (!f)
        return;
    std::fputs(text, f);
    std::fclose(f);
}

void engine_log(std::string text)
{
    append_text("orvalis.log", ("[ORVALIS] " + text).c_str());
}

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
