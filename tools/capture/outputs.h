// What a capture writes around the show's step: the loading screen, the frames as PNG, the video,
// the contact sheet and the sound. Fed from the show's flip, one frame at a time.
#ifndef CAPTURE_OUTPUTS_H
#define CAPTURE_OUTPUTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "options.h"
#include "pngout.h"
#include "sheet.h"
#include "video.h"

struct GraphicsInitParameters;

namespace capture {

// Everything the flip needs, and what is written so far. Written by the capture's main and by
// the flip, both on the main thread.
struct Outputs {
    Options options;
    bool starting = true;  // the flip during start-up shows the loading screen
    bool write_frame = false;  // the frame being drawn lies in the range
    std::uint64_t frame = 0;
    double frame_ms = 0.0;
    RgbPicture picture;
    std::vector<std::uint8_t> scratch;
    VideoPipe video;
    ContactSheet sheet;
    double next_thumb_ms = 0.0;
    std::uint64_t frames_written = 0;
    std::string error;  // the first failure to write; ends the capture
    std::string music;  // the show's music (orvalis.conf): rendered offline, never played
    std::string
        video_target;  // where ffmpeg writes the pictures: beside --video when sound follows

    // Keeps the first failure only.
    void fail(const std::string &why);
    // Runs just before every buffer swap: the loading screen, or the frame being drawn.
    void on_flip();
    // The settings read from orvalis.conf, before the context is made from them.
    void apply_size(GraphicsInitParameters &gip);
    // The range's sound, `frames` video frames long: into --audio, and into --video when the
    // show has music (copied from `encoded`, when given: made by encode_sound).
    void add_sound(const std::string &ffmpeg, std::uint64_t frames,
                   const std::string &encoded = "");
    std::string frame_path(std::uint64_t frame) const;
    // Every file the capture is to write, tried before the show starts: a name that cannot be
    // written is told now, not after the whole range has been drawn. "" when all can be.
    std::string check() const;
    // "" when the contact sheet of the range stays within its bound, else why not. `end_ms` is
    // the script's end (-1 when unknown: the sheet then stops at its bound while it is made).
    std::string check_sheet_size(double end_ms) const;
    // Why a range that only the sound needs holds no frame. `end_ms` as for check_sheet_size.
    std::string empty_range_reason(double end_ms) const;

private:
    // The back buffer as a top-down RGB picture of the screen's size.
    void read_back(RgbPicture &picture);
};

}  // namespace capture

#endif
