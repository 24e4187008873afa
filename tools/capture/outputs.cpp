// The capture's outputs, written from the show's flip.
#include "outputs.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio.h"
#include "framestep.h"
#include "orvalis/config.h"
#include "orvalis/renderstate.h"
#include "outfile.h"

namespace capture {

// Turns each flip of the show into the files the options ask for. The flip copies the back buffer
// into one shared picture, which then goes to the PNG, the video pipe and the contact sheet in
// turn. Failures go through one error string, and once it is set later flips do nothing. The
// checks work from the options alone, so they can run before any frame exists. The settings must
// pass through apply_size before add_sound is called, because that is where the music's name is
// taken from.
void Outputs::fail(const std::string &why)
{
    if (error.empty())
        error = why;
}

void Outputs::read_back(capture::RgbPicture &picture)
{
    const GraphicsInitParameters &gip = get_graphics_init_parameters();
    int w = gip.x, h = gip.y;
    // The buffer is laid out again only when the screen's size changes, so a run of frames reuses
    // the same memory.
    if (picture.width != w || picture.height != h)
        picture.resize(w, h);
    // GL delivers the rows in the reverse order, so they land in a buffer of the same size first
    // and are copied out one by one.
    scratch.resize(picture.rgb.size());
    GLint old_alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &old_alignment);
    // With an alignment of 4, GL pads each row to a multiple of four bytes: a width of 1366 gives
    // 4098 bytes, padded to 4100, and the read would run past the end of scratch. The old value is
    // put back afterwards for the show's own reads.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, scratch.data());
    glPixelStorei(GL_PACK_ALIGNMENT, old_alignment);
    std::size_t row = std::size_t(w) * 3;
    for (int y = 0; y < h; ++y)  // GL's rows run from the bottom up
        std::memcpy(picture.pixel(0, y), &scratch[std::size_t(h - 1 - y) * row], row);
}

// Pads the number with zeros to six digits, so frame 42 becomes "/frame_000042.png" and names sort
// in frame order up to 999999. Larger numbers get longer names and are not cut.
std::string Outputs::frame_path(std::uint64_t frame) const
{
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(frame));
    return options.out_dir + name;
}

void Outputs::on_flip()
{
    if (!error.empty())
        return;
    const Options &o = options;
    // Every flip made while this flag is set goes to the same loading file and never counts as a
    // frame.
    if (starting) {
        if (!o.loading_file.empty()) {
            capture::RgbPicture loading;
            read_back(loading);
            std::string why = capture::write_png(o.loading_file, loading);
            if (!why.empty())
                fail(why);
        }
        return;
    }
    if (!write_frame || !o.reads_back())
        return;
    // The slack lets a frame whose time falls a rounding error short of the step still take the
    // thumbnail, instead of leaving it to the next frame.
    bool thumb_due = !o.sheet_file.empty() && frame_ms + capture::TIME_SLACK_MS >= next_thumb_ms;
    // A sheet alone needs only the frames its thumbnails are taken from.
    if (o.out_dir.empty() && o.video_file.empty() && !thumb_due) {
        // Counted although nothing was read back, so the total covers the frames passed over as
        // well as those saved.
        ++frames_written;
        return;
    }
    read_back(picture);
    if (!o.out_dir.empty()) {
        std::string why = capture::write_png(frame_path(frame), picture);
        if (!why.empty())
            fail(why);
    }
    // close() has to come before system_fault() is asked, because it waits for the encoder and
    // sets the fault from what that printed.
    if (!o.video_file.empty() && !video.write(picture)) {
        // The encoder has gone: its end says why (a full disk, say).
        std::string why = video.close();
        fail(video.system_fault().empty() ? "ffmpeg stopped taking frames" : why);
    }
    if (thumb_due) {
        if (!sheet.add(picture, frame_ms))
            fail("the contact sheet is full at " +
                 std::to_string(capture::ContactSheet::max_thumbs()) +
                 " thumbnails: give a larger --every or a shorter range");
        double every_ms = o.every_s * 1000.0;
        // Steps over every thumbnail time this frame has reached, so one frame gives one thumbnail
        // however many steps it spans. With a step of 100 ms, a frame at 250 and the next time at
        // 100, the next time becomes 300. The step must be above zero for the loop to end.
        while (next_thumb_ms <= frame_ms + capture::TIME_SLACK_MS)
            next_thumb_ms += every_ms;
    }
    ++frames_written;
}

void Outputs::apply_size(GraphicsInitParameters &gip)
{
    // Width decides for both sides: when it is not set, the size from the settings stays.
    if (options.width > 0) {
        gip.x = options.width;
        gip.y = options.height;
    }
    // A capture never takes the whole screen, and its clock is its own: waiting for the
    // screen's refresh at every swap would only slow it down.
    gip.fullscreen = false;
    gip.vsync = false;
    gip.desktop = false;  // nor its size, with "resolution = desktop"
    // The sound is rendered for the captured frames afterwards; the show, on the capture's
    // clock, does not play it.
    music = gip.music;
}

void Outputs::add_sound(const std::string &ffmpeg, std::uint64_t frames, const std::string &encoded)
{
    const Options &o = options;
    // Sound for the video alone needs music, and a show without any simply stays silent. Past this
    // line, empty music means that an audio file was asked for, which is why the next test is a
    // failure.
    if (o.audio_file.empty() && (o.video_file.empty() || music.empty()))
        return;
    if (music.empty()) {
        fail("no music is named in orvalis.conf: --audio has nothing to write");
        return;
    }
    // The sound starts from the first captured frame, not from from_ms itself, which may lie
    // between two frames.
    std::uint64_t first = capture::first_frame_at_or_after(o.rate, double(o.from_ms));
    std::string why =
        capture::finish_sound(ffmpeg, music, capture::sound_range(o.rate, first, frames),
                              o.audio_file, video_target, o.video_file, encoded);
    if (!why.empty())
        fail(why);
}

// Stops at the first problem and puts the option's name before it. An empty path means the output
// was not asked for and is skipped.
std::string Outputs::check() const
{
    const Options &o = options;
    struct Output {
        const char *option;
        const std::string &path;
    };
    for (const Output &out : {Output{"--loading", o.loading_file}, Output{"--sheet", o.sheet_file},
                              Output{"--audio", o.audio_file}}) {
        if (out.path.empty())
            continue;
        std::string why = capture::check_can_write(out.path);
        if (!why.empty())
            return std::string(out.option) + ": " + why;
    }
    if (!o.video_file.empty()) {
        std::string why = capture::check_can_take_video(o.video_file);
        if (!why.empty())
            return "--video: " + why;
    }
    if (!o.out_dir.empty()) {
        // The folder is there; its first frame's name stands for all of them.
        std::string why = capture::check_can_write(
            frame_path(capture::first_frame_at_or_after(o.rate, double(o.from_ms))));
        if (!why.empty())
            return "--out: " + why;
    }
    return "";
}

std::string Outputs::check_sheet_size(double end_ms) const
{
    const Options &o = options;
    // Without --to and with the script's end unknown, the range has no end to count to.
    if (o.sheet_file.empty() || (!o.has_to && end_ms < 0.0))
        return "";
    const std::uint64_t first = capture::first_frame_at_or_after(o.rate, double(o.from_ms));
    // When --to is given it sets the range's end, so the script's end is passed as unknown.
    const std::uint64_t frames =
        capture::frames_in_range(o.rate, o.from_ms, o.has_to, o.to_ms, o.has_to ? -1.0 : end_ms);
    if (frames == 0)
        return "";
    const std::uint64_t past = first + frames;
    const double every_ms = o.every_s * 1000.0;
    const double last_ms = capture::frame_time_ms(o.rate, past - 1);
    // Counts the multiples of every_ms from from_ms to the last frame's time. From 250 to 1000 ms
    // in steps of 100, that is floor(10) - ceil(2.5) + 1 = 8, the times 300 to 1000. The 1e-9
    // keeps a quotient that rounding left just beside a whole number from losing its step.
    const double steps = std::floor(last_ms / every_ms + 1e-9) -
                         std::ceil(double(o.from_ms) / every_ms - 1e-9) + 1.0;
    // A thumbnail at every step that has a frame of its own, at most one per frame.
    const double thumbs = std::min(double(frames), std::max(steps, 0.0));
    const std::uint64_t most = capture::ContactSheet::max_thumbs();
    if (thumbs <= double(most))
        return "";
    char text[256];
    std::snprintf(text, sizeof text,
                  "--every %g at --fps %s asks for %.0f thumbnails from %lu to %.0f ms, more than "
                  "a contact sheet holds (%llu): give a larger --every or a shorter range",
                  o.every_s, o.rate.text.c_str(), thumbs, o.from_ms, last_ms,
                  static_cast<unsigned long long>(most));
    return text;
}

std::string Outputs::empty_range_reason(double end_ms) const
{
    const Options &o = options;
    const std::uint64_t first = capture::first_frame_at_or_after(o.rate, double(o.from_ms));
    // The frame's tick is asked for only when the frame fits the clock; one that does not fit
    // counts as past the end too. This reason is tested before the one about --from and --to, so
    // it wins when both would apply.
    if (end_ms >= 0.0 && (!capture::frame_fits_clock(o.rate, first) ||
                          double(capture::frame_tick(o.rate, first)) >= end_ms))
        return "no frame falls in the range: it lies past the script's end (" +
               std::to_string(std::llround(end_ms)) + " ms)";
    if (o.has_to)
        return "no frame falls in the range: no frame time at this rate lies between --from and "
               "--to";
    return "no frame falls in the range: give --to, or a script that ends after --from";
}

}  // namespace capture
