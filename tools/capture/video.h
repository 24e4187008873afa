// Raw frames piped into Debian's ffmpeg, started without a shell.
#ifndef CAPTURE_VIDEO_H
#define CAPTURE_VIDEO_H

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "childerr.h"
#include "framestep.h"
#include "pngout.h"

namespace capture {

// The full path of the executable `name` found along $PATH, or "" when there is none.
std::string find_program(const std::string &name);

// Frames in one group of pictures of a video at `rate`: about a second's, at least one. Every
// group is closed (no picture refers past its first), so a capture split at group boundaries
// joins back by copying, and the join equals the video made in one run.
std::uint64_t gop_frames(const FrameRate &rate);

// Whether the video `file` is encoded with H.264 in closed groups at a constant quantiser, which
// pieces encoded apart join into exactly the one run's video: .mp4, .m4v, .mov and .mkv.
bool joinable_video(const std::string &file);

// The argument vector the encoder is started with. The output name is passed as "file:NAME",
// so neither a leading '-' nor a protocol prefix in it is taken as anything but a file name.
std::vector<std::string> ffmpeg_arguments(const std::string &ffmpeg, const std::string &file,
                                          int width, int height, const FrameRate &rate);

class VideoPipe {
public:
    VideoPipe() = default;
    ~VideoPipe();

    // Starts `ffmpeg` writing `file` from frames of width x height; its failures name `shown`
    // (the video asked for, when `file` holds its pictures on the way). "" on success, else why
    // not.
    std::string open(const std::string &ffmpeg, const std::string &file, int width, int height,
                     const FrameRate &rate, const std::string &shown = "");
    // Hands one frame (top row first) to the encoder; false once the encoder has gone away.
    bool write(const RgbPicture &frame);
    // Ends the input and waits for the encoder; "" when it exited 0, else why not: "could not
    // write SHOWN: REASON" when the encoder gave a system reason (its own words are dropped),
    // else its words go to stderr. A file the encoder could not finish is removed.
    std::string close();
    // The system's reason the encoder gave for its failure at close(); "" when none.
    const std::string &system_fault() const { return fault; }

    VideoPipe(const VideoPipe &) = delete;
    VideoPipe &operator=(const VideoPipe &) = delete;

private:
    int fd = -1;
#ifdef _WIN32
    std::intptr_t child = -1;  // the process handle
#else
    pid_t child = -1;
#endif
    std::string file, shown;
    std::string fault;
    std::unique_ptr<ChildErrors> errors;  // the encoder's stderr
};

}  // namespace capture

#endif
