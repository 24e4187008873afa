// Raw frames piped into Debian's ffmpeg, started without a shell.
#ifndef CAPTURE_VIDEO_H
#define CAPTURE_VIDEO_H

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

#include "framestep.h"
#include "pngout.h"

namespace capture {

// The full path of the executable `name` found along $PATH, or "" when there is none.
std::string find_program(const std::string &name);

// The argument vector the encoder is started with. The output name is passed as "file:NAME",
// so neither a leading '-' nor a protocol prefix in it is taken as anything but a file name.
std::vector<std::string> ffmpeg_arguments(const std::string &ffmpeg, const std::string &file,
                                          int width, int height, const FrameRate &rate);

class VideoPipe {
public:
    VideoPipe() = default;
    ~VideoPipe();

    // Starts `ffmpeg` writing `file` from frames of width x height. "" on success, else why not.
    std::string open(const std::string &ffmpeg, const std::string &file, int width, int height,
                     const FrameRate &rate);
    // Hands one frame (top row first) to the encoder; false once the encoder has gone away.
    bool write(const RgbPicture &frame);
    // Ends the input and waits for the encoder; "" when it exited 0, else why not.
    std::string close();

    VideoPipe(const VideoPipe &) = delete;
    VideoPipe &operator=(const VideoPipe &) = delete;

private:
    int fd = -1;
#ifdef _WIN32
    std::intptr_t child = -1;  // the process handle
#else
    pid_t child = -1;
#endif
};

}  // namespace capture

#endif
