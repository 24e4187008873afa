// A capture's sound: the music rendered offline for the captured frames, a WAV writer, and the
// ffmpeg run that muxes it with the pictures.
#include "audio.h"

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

#include "dsys/musicdecoder.h"

namespace capture {

namespace {

std::string lower_extension(const std::string &file)
{
    std::string ext = std::filesystem::path(file).extension().string();
    for (char &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

void put32(std::FILE *f, std::uint32_t v)
{
    unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                          std::uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void put16(std::FILE *f, std::uint16_t v)
{
    unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// Runs `args` (no shell) and waits; "" when it exited 0.
std::string run(const std::vector<std::string> &args)
{
#ifdef _WIN32
    std::intptr_t process = spawn_program(args, -1);
    if (process == -1)
        return std::string("could not start ffmpeg: ") + std::strerror(errno);
    int status = wait_program(process);
    if (status == -1)
        return std::string("could not wait for ffmpeg: ") + std::strerror(errno);
    if (status == 0)
        return "";
    return "ffmpeg could not add the sound (status " + std::to_string(status) + ")";
#else
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (std::string &a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return std::string("could not start ffmpeg: ") + std::strerror(errno);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return std::string("could not wait for ffmpeg: ") + std::strerror(errno);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    if (WIFEXITED(status))
        return "ffmpeg could not add the sound (status " + std::to_string(WEXITSTATUS(status)) +
               ")";
    return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
#endif
}

}  // namespace

SoundRange sound_range(const FrameRate &rate, std::uint64_t first_frame, std::uint64_t frames)
{
    const double per_ms = dsys::MUSIC_RATE / 1000.0;
    SoundRange r;
    r.first = std::uint64_t(std::llround(frame_time_ms(rate, first_frame) * per_ms));
    // The length of the frames themselves, as the video's stream states it: count / fps.
    r.count = std::uint64_t(std::llround(double(frames) * rate.den / rate.num * dsys::MUSIC_RATE));
    return r;
}

std::uint64_t frames_in_range(const FrameRate &rate, unsigned long from_ms, bool has_to,
                              unsigned long to_ms, double end_ms)
{
    std::uint64_t n = 0;
    for (std::uint64_t k = first_frame_at_or_after(rate, double(from_ms));; ++k) {
        if (has_to && frame_time_ms(rate, k) > double(to_ms) + TIME_SLACK_MS)
            break;
        // The frame whose tick reaches "end." runs it and draws nothing.
        if (end_ms >= 0.0 && double(frame_tick(rate, k)) >= end_ms)
            break;
        if (!has_to && end_ms < 0.0)
            break;  // no end known: nothing to count
        ++n;
    }
    return n;
}

std::string write_wav(const std::string &path, const std::vector<std::int16_t> &pcm, int rate)
{
    std::uint64_t data_bytes = std::uint64_t(pcm.size()) * 2;
    if (data_bytes > 0xFFFFFFFFull - 36)
        return path + ": too long for a WAV file";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return "could not write " + path + ": " + std::strerror(errno);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, std::uint32_t(36 + data_bytes));
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);  // the format chunk's size
    put16(f, 1);  // PCM
    put16(f, 2);  // stereo
    put32(f, std::uint32_t(rate));
    put32(f, std::uint32_t(rate) * 4);  // bytes per second
    put16(f, 4);  // bytes per frame
    put16(f, 16);  // bits per sample
    std::fwrite("data", 1, 4, f);
    put32(f, std::uint32_t(data_bytes));
    for (std::int16_t s : pcm)
        put16(f, std::uint16_t(s));  // little-endian whatever the machine
    bool ok = !std::ferror(f);
    if (std::fclose(f) != 0 || !ok)
        return "could not write " + path;
    return "";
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

std::string silent_video_name(const std::string &file)
{
    return file + ".pictures" + std::filesystem::path(file).extension().string();
}

std::vector<std::string> mux_arguments(const std::string &ffmpeg, const std::string &video,
                                       const std::string &wav, const std::string &file)
{
    std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-loglevel", "error", "-nostats", "-y",    "-i",   "file:" + video,
        "-i",   "file:" + wav,  "-map",      "0:v:0", "-map",     "1:a:0", "-c:v", "copy"};
    for (const std::string &a : audio_codec_arguments(file))
        args.push_back(a);
    args.push_back("file:" + file);
    return args;
}

std::string finish_sound(const std::string &ffmpeg, const std::string &music,
                         const SoundRange &range, const std::string &wav_file,
                         const std::string &silent_video, const std::string &video_file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    auto keep_pictures = [&]() {
        if (!video_file.empty() && silent_video != video_file)
            fs::rename(silent_video, video_file, ec);
    };

    std::string why;
    std::vector<std::int16_t> pcm = dsys::render_music(music, range.first, range.count, why);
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
        if (!why.empty()) {
            keep_pictures();
            return why;
        }
    }
    if (video_file.empty())
        return "";

    std::string wav = wav_file.empty() ? video_file + ".sound.wav" : wav_file;
    if (wav_file.empty()) {
        why = write_wav(wav, pcm, dsys::MUSIC_RATE);
        if (!why.empty()) {
            keep_pictures();
            return why;
        }
    }
    why = run(mux_arguments(ffmpeg, silent_video, wav, video_file));
    if (wav_file.empty())
        fs::remove(wav, ec);
    if (!why.empty()) {
        keep_pictures();
        return why;
    }
    fs::remove(silent_video, ec);
    return "";
}

}  // namespace capture
