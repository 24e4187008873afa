// The calls that differ between Linux and Windows, as the Linux build makes them, and the quoting
// of the Windows build's ffmpeg command line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../tools/capture/winspawn.h"
#include "orvalis/platform.h"

namespace {

std::string read_all(std::FILE *f)
{
    std::string out;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out += char(c);
    return out;
}

std::string temp_folder()
{
    char name[] = "/tmp/platform_test.XXXXXX";
    return mkdtemp(name) ? name : "";
}

}  // namespace

TEST(OpenReadDescriptor, FifoOpensAtOnceThenBlocksAndIsNotInherited)
{
    std::string dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With no writer, a blocking open would never return.
    int fd = open_read_descriptor(fifo.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads must wait for data, not fail";
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a started ffmpeg must not inherit it";
    close(fd);

    std::string missing = dir + "/missing";
    errno = 0;
    EXPECT_EQ(open_read_descriptor(missing.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    unlink(fifo.c_str());
    rmdir(dir.c_str());
}

TEST(StatModified, KeepsTheNanoseconds)
{
    std::string dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    std::string file = dir + "/f";
    std::FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct timespec times[2] = {{1700000000, 123456789}, {1700000001, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    struct timespec m = stat_modified(st);
    EXPECT_EQ(m.tv_sec, 1700000001);
    EXPECT_EQ(m.tv_nsec, 987654321);
    unlink(file.c_str());
    rmdir(dir.c_str());
}

TEST(OpenMemoryStream, ReadsEveryByteAsItIs)
{
    // Line ends, a zero byte and the byte Windows' text mode takes for the end of the file.
    std::string bytes(
        "a\r\nb\0c\x1a"
        "d\n",
        9);
    std::string copy = bytes;
    std::FILE *f = open_memory_stream(&copy[0], copy.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), bytes);
    std::fclose(f);

    std::string empty;
    f = open_memory_stream(&empty[0], 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
}

TEST(QuoteArgument, SplitsBackIntoTheSameArgument)
{
    const struct {
        const char *arg, *quoted;
    } table[] = {
        {"-y", "-y"},
        {"C:\\ffmpeg\\bin\\ffmpeg.exe", "C:\\ffmpeg\\bin\\ffmpeg.exe"},  // no quotes needed
        {"", "\"\""},  // an empty argument still counts
        {"file:C:\\My Videos\\show.mp4", "\"file:C:\\My Videos\\show.mp4\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},  // a backslash before a quote is doubled, the quote escaped
        {"C:\\out dir\\", "\"C:\\out dir\\\\\""},  // a trailing backslash must not eat the quote
        {"x\\\\ y", "\"x\\\\ y\""},  // backslashes not before a quote stay as they are
    };
    for (const auto &row : table)
        EXPECT_EQ(capture::quote_argument(row.arg), row.quoted) << "argument: " << row.arg;
}
