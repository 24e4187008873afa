// The capture's output files: checked before the first frame is drawn, so that a name that
// cannot be written is told at once, and removed when what was written cannot be finished.
#ifndef CAPTURE_OUTFILE_H
#define CAPTURE_OUTFILE_H

#include <string>

namespace capture {

// "" when `path` can be written: a file that is there and may be written, or a new name in a
// folder where a file can be made (tried, and removed again). Anything else that is there (a
// device, a pipe) is taken as it is. Else the reason, naming the path.
std::string check_can_write(const std::string &path);

// check_can_write, and also that `path` can take a video: ffmpeg seeks in it and writes the
// pictures beside it first, so it must be a file, and its extension says the format.
std::string check_can_take_video(const std::string &path);

// Removes `path` when it is a file: what was written into it cannot be finished. Devices and
// pipes are left alone.
void remove_unfinished(const std::string &path);

// The first of the system's error texts (strerror) that `text` holds, or "" when it holds
// none: how a program that failed (ffmpeg) said why, in the words this tool uses.
std::string system_reason(const std::string &text);

}  // namespace capture

#endif
