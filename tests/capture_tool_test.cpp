// The capture tool run on the generated show: options, loading screen, script-driven black
// frames, picture size, determinism, contact sheet, video and frame-time report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <signal.h>

#include "orvalis/picturearea.h"
#include "support/capture_helpers.h"

namespace fs = std::filesystem;
using namespace capture_test;

namespace {

// Area-average reduction of a picture, to compare a screen against the picture it shows.
Picture shrink(const Picture &src, int w, int h)
{
    // Each output pixel is the mean of the source box it covers. The caller needs w and h above
    // zero, since both are divisors below.
    Picture out;
    out.width = w;
    out.height = h;
    out.rgb.assign(std::size_t(w) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Integer box edges: 640 columns reduced to 320 give pixel 5 the source columns 10 and
            // 11. When the source is narrower than the result a box can come out empty, as 2
            // columns spread over 4 give pixel 0 the range 0 to 0; the max widens it to one
            // column, which also keeps the divisor below from being zero.
            int x0 = x * src.width / w, x1 = std::max(x0 + 1, (x + 1) * src.width / w);
            int y0 = y * src.height / h, y1 = std::max(y0 + 1, (y + 1) * src.height / h);
            for (int c = 0; c < 3; ++c) {
                // One channel is summed at a time over the box, in a type wide enough that byte
                // values cannot overflow it at these picture sizes.
                long sum = 0;
                for (int sy = y0; sy < y1; ++sy)
                    for (int sx = x0; sx < x1; ++sx)
                        sum += src.pixel(sx, sy)[c];
                // The division drops the fraction, and a mean of bytes stays within 0 to 255, so
                // the cast loses nothing more.
                out.rgb[(std::size_t(y) * w + x) * 3 + c] =
                    std::uint8_t(sum / ((x1 - x0) * (y1 - y0)));
            }
        }
    }
    return out;
}

// Counts line breaks, not lines of text: an unterminated last line is not counted. A result of 1
// therefore means that the message ends with a line break or is followed by a piece without one.
int count_lines(const std::string &text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(CaptureTool, BadOptionsGetOneUsageLineAndNoOutput)
{
    // The path is absolute because the tool is run on the show's folder, while fs::exists below
    // looks from the test's own. Nothing here removes the folder, so it must not be there before
    // the test starts.
    const std::string out = (fs::current_path() / "refused_frames").string();
    // The cases cover missing values, values out of range or of the wrong form, and options that
    // do not go together, such as --every without --sheet, --json without --bench, or --bench with
    // --out. 4294967296 is 2 to the power 32, one more than an unsigned 32-bit number holds.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus"},
        {"--out"},
        {"--fps", "0", "--out", out},
        {"--fps", "fast", "--out", out},
        {"--fps", "60/0", "--out", out},
        {"--from", "500", "--to", "100", "--out", out},
        {"--from", "-5", "--out", out},
        {"--to", "4294967296", "--out", out},
        {"--size", "640", "--out", out},
        {"--size", "0x480", "--out", out},
        {"--size", "640x480x2", "--out", out},
        {"--every", "5", "--out", out},
        {"--sheet", "s.png", "--every", "0", "--out", out},
        {"--json", "--out", out},
        {"--bench", "--out", out},
        {"--out", ""},
    };
    for (const std::vector<std::string> &args : cases) {
        // The arguments are quoted one by one for the failure message, so that an empty value such
        // as the one after --out stays visible.
        std::string shown;
        for (const std::string &a : args)
            shown += " '" + a + "'";
        RunResult r = run_capture(args, show_dir());
        EXPECT_EQ(r.status, 2) << shown << "\n" << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << shown << "\n" << r.err;
        // rfind with position 0 can match just at the start of the text, which makes this a
        // "begins with" test.
        EXPECT_EQ(r.err.rfind("brakmoor-capture: ", 0), 0u) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: brakmoor-capture"), std::string::npos) << shown;
        // A refused run has to fail before it creates its output folder. As the cases share one
        // path, a folder left by one of them would make the later ones fail too.
        EXPECT_FALSE(fs::exists(out)) << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
    // The line names what was wrong.
    const std::vector<std::pair<std::vector<std::string>, std::string>> named = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus=1'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--bench=1"}, "--bench takes no value"},
        {{"--f", "10"}, "ambiguous option '--f' (--fps, --from)"},
        {{"--bench", "--", "stray"}, "unexpected argument 'stray'"},
        {{"--jobs", "0", "--bench"}, "bad --jobs '0' (want 1 to 256)"},
        {{"--piece", "2", "--bench"}, "--piece, --pieces and --join go with --jobs"},
        {{"--jobs", "2", "--piece", "1", "--bench"}, "--piece and --join need --pieces"},
        {{"--jobs", "2", "--piece", "3", "--pieces", "p", "--bench"}, "--piece 3 is past --jobs 2"},
        {{"--split", "4", "--bench"}, "--split goes with --jobs"},
        {{"--jobs", "2", "--split", "257", "--bench"}, "bad --split '257' (want 1 to 256)"},
        {{"--jobs", "2", "--split", "4", "--piece", "5", "--pieces", "p", "--bench"},
         "--piece 5 is past --split 4"},
        {{"--jobs", "2", "--sync", "1338", "--bench"},
         "--sync takes the editor's keys in one run: export them from the editor and give --jobs "
         "the track files"},
        {{"--jobs", "2", "--pieces", "p", "--piece", "1", "--join", "--bench"},
         "--piece draws a piece, --join joins them: give one"},
        {{"--jobs", "2", "--video", "v.webm"}, "--jobs joins H.264 videos only"},
    };
    for (const auto &c : named) {
        RunResult r = run_capture(c.first, show_dir());
        EXPECT_EQ(r.status, 2) << c.second;
        // The expected text may stand anywhere in the line, so the program name and the usage part
        // around it are free to change without touching the table.
        EXPECT_NE(r.err.find(c.second), std::string::npos) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
    }
}

TEST(CaptureTool, HelpListsEveryOptionWithItsMeaningAndDefault)
{
    // Both spellings must succeed with status 0 and put the help on standard output, leaving
    // standard error empty, the reverse of a refused option.
    for (const char *spelling : {"--help", "-h"}) {
        RunResult r = run_capture({spelling}, show_dir());
        EXPECT_EQ(r.status, 0) << spelling;
        EXPECT_EQ(r.err, "") << spelling;
        EXPECT_EQ(r.out.rfind("usage: brakmoor-capture", 0), 0u) << r.out;
        // A null fallback means that the default line must be there but its wording is not
        // compared.
        struct Entry {
            const char *option, *fallback;
        };
        for (const Entry &e :
             {Entry{"--fps N|N/D", "60"}, Entry{"--from MS", "0"},
              Entry{"--to MS", "the script's end"},
              Entry{"--size WxH", "the resolution in orvalis.conf"}, Entry{"--out DIR", nullptr},
              Entry{"--video FILE", nullptr}, Entry{"--sheet FILE", nullptr},
              Entry{"--every S", "5"}, Entry{"--loading FILE", nullptr}, Entry{"--bench", "off"},
              Entry{"--json", nullptr}}) {
            // The option opens its line, a meaning follows it, and its default comes next.
            std::smatch m;
            // The bar in "--fps N|N/D" is escaped to "\|", since a bare one would split the
            // expression into two alternatives and match far too much. The other option texts hold
            // no character that needs this. The one capture group takes the default's text.
            std::regex line("\n  " +
                            std::regex_replace(std::string(e.option), std::regex("[|]"), "\\|") +
                            " +[a-z][^\n]+\n +default: ([^\n]+)\n");
            // A fatal check, because m[1] below has no meaning without a match. The match also
            // points into r.out, which has to stay alive and unchanged while m is used.
            ASSERT_TRUE(std::regex_search(r.out, m, line)) << e.option << "\n" << r.out;
            if (e.fallback) {
                EXPECT_EQ(m[1].str(), e.fallback) << e.option;
            }
        }
    }
}

// Runs the same capture with both ways of giving a value and expects the same frame count. The
// second list also ends in a bare "--", which has to be accepted with nothing after it.
TEST(CaptureTool, OptionValuesAfterAnEqualsSignOrTheNextArgument)
{
    // The script runs well past the 1000 ms asked for, so --to decides where the capture stops and
    // not the "end." line.
    const std::string show = make_show("spelling_show",
                                       "0 start_part part_start\n"
                                       "9000 end.\n");
    ASSERT_FALSE(show.empty());
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--fps", "10", "--size", "160x120", "--to", "1000", "--bench",
                                   "--json"},
          std::vector<std::string>{"--fps=10", "--size=160x120", "--to=1000", "--bench", "--json",
                                   "--"}}) {
        RunResult r = run_capture(args, show);
        ASSERT_EQ(r.status, 0) << args[0] << "\n" << r.err;
        // 0 to 1000 ms at 10 frames a second.
        EXPECT_NE(r.out.find("\"all\": {\"name\": \"all frames\", \"frames\": 11,"),
                  std::string::npos)
            << r.out;
    }
}

TEST(CaptureTool, VideoWithoutFfmpegSaysSoAndFails)
{
    // An empty folder as the whole PATH means that no program can be found by name, even on a
    // machine that has ffmpeg installed. Creating it again on a later run is no error.
    fs::create_directories("empty_path");
    const std::string video = (fs::current_path() / "no_ffmpeg.mp4").string();
    // PATH gets an absolute folder so that it means the same place whatever folder the tool runs
    // in.
    RunResult r = run_capture({"--to", "100", "--video", video}, show_dir(),
                              {"PATH=" + fs::absolute("empty_path").string()});
    // The exact status is left open; what counts is failure, one line that names ffmpeg, and no
    // video file left behind.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_FALSE(fs::exists(video));
}

TEST(CaptureTool, StartUpFailureIsTheShowsOwn)
{
    // No orvalis.conf: the show's panic text and its exit status -1.
    fs::create_directories("no_show");
    RunResult r = run_capture({"--to", "100", "--bench"}, fs::absolute("no_show").string());
    // The parent process sees just the low eight bits of an exit status, so -1 arrives as 255.
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("could not load config file"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// Rebuilds the expected screen from the source picture by hand and compares the tool's screen with
// it, once at the configured size and once at a size that is not 4:3.
TEST(CaptureTool, LoadingScreenShowsTheLoadingPicture)
{
    Picture source = read_png(show_dir() + "/data/loading.png");
    ASSERT_FALSE(source.empty());
    // The pair 0, 0 stands for no size given, which the checks below turn back into 640 and 480.
    for (auto size : {std::pair<int, int>{0, 0}, {320, 200}}) {
        Settings s;
        s.width = size.first;
        s.height = size.second;
        Picture screen = render_loading_screen(s);
        ASSERT_FALSE(screen.empty());
        // Without --size the configured 640 x 480 window; with it, the size asked for.
        EXPECT_EQ(screen.width, size.first ? size.first : 640);
        EXPECT_EQ(screen.height, size.second ? size.second : 480);
        // The whole picture, stretched over the screen's 4:3 area (black bars around it on a
        // screen of another shape), the right way up.
        const PictureArea area = picture_area_for(screen.width, screen.height);
        const Picture inner = shrink(source, area.width, area.height);
        Picture expected;
        expected.width = screen.width;
        expected.height = screen.height;
        // Starting from zeros makes the bars black, so that just the picture's own rows have to be
        // copied in.
        expected.rgb.assign(std::size_t(screen.width) * std::size_t(screen.height) * 3, 0);
        // The area's y counts from the bottom of the screen while picture rows count from the top.
        // An area of 400 rows that begins 30 above the bottom of a 480-row screen starts at row
        // 480 - 30 - 400 = 50.
        const int top = screen.height - area.y - area.height;
        // Rows are copied one at a time because the screen can be wider than the picture; the
        // offset skips the rows above and the left bar, at three bytes a pixel.
        for (int y = 0; y < inner.height; ++y)
            std::copy(inner.pixel(0, y), inner.pixel(0, y) + inner.width * 3,
                      expected.rgb.begin() + (std::size_t(top + y) * screen.width + area.x) * 3);
        // A tolerance and not equality, since the expected picture comes from shrink and not from
        // the show's own drawing.
        EXPECT_LT(mean_difference(screen, expected), 8.0);
        // The same screen with its rows in reverse order, so that row 0 of 480 becomes row 479. A
        // very even picture could pass the tolerance even upside down, so the right way up must
        // also be the closer of the two.
        Picture upside_down = expected;
        for (int y = 0; y < expected.height; ++y)
            std::copy(expected.pixel(0, y), expected.pixel(0, y) + expected.width * 3,
                      upside_down.rgb.begin() +
                          std::size_t(expected.height - 1 - y) * expected.width * 3);
        EXPECT_LT(mean_difference(screen, expected), mean_difference(screen, upside_down));
    }
}

TEST(CaptureTool, FramesAreBlackWhereTheScriptRunsNothingAndStopAtEnd)
{
    // The part runs for the first 500 ms, then the script is idle until its end. The capture below
    // asks for 3000 ms, so the frame count shows whether "end." cuts the range short.
    const std::string show = make_show("black_show",
                                       "0    start_part part_start\n"
                                       "500  end_part part_start\n"
                                       "1500 end.\n");
    ASSERT_FALSE(show.empty());
    Settings s;
    s.fps = "10";
    s.width = 160;
    s.height = 120;
    s.show = show;
    std::vector<Frame> frames = render_range(0, 3000, s);
    // "end." at 1500 ms draws nothing: the last frame is the one at 1400 ms.
    ASSERT_EQ(frames.size(), 15u);
    EXPECT_EQ(frames.front().index, 0u);
    EXPECT_EQ(frames.back().index, 14u);
    for (const Frame &f : frames) {
        EXPECT_EQ(f.picture.width, 160);
        EXPECT_EQ(f.picture.height, 120);
        // The frame at exactly 500 ms belongs to the black ones: the script's commands for a
        // moment take effect before that moment's frame is drawn.
        if (f.time_ms >= 500.0) {
            EXPECT_EQ(max_channel(f.picture), 0) << "frame at " << f.time_ms << " ms";
        }
    }
    // Without the part, black frames would prove nothing and the brightness check below would fail
    // for an unclear reason. This check names the cause first.
    ASSERT_FALSE(part_missing(last_stderr(), "part_start")) << last_stderr();
    // While the part runs the screen is not black.
    EXPECT_GT(max_channel(frames[2].picture), 40);
}

// Renders a range twice in separate calls and compares the pictures byte by byte, so anything that
// depends on real time or on an unseeded random number would show up as a difference.
TEST(CaptureTool, SameRangeTwiceGivesIdenticalFrames)
{
    // The opening as the show plays it, and the finale's two layers (lava ball under the
    // picture part with its particles) started together.
    const std::string finale = make_show("finale_show",
                                         "0 rename_part volsph bg_volsph\n"
                                         "0 start_part bg_volsph\n"
                                         "0 start_part part_pic\n"
                                         "60000 end.\n");
    ASSERT_FALSE(finale.empty());
    // An empty show name selects the show as it is, in place of a generated script.
    struct Case {
        std::string show;
        unsigned long from, to;
    };
    for (const Case &c : {Case{"", 2000, 2400}, Case{finale, 3000, 3400}}) {
        Settings s;
        s.fps = "30";
        s.width = 320;
        s.height = 240;
        s.show = c.show;
        std::vector<Frame> first = render_range(c.from, c.to, s);
        std::vector<Frame> second = render_range(c.from, c.to, s);
        // Both ranges are 400 ms long with both ends on a frame: at 30 frames a second they are
        // frames 60 to 72 and 90 to 102, which makes 13 each.
        ASSERT_EQ(first.size(), 13u) << c.from;
        // Fatal, since the loop below indexes both lists with the first one's length.
        ASSERT_EQ(second.size(), first.size());
        // Two runs of black frames would also be identical, so the test first makes sure that
        // something was drawn.
        EXPECT_GT(max_channel(first.front().picture), 40) << "nothing drawn at " << c.from;
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].index, second[i].index);
            // Compared inside EXPECT_TRUE so that a failure prints the frame number and not two
            // whole pictures as numbers.
            EXPECT_TRUE(first[i].picture.rgb == second[i].picture.rgb)
                << "frame " << first[i].index;
        }
    }
}

// A frame's number counts from the start of the show, not of the range, and its time is the number
// times 1001 / 60 ms. Frame 59 falls at 984.3 ms, before the range, so the first one is 60.
TEST(CaptureTool, FrameNumbersFollowFractionalRates)
{
    Settings s;
    s.fps = "60000/1001";
    // The size is small because just the frame numbers are looked at.
    s.width = 64;
    s.height = 48;
    std::vector<Frame> frames = render_range(1000, 1100, s);
    std::vector<std::uint64_t> indices;
    for (const Frame &f : frames)
        indices.push_back(f.index);
    // Frames 60 (1001 ms) to 65 (1084.2 ms); 66 is at 1101.1 ms.
    EXPECT_EQ(indices, (std::vector<std::uint64_t>{60, 61, 62, 63, 64, 65}));
}

TEST(CaptureTool, ContactSheetHasAThumbnailPerStepWithItsTime)
{
    const std::string sheet_path = (fs::current_path() / "sheet.png").string();
    const std::string show = make_show("sheet_show",
                                       "0 start_part part_start\n"
                                       "9000 end.\n");
    ASSERT_FALSE(show.empty());
    RunResult r = run_capture(
        {"--fps", "10", "--size", "320x240", "--to", "3000", "--sheet", sheet_path, "--every", "1"},
        show);
    ASSERT_EQ(r.status, 0) << r.err;
    Picture sheet = read_png(sheet_path);
    ASSERT_FALSE(sheet.empty());
    // Four thumbnails (0, 1, 2 and 3 s) of 160 x 120 side by side, each over its time.
    const int margin = 8, thumb_w = 160, thumb_h = 120;
    // Margins stand before, between and after the thumbnails: 8 + 4 * 168 = 680.
    EXPECT_EQ(sheet.width, margin + 4 * (thumb_w + margin));
    // The height is only bounded here, above 136 and below 240: there must be room for a line of
    // text but not for a second row of thumbnails.
    EXPECT_GT(sheet.height, thumb_h + 2 * margin);
    EXPECT_LT(sheet.height, 2 * thumb_h);
    std::vector<Picture> labels;
    for (int i = 0; i < 4; ++i) {
        // Cuts the strip below thumbnail i out of the sheet as a picture of its own. Its height is
        // what remains after the top margin, the thumbnail and the bottom margin, so a sheet 156
        // high leaves 20 rows.
        Picture label;
        label.width = thumb_w;
        label.height = sheet.height - (margin + thumb_h) - margin;
        for (int y = 0; y < label.height; ++y) {
            // Thumbnail i begins at column 8 + 168 * i, for example 344 for the third. The strip
            // is narrower than the sheet, so it has to be collected row by row.
            const std::uint8_t *row =
                sheet.pixel(margin + i * (thumb_w + margin), margin + thumb_h + y);
            label.rgb.insert(label.rgb.end(), row, row + thumb_w * 3);
        }
        // Looks for light text: more than 2 percent of the strip must be near the light grey,
        // which is over 64 pixels in a strip of 160 x 20.
        EXPECT_GT(fraction_near(label, Rgb{230, 230, 230}, 30, WHOLE), 0.02)
            << "no time under thumbnail " << i;
        labels.push_back(label);
    }
    // Neighbouring labels must differ, or the same time could stand under each thumbnail. The
    // limit is low because a changed digit touches few pixels.
    for (int i = 1; i < 4; ++i)
        EXPECT_GT(mean_difference(labels[i], labels[i - 1]), 0.5)
            << "thumbnails " << i - 1 << " and " << i;
}

// Extreme shapes test the rounding of the fit. 2x512 scaled to 120 rows would be less than half a
// pixel wide and 512x2 scaled to 160 columns about 0.6 pixels high; both have to keep at least one
// pixel.
TEST(CaptureTool, ContactSheetFitsEveryFrameShapeInTheSameBox)
{
    const std::string show = make_show("sheet_shapes_show",
                                       "0 start_part part_start\n"
                                       "9000 end.\n");
    ASSERT_FALSE(show.empty());
    const int margin = 8, box_w = 160, box_h = 120, label_h = 20;
    struct Case {
        const char *size;
        int fit_w, fit_h;  // the frame's size inside the box, centred; black around it
    };
    // A column and a row of pixels, and a wide screen: each thumbnail is still 160 x 120.
    for (const Case &c : {Case{"2x512", 1, 120}, Case{"512x2", 160, 1}, Case{"320x180", 160, 90}}) {
        SCOPED_TRACE(c.size);
        const std::string sheet_path = (fs::path(show) / "shape.png").string();
        // Removes the previous shape's sheet, so that read_png below cannot take an old file for
        // the new one.
        fs::remove(sheet_path);
        RunResult r = run_capture({"--fps", "10", "--size", c.size, "--to", "2000", "--every", "1",
                                   "--sheet", sheet_path},
                                  show);
        ASSERT_EQ(r.status, 0) << r.err;
        Picture sheet = read_png(sheet_path);
        ASSERT_FALSE(sheet.empty());
        // With a step of one second up to 2000 ms there are thumbnails at 0, 1 and 2 s: 8 + 3 *
        // 168 = 512 wide and 8 + 120 + 20 + 8 = 156 high.
        EXPECT_EQ(sheet.width, margin + 3 * (box_w + margin));
        EXPECT_EQ(sheet.height, margin + box_h + label_h + margin);
        // The checks above do not stop the test, and on a sheet of another size the pixel loops
        // below could read outside the picture. This goes on to the next shape.
        if (sheet.width != margin + 3 * (box_w + margin) ||
            sheet.height != margin + box_h + label_h + margin)
            continue;
        // The bars' widths, rounded down: a one-pixel column stands at (160 - 1) / 2 = 79, and a
        // 90-row frame begins at row (120 - 90) / 2 = 15.
        const int left = (box_w - c.fit_w) / 2, top = (box_h - c.fit_h) / 2;
        bool lit = false;
        for (int i = 0; i < 3; ++i) {
            for (int y = 0; y < box_h; ++y) {
                for (int x = 0; x < box_w; ++x) {
                    const std::uint8_t *p =
                        sheet.pixel(margin + i * (box_w + margin) + x, margin + y);
                    const bool inside =
                        x >= left && x < left + c.fit_w && y >= top && y < top + c.fit_h;
                    // The bitwise or of the three channels is zero just when the pixel is fully
                    // black.
                    if (!inside && (p[0] | p[1] | p[2]) != 0) {
                        ADD_FAILURE() << "bar pixel " << x << "," << y << " of thumbnail " << i
                                      << " is not black";
                        // Leaves after the first bad pixel, since a misplaced frame would
                        // otherwise report thousands of them.
                        return;
                    }
                    // One bright pixel inside the frame of one of the three thumbnails is enough.
                    lit = lit || (inside && std::max({p[0], p[1], p[2]}) > 40);
                }
            }
        }
        // Brightness is asked of the wide shape alone; for the one-pixel strips the sheet's size
        // and the black surround are what is checked.
        if (std::string(c.size) == "320x180") {
            EXPECT_TRUE(lit) << "the frame is not in its box";
        }
    }
}

TEST(CaptureTool, VideoNamedLikeAnOptionIsStillAFile)
{
    if (system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string show = make_show("video_show",
                                       "0 start_part part_start\n"
                                       "9000 end.\n");
    ASSERT_FALSE(show.empty());
    // The file name starts with a dash and its beginning is also an ffmpeg option, so it tests
    // both the tool's own parsing and the way the name is handed on.
    RunResult r = run_capture(
        {"--fps", "10", "--size", "160x120", "--to", "1000", "--video", "-y.mkv"}, show);
    ASSERT_EQ(r.status, 0) << r.err;
    // Written in the folder the tool ran in, under exactly that name.
    ASSERT_TRUE(fs::exists(fs::path(show) / "-y.mkv"));
    // The path is relative to the test's folder, where the generated show lies. The leading
    // "./video_show/" also keeps ffprobe from reading the name as an option. With -count_frames
    // the stream is decoded, so the count is of real frames and not of a header field.
    FILE *probe = popen(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=width,height,nb_read_frames -of csv=p=0 ./video_show/-y.mkv",
        "r");
    ASSERT_NE(probe, nullptr);
    char line[128] = {0};
    ASSERT_NE(fgets(line, sizeof line, probe), nullptr);
    pclose(probe);
    EXPECT_EQ(std::string(line), "160,120,11\n");  // 0 to 1000 ms at 10 frames a second
}

TEST(CaptureTool, BenchReportsLoadTimeAndEveryRunningPart)
{
    const std::string show = make_show("bench_show",
                                       "0   start_part part_start\n"
                                       "500 end_part part_start\n"
                                       "9000 end.\n");
    ASSERT_FALSE(show.empty());
    // One run gives the JSON report; the same capture is repeated below without --json for the
    // table.
    RunResult r = run_capture(
        {"--fps", "30", "--size", "160x120", "--to", "1000", "--bench", "--json"}, show);
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\"load_ms\": ([0-9.]+)"))) << r.out;
    EXPECT_GT(std::stod(m[1]), 0.0);
    // 0 to 1000 ms at 30 frames a second.
    ASSERT_TRUE(std::regex_search(
        r.out, m, std::regex("\"all\": \\{\"name\": \"all frames\", \"frames\": ([0-9]+)")))
        << r.out;
    // 1000 ms at 30 frames a second is 30 steps, and both ends count.
    EXPECT_EQ(std::stoi(m[1]), 31);
    // The first frame's time is kept apart from the sorted statistics.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\"first_ms\": ([0-9.]+)"))) << r.out;
    EXPECT_GT(std::stod(m[1]), 0.0);
    RunResult table =
        run_capture({"--fps", "30", "--size", "160x120", "--to", "1000", "--bench"}, show);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("load time: "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("median ms"), std::string::npos) << table.out;
    ASSERT_FALSE(part_missing(r.err, "part_start")) << r.err;
    // Frames 0 to 466 ms: the part ran in 15 of them.
    EXPECT_NE(r.out.find("{\"name\": \"part_start\", \"frames\": 15,"), std::string::npos) << r.out;
}

namespace {

// Codec, width, height, pixel format and frame count of a video's first stream, as ffprobe
// gives them ("h264,160,120,yuv420p,11").
std::string probe_video(const std::string &file)
{
    // The name goes to a shell inside single quotes, so spaces are fine but the path must not
    // contain a single quote itself.
    std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,pix_fmt,nb_read_frames -of csv=p=0 '" +
        file + "'";
    FILE *probe = popen(command.c_str(), "r");
    // Failure to start the command, or a command that prints nothing, gives an empty text, which
    // matches none of the expected values and so fails the caller's comparison.
    if (!probe)
        return "";
    char line[256] = {0};
    std::string text = fgets(line, sizeof line, probe) ? line : "";
    pclose(probe);
    // Drops the line break so that callers can compare with plain text.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool have_ffmpeg()
{
    // Both programs are needed: the tool encodes with ffmpeg and the tests examine the result with
    // ffprobe.
    return system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0;
}

std::size_t count_files(const std::string &dir)
{
    // With an error code in place of exceptions, a missing folder simply counts as 0 files.
    // Entries of subfolders are not counted.
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

}  // namespace

// The yuv420p format stores colour at half the width and height, which is why both sides have to
// be even: 161x121 becomes 162x122. The 500 ms make 5 steps of 100 ms, so 6 frames.
TEST(CaptureTool, VideoOfAnySizeIsYuv420pWithEvenSides)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string show = make_show("odd_video_show",
                                       "0 start_part part_start\n"
                                       "9000 end.\n");
    ASSERT_FALSE(show.empty());
    struct Case {
        const char *size, *probed;
    };
    // An odd side gets one pixel more; 0 to 500 ms at 10 frames a second.
    for (const Case &c :
         {Case{"160x120", "h264,160,120,yuv420p,6"}, Case{"161x121", "h264,162,122,yuv420p,6"},
          Case{"160x121", "h264,160,122,yuv420p,6"}}) {
        // Named after the size, so that the cases do not write over each other.
        const std::string video = (fs::path(show) / (std::string(c.size) + ".mp4")).string();
        RunResult r =
            run_capture({"--fps", "10", "--size", c.size, "--to", "500", "--video", video}, show);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(probe_video(video), c.probed) << c.size;
    }
}

// Starts a capture too long to finish by itself, sends a signal once some frames are on disk, and
// checks that the message, the pictures and the video agree on how far it came.
TEST(CaptureTool, InterruptedCaptureSaysWhereAndLeavesAPlayableVideo)
{
    if (!have_ffmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string show = make_show("interrupted_show",
                                       "0 start_part part_start\n"
                                       "90000 end.\n");
    ASSERT_FALSE(show.empty());
    for (int sig : {SIGINT, SIGTERM}) {
        // The signal's number is part of both names, because count_files must find the frames of
        // this run alone.
        const std::string frames = (fs::path(show) / ("frames_" + std::to_string(sig))).string();
        const std::string video =
            (fs::path(show) / ("video_" + std::to_string(sig) + ".mkv")).string();
        Interrupt stop;
        stop.signal = sig;
        // The file numbered 5 is the sixth frame, so the signal is sent after at least six were
        // begun; that is where the lower bound of 6 below comes from. The error text passed in is
        // not needed here.
        stop.when = [&](const std::string &) { return fs::exists(frames + "/frame_000005.png"); };
        RunResult r = run_capture_interrupted({"--fps", "10", "--size", "160x120", "--to", "60000",
                                               "--out", frames, "--video", video},
                                              show, stop);
        // The shell's convention for a process ended by a signal: 130 for SIGINT and 143 for
        // SIGTERM.
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        std::smatch m;
        // The total is the whole range asked for, 60000 ms at 100 ms a frame plus the first one,
        // so 601.
        ASSERT_TRUE(std::regex_search(
            r.err, m, std::regex("brakmoor-capture: interrupted at frame ([0-9]+) of 601\n")))
            << r.err;
        const std::size_t at = std::stoul(m[1]);
        EXPECT_GE(at, 6u);
        EXPECT_LT(at, 601u);
        // Every frame run was written, as a picture and into a finished video.
        EXPECT_EQ(count_files(frames), at);
        EXPECT_EQ(probe_video(video), "h264,160,120,yuv420p," + std::to_string(at)) << sig;
    }
}

// Both an early end of the script and a signal can stop the run before --from is reached. The two
// must be told apart by status and by message.
TEST(CaptureTool, OnlyADemoThatEndsBeforeFromIsSaidToEndThere)
{
    // Ends at 1 second, long before the 140 seconds given as --from; the other script runs to 200
    // seconds, so it can be cut short there by a signal alone.
    const std::string short_show = make_show("short_show",
                                             "0 start_part part_start\n"
                                             "100 end_part part_start\n"
                                             "1000 end.\n");
    const std::string long_show = make_show("long_show",
                                            "0 start_part part_start\n"
                                            "100 end_part part_start\n"
                                            "200000 end.\n");
    ASSERT_FALSE(short_show.empty());
    ASSERT_FALSE(long_show.empty());
    struct Case {
        std::string show;
        int signal;  // 0: none; else sent once the script has ended its part
        int status;
        const char *said, *not_said;
    };
    // Kept as a named string because the cases hold pointers into it, which have to stay valid
    // through the loop.
    const std::string ends = "the demo ends before --from";
    for (const Case &c : {Case{short_show, 0, 1, ends.c_str(), "interrupted"},
                          Case{long_show, SIGINT, 130, "interrupted at frame ", ends.c_str()},
                          Case{long_show, SIGTERM, 143, "interrupted at frame ", ends.c_str()}}) {
        Interrupt stop;
        stop.signal = c.signal;
        // Waits for the script's end_part at 100 ms to appear in the error output, which shows
        // that the tool is past start-up and running the script. With signal 0 the condition stays
        // false and the run ends by itself.
        stop.when = [&](const std::string &err) {
            return c.signal != 0 && err.find("end_part(part_start)") != std::string::npos;
        };
        RunResult r = run_capture_interrupted(
            {"--fps", "10", "--size", "64x48", "--from", "140000", "--bench"}, c.show, stop);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Each case also rules out the other case's message, so printing both would fail.
        EXPECT_EQ(r.err.find(c.not_said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");  // no report from a part of the range
    }
}
