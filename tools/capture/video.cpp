// Raw frames piped into ffmpeg: fork and exec with an argument vector, never through a shell.
#include "video.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>

#include "winspawn.h"
#else
#include <sys/wait.h>
#endif

#include "outfile.h"

namespace capture {

std::string find_program(const std::string &name)
{
    const char *path = std::getenv("PATH");
    if (!path)
        return "";
    std::string dirs = path;
#ifdef _WIN32
    const char separator = ';';
    const std::string file = name + ".exe";
#else
    const char separator = ':';
    const std::string &file = name;
#endif
    std::string::size_type start = 0;
    while (start <= dirs.size()) {
        std::string::size_type end = dirs.find(separator, start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        std::string candidate = dir + "/" + file;
        struct stat st;
#ifdef _WIN32
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return candidate;
#else
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
#endif
        start = end + 1;
    }
    return "";
}

std::uint64_t gop_frames(const FrameRate &rate)
{
    return std::max<std::uint64_t>(1, std::uint64_t(std::ceil(rate.fps() - 1e-9)));
}

bool joinable_video(const std::string &file)
{
    std::string ext = std::filesystem::path(file).extension().string();
    for (char &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mp4" || ext == ".m4v" || ext == ".mov" || ext == ".mkv";
}

std::vector<std::string> ffmpeg_arguments(const std::string &ffmpeg, const std::string &file,
                                          int width, int height, const FrameRate &rate)
{
    std::vector<std::string> args = {
        ffmpeg,       "-hide_banner", "-loglevel",
        "error",      "-nostats",     "-y",
        "-f",         "rawvideo",     "-pix_fmt",
        "rgb24",      "-video_size",  std::to_string(width) + "x" + std::to_string(height),
        "-framerate", rate.text,      "-i",
        "pipe:0"};
    // yuv420p, the pixel format every player takes, halves the colour planes and so needs even
    // sides: an odd side gets one black pixel more on the right or at the bottom.
    if (width % 2 != 0 || height % 2 != 0) {
        args.push_back("-vf");
        args.push_back("pad=" + std::to_string(width + width % 2) + ":" +
                       std::to_string(height + height % 2));
    }
    args.push_back("-pix_fmt");
    args.push_back("yuv420p");
    if (joinable_video(file)) {
        // Each frame's encoding depends on its own group alone: a constant quantiser (a rate
        // target would carry over from the groups before), a group length fixed by the rate,
        // no cut at scene changes and a fixed thread count (the encoder's choices follow it).
        const std::string gop = std::to_string(gop_frames(rate));
        for (const char *a : {"-c:v", "libx264", "-qp", "20", "-threads", "8", "-g"})
            args.push_back(a);
        args.push_back(gop);
        args.push_back("-keyint_min");
        args.push_back(gop);
        for (const char *a : {"-sc_threshold", "0", "-flags", "+cgop"})
            args.push_back(a);
    }
    args.push_back("file:" + file);
    return args;
}

VideoPipe::~VideoPipe()
{
    close();
}

std::string VideoPipe::open(const std::string &ffmpeg, const std::string &file, int width,
                            int height, const FrameRate &rate, const std::string &shown)
{
    this->file = file;
    this->shown = shown.empty() ? file : shown;
    errors = std::make_unique<ChildErrors>();
    std::vector<std::string> args = ffmpeg_arguments(ffmpeg, file, width, height, rate);
#ifdef _WIN32
    // Neither end is inherited; the child gets its own copy of the read end as standard input.
    int fds[2];
    if (_pipe(fds, 1 << 20, _O_BINARY | _O_NOINHERIT) != 0)
        return std::string("could not make a pipe: ") + std::strerror(errno);
    std::intptr_t process = spawn_program(args, fds[0], errors->fd());
    int e = errno;
    ::close(fds[0]);
    if (process == -1) {
        ::close(fds[1]);
        return std::string("could not start ffmpeg: ") + std::strerror(e);
    }
    fd = fds[1];
    child = process;
    return "";
#else
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return std::string("could not make a pipe: ") + std::strerror(errno);
    // The write end must not leak into the child, or the encoder would never see the end.
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return std::string("could not start ffmpeg: ") + std::strerror(e);
    }
    if (pid == 0) {
        // A group of its own: a Ctrl-C at the terminal reaches the capture alone, which then
        // ends the input so that the encoder finishes the file.
        setpgid(0, 0);
        dup2(fds[0], 0);
        ::close(fds[0]);
        if (errors->fd() >= 0)
            dup2(errors->fd(), 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(fds[0]);
    // A dying encoder must end in a failed write, not kill the capture.
    std::signal(SIGPIPE, SIG_IGN);
    fd = fds[1];
    child = pid;
    return "";
#endif
}

bool VideoPipe::write(const RgbPicture &frame)
{
    if (fd < 0)
        return false;
    const std::uint8_t *p = frame.rgb.data();
    std::size_t left = frame.rgb.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

std::string VideoPipe::close()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (child < 0)
        return "";
#ifdef _WIN32
    int status = wait_program(child);
    child = -1;
    if (status == -1)
        return std::string("could not wait for ffmpeg: ") + std::strerror(errno);
    const std::string said = errors ? errors->take() : "";
    if (status == 0) {
        ChildErrors::relay(said);
        return "";
    }
    remove_unfinished(file);
    fault = system_reason(said);
    if (!fault.empty())
        return "could not write " + shown + ": " + fault;
    ChildErrors::relay(said);
    return "ffmpeg failed with status " + std::to_string(status);
#else
    int status = 0;
    pid_t r;
    do {
        r = waitpid(child, &status, 0);
    } while (r < 0 && errno == EINTR);
    child = -1;
    if (r < 0)
        return std::string("could not wait for ffmpeg: ") + std::strerror(errno);
    const std::string said = errors ? errors->take() : "";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        ChildErrors::relay(said);
        return "";
    }
    remove_unfinished(file);
    fault = system_reason(said);
    if (!fault.empty())
        return "could not write " + shown + ": " + fault;
    ChildErrors::relay(said);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return "ffmpeg could not be run";
    if (WIFEXITED(status))
        return "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status));
    return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
#endif
}

}  // namespace capture
