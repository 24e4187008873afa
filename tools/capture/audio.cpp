// A capture's sound: the music rendered offline for the captured frames, a WAV writer, and the
// ffmpeg run that muxes it with the pictures.
#include "audio.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>
#ifdef _WIN32
#include "winspawn.h"
#else
#include <sys/wait.h>
#endif

#include "childerr.h"
#include "dsys/musicdecoder.h"
#include "outfile.h"

namespace capture {

namespace {

// Keeps the dot and folds the case, so "Clip.MP4" gives ".mp4"; a name without an extension gives
// "".
std::string lower_extension(const std::string &file)
{
    std::string ext = std::filesystem::path(file).extension().string();
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast.
    for (char &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Low byte first by shifting, so the result doesn't depend on the machine: 36 is appended as 24 00
// 00 00 in hex.
void put32(std::vector<unsigned char> &out, std::uint32_t v)
{
    out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                           std::uint8_t(v >> 24)});
}

void put16(std::vector<unsigned char> &out, std::uint16_t v)
{
    out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}

// Leaves out the terminating zero: a chunk name must take exactly four bytes in the header.
void put_text(std::vector<unsigned char> &out, const char *text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

}  // namespace

// Both branches keep one order: start, wait, collect what ffmpeg said, then relay it or turn it
// into the returned reason. The first of `args` is the program itself.
std::string run_ffmpeg(const std::vector<std::string> &args, const std::string &file,
                       const std::string &what)
{
#ifdef _WIN32
    ChildErrors errors;
    std::intptr_t process = spawn_program(args, -1, errors.fd());
    if (process == -1)
        return std::string("could not start ffmpeg: ") + std::strerror(errno);
    int status = wait_program(process);
    if (status == -1)
        return std::string("could not wait for ffmpeg: ") + std::strerror(errno);
    const std::string said = errors.take();
    if (status == 0) {
        ChildErrors::relay(said);
        return "";
    }
    // The partial output goes first, whichever of the two messages below is returned.
    remove_unfinished(file);
    const std::string reason = system_reason(said);
    if (!reason.empty())
        return "could not write " + file + ": " + reason;
    ChildErrors::relay(said);
    return "ffmpeg could not " + what + " (status " + std::to_string(status) + ")";
#else
    // execv wants writable, null-terminated strings. The pointers lead into `copy`, so it must
    // stay unchanged until the exec.
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (std::string &a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ChildErrors errors;
    pid_t pid = fork();
    if (pid < 0)
        return std::string("could not start ffmpeg: ") + std::strerror(errno);
    if (pid == 0) {
        // Only the child's standard error is redirected. With no descriptor to collect into,
        // ffmpeg keeps writing to this process's own.
        if (errors.fd() >= 0)
            dup2(errors.fd(), 2);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers
        // inherited from the parent, which exit would flush a second time. The parent sees this as
        // status 127.
        _exit(127);
    }
    int status = 0;
    pid_t r;
    // A signal handled here can interrupt the wait while ffmpeg still runs; without the retry that
    // would be reported as a failure and the child left unreaped.
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return std::string("could not wait for ffmpeg: ") + std::strerror(errno);
    // Taken after the wait, when ffmpeg can add nothing more.
    const std::string said = errors.take();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        ChildErrors::relay(said);
        return "";
    }
    remove_unfinished(file);
    // A reason from the system replaces ffmpeg's own lines, which are relayed only when none is
    // found in them.
    const std::string reason = system_reason(said);
    if (!reason.empty())
        return "could not write " + file + ": " + reason;
    ChildErrors::relay(said);
    if (WIFEXITED(status))
        return "ffmpeg could not " + what + " (status " + std::to_string(WEXITSTATUS(status)) + ")";
    // Without WUNTRACED, waitpid returns only for a child that exited or was killed, so a signal
    // number is there to read.
    return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
#endif
}

// Start and length are rounded separately, so an error in the start doesn't carry into the length.
// At 30000/1001 fps, 300 frames last 300 * 1001 / 30000 = 10.01 seconds, whatever the first frame
// is.
SoundRange sound_range(const FrameRate &rate, std::uint64_t first_frame, std::uint64_t frames)
{
    const double per_ms = dsys::MUSIC_RATE / 1000.0;
    SoundRange r;
    r.first = std::uint64_t(std::llround(frame_time_ms(rate, first_frame) * per_ms));
    // The length of the frames themselves, as the video's stream states it: count / fps.
    r.count = std::uint64_t(std::llround(double(frames) * rate.den / rate.num * dsys::MUSIC_RATE));
    return r;
}

// Counts a half-open range of frame numbers: `past` starts at the clock's limit and each end that
// is given can only lower it.
std::uint64_t frames_in_range(const FrameRate &rate, unsigned long from_ms, bool has_to,
                              unsigned long to_ms, double end_ms)
{
    if (!has_to && end_ms < 0.0)
        return 0;  // no end known: nothing to count
    const std::uint64_t first = first_frame_at_or_after(rate, double(from_ms));
    // One past the last frame: the first whose time the clock cannot read, the first after
    // --to, and the first whose tick reaches "end." (it runs it and draws nothing). Found from
    // the times, not by running through the frames: a range can hold billions of them.
    std::uint64_t past = first_frame_at_or_after(rate, LAST_TICK_MS + 2 * TIME_SLACK_MS);
    // --to is inclusive: the slack moves the limit just beyond it, so a frame right on it counts.
    // With frames every 100 ms from 0, --to 1000 gives past = 11, frames 0 to 10.
    if (has_to)
        past = std::min(past, first_frame_at_or_after(rate, double(to_ms) + 2 * TIME_SLACK_MS));
    // No slack here, as a frame at the end itself is not drawn: with the same frames, an end at
    // 1000 gives past = 10, frames 0 to 9.
    if (end_ms >= 0.0)
        past = std::min(past, first_frame_at_or_after(rate, end_ms));
    // The numbers are unsigned: a start beyond the end would wrap to a huge count instead of
    // giving 0.
    return past > first ? past - first : 0;
}

std::string write_wav(const std::string &path, const std::vector<std::int16_t> &pcm, int rate)
{
    // `pcm` holds single samples, left and right in turn, of two bytes each.
    std::uint64_t data_bytes = std::uint64_t(pcm.size()) * 2;
    // The RIFF size is a 32-bit field that counts everything after itself: 36 bytes of header and
    // the samples. A larger sum would wrap in put32.
    if (data_bytes > 0xFFFFFFFFull - 36)
        return path + ": too long for a WAV file";
    std::vector<unsigned char> bytes;
    put_text(bytes, "RIFF");
    put32(bytes, std::uint32_t(36 + data_bytes));
    put_text(bytes, "WAVEfmt ");
    put32(bytes, 16);  // the format chunk's size
    put16(bytes, 1);  // PCM
    put16(bytes, 2);  // stereo
    put32(bytes, std::uint32_t(rate));
    put32(bytes, std::uint32_t(rate) * 4);  // bytes per second
    put16(bytes, 4);  // bytes per frame
    put16(bytes, 16);  // bits per sample
    put_text(bytes, "data");
    put32(bytes, std::uint32_t(data_bytes));

    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return "could not write " + path + ": " + std::strerror(errno);
    // The header, then the samples a block at a time, little-endian whatever the machine.
    const std::size_t block = 1 << 15;
    int error = 0;
    std::size_t next = 0;
    // The first pass writes the header, each later one a block of samples. The end is tested after
    // the write, so empty `pcm` still gives a complete header. With 40000 samples the passes write
    // 44, 65536 and 14464 bytes.
    while (error == 0) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            // A short write need not set errno; EIO then keeps the failure from passing for
            // success.
            error = errno ? errno : EIO;
            break;
        }
        if (next >= pcm.size())
            break;
        bytes.clear();
        for (std::size_t end = std::min(pcm.size(), next + block); next < end; ++next)
            put16(bytes, std::uint16_t(pcm[next]));
    }
    // Buffered bytes may reach the disk only at the close, so a full disk can show up first here.
    // An earlier error is kept, since it is the cause.
    if (std::fclose(f) != 0 && error == 0)
        error = errno ? errno : EIO;
    if (error == 0)
        return "";
    // Not a WAV file a player could take for the whole range.
    remove_unfinished(path);
    return "could not write " + path + ": " + std::strerror(error);
}

std::vector<std::string> audio_codec_arguments(const std::string &file)
{
    std::string ext = lower_extension(file);
    if (ext == ".mp4" || ext == ".m4v" || ext == ".mov")
        return {"-c:a", "aac", "-b:a", "192k"};
    if (ext == ".mkv" || ext == ".webm")
        return {"-c:a", "libopus", "-b:a", "160k"};
    return {};
}

// "clip.mp4" gives "clip.mp4.pictures.mp4".
std::string silent_video_name(const std::string &file)
{
    return file + ".pictures" + std::filesystem::path(file).extension().string();
}

std::vector<std::string> mux_arguments(const std::string &ffmpeg, const std::string &video,
                                       const std::string &wav, const std::string &file)
{
    // "file:" keeps ffmpeg from taking a name with a colon for a protocol. The maps pick the
    // pictures from the first input and the sound from the second, so the order of the two inputs
    // matters.
    std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-loglevel", "error", "-nostats", "-y",    "-i",   "file:" + video,
        "-i",   "file:" + wav,  "-map",      "0:v:0", "-map",     "1:a:0", "-c:v", "copy"};
    // ffmpeg applies options to the next file named, so these must stand after the inputs and
    // before the output.
    for (const std::string &a : audio_codec_arguments(file))
        args.push_back(a);
    args.push_back("file:" + file);
    return args;
}

std::vector<std::string> mux_copy_arguments(const std::string &ffmpeg, const std::string &video,
                                            const std::string &sound, const std::string &file)
{
    return {ffmpeg, "-hide_banner",  "-loglevel", "error",         "-nostats",    "-y",
            "-i",   "file:" + video, "-i",        "file:" + sound, "-map",        "0:v:0",
            "-map", "1:a:0",         "-c",        "copy",          "file:" + file};
}

std::string encode_sound(const std::string &ffmpeg, const std::string &music,
                         const SoundRange &range, const std::string &sound_file,
                         const std::string &video_file)
{
    // A sound frame is four bytes, so at most 1073741814 fit. Dividing the limit avoids an
    // overflow in count * 4, and testing here comes before the memory is spent on rendering.
    if (range.count > (0xFFFFFFFFull - 36) / 4)
        return sound_file + ": too long for a WAV file";
    std::string why;
    const std::vector<std::int16_t> pcm = dsys::render_music(music, range.first, range.count, why);
    if (!why.empty())
        return "music: " + why;
    const std::string wav = sound_file + ".wav";
    why = write_wav(wav, pcm, dsys::MUSIC_RATE);
    // A failed write skips ffmpeg but still passes through the removal of the WAV below.
    if (why.empty()) {
        std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel",   "error", "-nostats",
                                         "-y",   "-i",           "file:" + wav, "-map",  "0:a:0"};
        // Chosen by the video's name, not the sound file's, so that finish_sound can copy the
        // stream into that container as it is.
        for (const std::string &a : audio_codec_arguments(video_file))
            args.push_back(a);
        args.push_back("file:" + sound_file);
        why = run_ffmpeg(args, sound_file, "encode the sound");
    }
    std::error_code ec;
    std::filesystem::remove(wav, ec);
    return why;
}

std::string finish_sound(const std::string &ffmpeg, const std::string &music,
                         const SoundRange &range, const std::string &wav_file,
                         const std::string &silent_video, const std::string &video_file,
                         const std::string &encoded)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Nothing to move when only a WAV was asked for, or when the pictures already have the final
    // name.
    auto keep_pictures = [&]() {
        if (!video_file.empty() && silent_video != video_file)
            fs::rename(silent_video, video_file, ec);
    };
    // The sound could not be added: said with what became of the video.
    auto unwritten = [&](const std::string &reason) {
        keep_pictures();
        if (video_file.empty())
            return reason;
        return reason + "; " + video_file + " has the pictures without the sound";
    };

    // Told before the sound is rendered: at a slow rate one frame's sound can last for days,
    // far more than a WAV file (or the memory) holds.
    if (range.count > (0xFFFFFFFFull - 36) / 4)
        return unwritten((wav_file.empty() ? video_file + ".sound.wav" : wav_file) +
                         ": too long for a WAV file");

    std::string why;
    if (!encoded.empty() && wav_file.empty()) {
        // Encoded beside the drawing: only copied in here.
        why = run_ffmpeg(mux_copy_arguments(ffmpeg, silent_video, encoded, video_file), video_file,
                         "add the sound");
        if (!why.empty())
            return unwritten(why);
        // Only after success: until then this is the sole copy of the pictures, which unwritten()
        // would still have to move.
        fs::remove(silent_video, ec);
        return "";
    }
    // Also reached with `encoded` set when a WAV is wanted too: the samples are needed for the
    // WAV, while the video still gets the encoded copy.
    std::vector<std::int16_t> pcm = dsys::render_music(music, range.first, range.count, why);
    // Music that can't be rendered is a failure only when a WAV was asked for; otherwise the
    // silent video counts as success.
    if (!why.empty()) {
        keep_pictures();
        if (!wav_file.empty())
            return "music: " + why;
        // As the show does: one line, and the video is silent.
        std::fprintf(stderr, "music: %s; the video is silent\n", why.c_str());
        return "";
    }
    if (!wav_file.empty()) {
        why = write_wav(wav_file, pcm, dsys::MUSIC_RATE);
        if (!why.empty())
            return unwritten(why);
    }
    if (video_file.empty())
        return "";

    // A WAV that was asked for doubles as ffmpeg's input; otherwise a temporary one such as
    // "clip.mp4.sound.wav" is written.
    std::string wav = wav_file.empty() ? video_file + ".sound.wav" : wav_file;
    if (wav_file.empty()) {
        why = write_wav(wav, pcm, dsys::MUSIC_RATE);
        if (!why.empty())
            return unwritten(why);
    }
    // On failure run_ffmpeg removes the unfinished `video_file`, and only then does unwritten()
    // move the pictures to that name.
    why =
        run_ffmpeg(encoded.empty() ? mux_arguments(ffmpeg, silent_video, wav, video_file)
                                   : mux_copy_arguments(ffmpeg, silent_video, encoded, video_file),
                   video_file, "add the sound");
    // Before the test of `why`, so the temporary WAV goes on failure too; one that was asked for
    // stays.
    if (wav_file.empty())
        fs::remove(wav, ec);
    if (!why.empty())
        return unwritten(why);
    fs::remove(silent_video, ec);
    return "";
}

}  // namespace capture
