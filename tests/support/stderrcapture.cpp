// Stderr capture and file reading for tests, GL-free.
#include "support/stderrcapture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

// Sends descriptor 2 to a temporary file, which catches raw writes as well as stdio and streams,
// then restores the saved descriptor and reads the file back.
StderrCapture::StderrCapture()
{
    std::fflush(stderr);
    std::cerr.flush();
    char name[] = "/tmp/orvalis-stderr-XXXXXX";
    file_fd = mkstemp(name);
    if (file_fd < 0)
        return;
    // The open descriptor keeps the nameless file alive until finish() closes it.
    unlink(name);
    saved_fd = dup(2);
    dup2(file_fd, 2);
}

StderrCapture::~StderrCapture()
{
    finish();
}

std::string StderrCapture::finish()
{
    if (done)
        return text;
    done = true;
    if (file_fd < 0)
        return text;
    std::fflush(stderr);
    std::cerr.flush();
    dup2(saved_fd, 2);
    close(saved_fd);
    // Descriptor 2 shared this file offset, so the captured writes left it at their end.
    lseek(file_fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(file_fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(file_fd);
    return text;
}

namespace glcontext {

std::string read_text_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path)
{
    // F_OK asks only for existence, so a directory or an unreadable file counts too.
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace glcontext
