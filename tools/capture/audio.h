// The sound of a capture: the show's music rendered offline for exactly the captured frames,
// written as a WAV file and muxed into the video by a second ffmpeg run.
#ifndef CAPTURE_AUDIO_H
#define CAPTURE_AUDIO_H

#include <cstdint>
#include <string>
#include <vector>

#include "framestep.h"

namespace capture {

// Sound frames (at the music's rate) that go with video frames [first, first + count): from
// the first frame's time for as long as the frames last, so both streams end together.
struct SoundRange {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};
SoundRange sound_range(const FrameRate &rate, std::uint64_t first_frame, std::uint64_t frames);

// How many frames a capture writes from --from to --to (inclusive, when has_to) or to the
// script's end (`end_ms`, the first frame at or after it is not drawn), the way the capture's
// loop counts them.
std::uint64_t frames_in_range(const FrameRate &rate, unsigned long from_ms, bool has_to,
                              unsigned long to_ms, double end_ms);

// Writes 16-bit stereo `pcm` at `rate` Hz as a WAV file. "" on success, else why not.
std::string write_wav(const std::string &path, const std::vector<std::int16_t> &pcm, int rate);

// The encoder options for the sound of a video named `file`: AAC for .mp4, .m4v and .mov,
// Opus for .mkv and .webm; none (ffmpeg's choice) for other containers.
std::vector<std::string> audio_codec_arguments(const std::string &file);

// Where the pictures go first when sound is to be added: beside `file`, with its extension,
// so ffmpeg picks the same video codec for it.
std::string silent_video_name(const std::string &file);

// The ffmpeg run that copies the video of `video` and encodes `wav` beside it into `file`.
std::vector<std::string> mux_arguments(const std::string &ffmpeg, const std::string &video,
                                       const std::string &wav, const std::string &file);

// Renders `music` for `range` and encodes it alone into `sound_file`, with the codec a video
// named `video_file` gets (a WAV beside it in between), for finish_sound to copy into the
// video. "" on success, else why not (nothing is left then).
std::string encode_sound(const std::string &ffmpeg, const std::string &music,
                         const SoundRange &range, const std::string &sound_file,
                         const std::string &video_file);

// The ffmpeg run that copies the video of `video` and the sound of `sound` into `file`.
std::vector<std::string> mux_copy_arguments(const std::string &ffmpeg, const std::string &video,
                                            const std::string &sound, const std::string &file);

// Runs ffmpeg with `args` (no shell) and waits; "" when it exited 0. `file` is what it writes:
// removed when the run fails, and named with the system's reason when ffmpeg gave one; else
// the message says ffmpeg could not do `what`.
std::string run_ffmpeg(const std::vector<std::string> &args, const std::string &file,
                       const std::string &what);

// Renders `music` for `range` into `wav_file` (when not "") and, when `video_file` is given,
// muxes it with the pictures in `silent_video` into `video_file` and removes the temporary
// files. `encoded`, when not "", is that sound already encoded by encode_sound: it is copied.
// "" on success, else why not (the pictures-only file is then moved to `video_file`).
std::string finish_sound(const std::string &ffmpeg, const std::string &music,
                         const SoundRange &range, const std::string &wav_file,
                         const std::string &silent_video, const std::string &video_file,
                         const std::string &encoded = "");

}  // namespace capture

#endif
