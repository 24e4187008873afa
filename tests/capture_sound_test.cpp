// The capture tool's sound: --video of a range carries the music of exactly that range (an audio
// stream as long as the pictures, its bursts where the piece has them), --audio writes the same
// range sample for sample as the offline render, and a show without music stays silent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dsys/musicdecoder.h"
#include "support/capture_helpers.h"
#include "support/glcontext.h"
#include "support/musicfixture.h"

namespace fs = std::filesystem;
using namespace capture_test;
using namespace music_test;

namespace {

bool have_ffmpeg()
{
    return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") ==
           0;
}

// The output of a shell command (the tests' own fixed commands only).
std::string shell(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

// A stream's length in seconds: its own duration where the container keeps one (mp4), else
// its DURATION tag (Matroska). -1 when there is no such stream.
double stream_seconds(const std::string &file, const char *stream)
{
    std::string out = shell(
        std::string("ffprobe -v error -select_streams ") + stream +
        " -show_entries stream=duration:stream_tags=DURATION -of default=nw=1 '" + file + "'");
    for (const char *key : {"duration=", "TAG:DURATION="}) {
        std::string::size_type at = out.find(key);
        if (at == std::string::npos)
            continue;
        std::string value = out.substr(at + std::strlen(key));
        value = value.substr(0, value.find('\n'));
        if (value == "N/A")
            continue;
        int h = 0, m = 0;
        double s = 0.0;
        if (std::sscanf(value.c_str(), "%d:%d:%lf", &h, &m, &s) == 3)
            return h * 3600.0 + m * 60.0 + s;
        return std::atof(value.c_str());
    }
    return -1.0;
}

std::string codec(const std::string &file, const char *stream)
{
    std::string out = shell(std::string("ffprobe -v error -select_streams ") + stream +
                            " -show_entries stream=codec_name -of csv=p=0 '" + file + "'");
    return out.substr(0, out.find('\n'));
}

std::vector<std::int16_t> read_pcm(const std::string &path, std::size_t skip_bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> pcm;
    for (std::size_t i = skip_bytes; i + 1 < bytes.size(); i += 2)
        pcm.push_back(std::int16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8)));
    return pcm;
}

class CaptureSound : public ::testing::Test {
protected:
    // A show of the start part with the test's module as its music, ending at 3 s.
    std::string make_music_show(const std::string &name, bool with_music)
    {
        std::string conf = glcontext::read_text_file(show_dir() + "/orvalis.conf");
        std::string kept;
        // Whatever the generated show names, this show's music is the test's own.
        for (std::string::size_type at = 0; at < conf.size();) {
            std::string::size_type end = conf.find('\n', at);
            std::string line =
                conf.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            if (line.rfind("music", 0) != 0)
                kept += line;
            at = end == std::string::npos ? conf.size() : end + 1;
        }
        if (with_music)
            kept += "music = data/bursts.mod\n";
        std::string show = make_show(name, "0 start_part part_start\n3000 end.\n", kept);
        if (!show.empty()) {
            EXPECT_TRUE(write_file(show + "/data/bursts.mod", make_module()));
        }
        return show;
    }
};

TEST_F(CaptureSound, AVideoOfARangeCarriesThatRangesMusic)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string show = make_music_show("sound_show", true);
    ASSERT_FALSE(show.empty());
    struct Case {
        const char *file;
        const char *fps;
        double fps_value;
        const char *audio_codec;
    };
    const Case cases[] = {
        {"range.mp4", "25", 25.0, "aac"},
        {"range.mkv", "30000/1001", 30000.0 / 1001.0, "opus"},
    };
    for (const Case &c : cases) {
        const std::string video = show + "/" + c.file;
        RunResult r = run_capture({"--fps", c.fps, "--size", "160x120", "--from", "1000", "--to",
                                   "2000", "--video", c.file},
                                  show);
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        // Drawn on the capture's clock, with nothing played on a device.
        EXPECT_NE(glcontext::read_text_file(show + "/orvalis.log")
                      .find("Clock: the caller's own tick source; data/bursts.mod is not played\n"),
                  std::string::npos);
        EXPECT_EQ(codec(video, "a:0"), c.audio_codec) << c.file;
        double v = stream_seconds(video, "v:0"), a = stream_seconds(video, "a:0");
        ASSERT_GT(v, 0.9) << c.file;
        EXPECT_NEAR(a, v, 1.0 / c.fps_value) << c.file;
        // Nothing of the work is left beside the video.
        for (const fs::directory_entry &e : fs::directory_iterator(show))
            EXPECT_EQ(e.path().filename().string().find(std::string(c.file) + "."),
                      std::string::npos)
                << e.path();

        // The piece's bursts fall every 480 ms: from 1000 ms (where the one of 960 ms still
        // sounds) the next is 440 ms in.
        const std::string raw = show + "/decoded.raw";
        shell("ffmpeg -v error -y -i '" + video + "' -map 0:a:0 -f s16le -ac 2 -ar 48000 '" + raw +
              "'");
        std::vector<std::int16_t> pcm = read_pcm(raw, 0);
        const double first_video_ms =
            std::ceil(1000.0 * c.fps_value / 1000.0 - 1e-9) * 1000.0 / c.fps_value;
        long f = first_loud_frame(pcm, 300 * 48, 2000);
        ASSERT_GE(f, 0) << c.file;
        EXPECT_NEAR(double(f) / 48.0, 1440.0 - first_video_ms, 8.0) << c.file;
        long g = first_loud_frame(pcm, f + 300 * 48, 2000);
        EXPECT_NEAR(double(g) / 48.0, 1920.0 - first_video_ms, 8.0) << c.file;
    }
}

TEST_F(CaptureSound, AudioWritesTheRangeAsTheOfflineRender)
{
    const std::string show = make_music_show("wav_show", true);
    ASSERT_FALSE(show.empty());
    std::string why;
    // --from 1000 --to 2000 at 25 frames a second: 26 frames from 1.0 s; --from 2000 to the
    // script's "end." at 3 s: 25 frames, the frame at 3 s is not drawn.
    struct Case {
        std::vector<std::string> args;
        std::uint64_t first, count;
    };
    const std::vector<Case> cases = {
        {{"--fps", "25", "--from", "1000", "--to", "2000", "--audio", "a.wav"},
         48000,
         26 * 48000 / 25},
        {{"--fps", "25", "--from", "1000", "--to", "2000", "--audio", "a.wav", "--out", "frames"},
         48000,
         26 * 48000 / 25},
        {{"--fps", "25", "--from", "2000", "--audio", "a.wav"}, 96000, 48000},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--size", "160x120"});
        fs::remove(show + "/a.wav");
        RunResult r = run_capture(args, show);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::int16_t> wav = read_pcm(show + "/a.wav", 44);
        std::vector<std::int16_t> want =
            dsys::render_music(show + "/data/bursts.mod", c.first, c.count, why);
        ASSERT_EQ(want.size(), c.count * 2) << why;
        EXPECT_EQ(wav.size(), want.size());
        EXPECT_TRUE(wav == want) << "the range's sound differs from the offline render";
    }
    // A range after the script's end has no sound to write.
    RunResult late = run_capture({"--fps", "25", "--from", "5000", "--audio", "late.wav"}, show);
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("no frame falls in the range"), std::string::npos) << late.err;
    EXPECT_FALSE(fs::exists(show + "/late.wav"));
    if (have_ffmpeg()) {
        // A WAV that other programs read as 48 kHz stereo, one second long.
        EXPECT_EQ(shell("ffprobe -v error -show_entries "
                        "stream=codec_name,sample_rate,channels,duration -of csv=p=0 '" +
                        show + "/a.wav'"),
                  "pcm_s16le,48000,2,1.000000\n");
    }
}

TEST_F(CaptureSound, AShowWithoutMusicStaysSilent)
{
    const std::string show = make_music_show("silent_show", false);
    ASSERT_FALSE(show.empty());
    if (have_ffmpeg()) {
        RunResult r = run_capture(
            {"--fps", "10", "--size", "160x120", "--to", "500", "--video", "silent.mp4"}, show);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(codec(show + "/silent.mp4", "v:0"), "h264");
        EXPECT_EQ(codec(show + "/silent.mp4", "a:0"), "");
    }
    RunResult r = run_capture({"--fps", "10", "--to", "500", "--audio", "a.wav"}, show);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no music is named in orvalis.conf"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(show + "/a.wav"));
}

}  // namespace
