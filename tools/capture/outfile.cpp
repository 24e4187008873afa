// Output files of a capture: writable before the first frame, removed when left unfinished.
#include "outfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "orvalis/platform.h"

namespace capture {

std::string check_can_write(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return path + " is a folder";
        if (!S_ISREG(st.st_mode))
            return "";
        // Opened without truncating: the file stays as it is until the capture writes it.
        int fd = open_write_descriptor(path.c_str(), false);
        if (fd < 0)
            return "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        return "";
    }
    if (errno != ENOENT)
        return "cannot write " + path + ": " + std::strerror(errno);
    if (link_stat(path.c_str(), st) == 0)
        return "";  // a link to a file yet to be made, where the writer will make it
    int fd = open_write_descriptor(path.c_str(), true);
    if (fd < 0)
        return "cannot create " + path + ": " + std::strerror(errno);
    close(fd);
    unlink(path.c_str());
    return "";
}

std::string check_can_take_video(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return path + " cannot take a video: it is not a regular file";
    if (std::filesystem::path(path).extension().string().size() < 2)
        return path + " cannot take a video: its name has no extension to tell the format " +
               "(.mp4, .mkv, ...)";
    return check_can_write(path);
}

void remove_unfinished(const std::string &path)
{
    struct stat st;
    if (link_stat(path.c_str(), st) == 0 && S_ISREG(st.st_mode))
        unlink(path.c_str());
}

std::string system_reason(const std::string &text)
{
    std::string::size_type best = std::string::npos;
    std::string reason;
    for (int e = 1; e < 134; ++e) {
        std::string words = std::strerror(e);
        if (words.rfind("Unknown error", 0) == 0)
            continue;
        std::string::size_type at = text.find(words);
        // The earliest; of two at one place the longer ("No such device or address" over
        // "No such device").
        if (at != std::string::npos &&
            (at < best || (at == best && words.size() > reason.size()))) {
            best = at;
            reason = words;
        }
    }
    return reason;
}

}  // namespace capture
