// Seeking: replays the script's bookkeeping on a virtual clock (no drawing), then hands each
// stateful part the frames it would have been drawn at.
#include "dsys/seek.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "dsys/part.h"
#include "dsys/rendertarget.h"
#include "dsys/timer.h"
#include "orvalis/renderstate.h"

namespace dsys {

namespace {

// Slack so that 1000 / 3 * 3 counts as 1000, as in the capture tool's frame arithmetic.
constexpr double TIME_SLACK_MS = 1e-6;

}  // namespace

std::uint32_t FrameGrid::tick(std::uint64_t k) const
{
    return std::uint32_t(std::uint64_t(std::floor(frame_ms(k) + TIME_SLACK_MS)));
}

std::uint64_t FrameGrid::first_at_or_after(double ms) const
{
    if (ms <= 0.0)
        return 0;
    double k = std::ceil(ms * num / (1000.0 * den) - 1e-9);
    std::uint64_t frame = k > 0.0 ? std::uint64_t(k) : 0;
    // The division can land one frame off either way; settle it on the frame times themselves.
    while (frame > 0 && frame_ms(frame - 1) + TIME_SLACK_MS >= ms)
        --frame;
    while (frame_ms(frame) + TIME_SLACK_MS < ms)
        ++frame;
    return frame;
}

PartHistory::PartHistory(const FrameGrid &grid, std::vector<PartRun> runs)
    : grid_(grid), runs_(std::move(runs))
{
}

unsigned long PartHistory::part_time(const PartRun &run, std::uint64_t k) const
{
    return std::uint32_t(grid_.tick(k) - grid_.tick(run.first_frame));
}

bool PartHistory::last_time_in(const PartRun &run, unsigned long from_ms, unsigned long to_ms,
                               unsigned long &time) const
{
    if (from_ms >= to_ms || run.end_frame <= run.first_frame)
        return false;
    // The frames before the first one at or after the window's end; the latest of them.
    const double base = grid_.tick(run.first_frame);
    std::uint64_t k = grid_.first_at_or_after(base + double(to_ms));
    if (k == 0)
        return false;
    k = std::min(k - 1, run.end_frame - 1);
    if (k < run.first_frame)
        return false;
    const unsigned long t = part_time(run, k);
    if (t < from_ms || t >= to_ms)
        return false;
    time = t;
    return true;
}

bool PartHistory::last_time_in(unsigned long from_ms, unsigned long to_ms,
                               unsigned long &time) const
{
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
        if (last_time_in(*it, from_ms, to_ms, time))
            return true;
    return false;
}

void PartHistory::for_each_time(const std::function<void(unsigned long)> &fn) const
{
    for (const PartRun &run : runs_)
        for (std::uint64_t k = run.first_frame; k < run.end_frame; ++k)
            fn(part_time(run, k));
}

int seek(unsigned long ms, const FrameGrid &grid)
{
    const std::uint32_t target = std::uint32_t(ms);
    // The virtual clock of the replay: demo time 0 sits at `base` on the source in use, so the
    // timers started during the replay stay right once that source is back.
    const std::uint32_t base = get_ticks() - target;
    FixedStep replay;
    replay.set(base);
    TimeSource *source = use_time_source(&replay);

    rewind_parts();
    end_demo();

    // Open runs end at the frame index UINT64_MAX until their part leaves the running set.
    std::map<Part *, std::vector<PartRun>> runs;
    int result = 0;
    std::uint64_t k = 0;
    if (!start_demo()) {
        result = 1;
    } else {
        // The running set by address: a rename reorders it without changing who runs.
        std::vector<Part *> before;
        const auto has = [](const std::vector<Part *> &v, Part *p) {
            return std::binary_search(v.begin(), v.end(), p);
        };
        for (;; ++k) {
            const std::uint32_t t = grid.tick(k);
            if (t >= target)
                break;
            replay.set(base + t);
            const int r = run_due_commands();
            std::vector<Part *> now = running_parts();
            std::sort(now.begin(), now.end());
            // A part started again while running reads 0 now, having read more before: the
            // frame ticks of a grid never repeat.
            for (Part *p : before)
                if (has(now, p) && p->get_elapsed() == 0) {
                    runs[p].back().end_frame = k;
                    runs[p].push_back({k, UINT64_MAX});
                }
            if (now != before) {
                for (Part *p : before)
                    if (!has(now, p))
                        runs[p].back().end_frame = k;
                for (Part *p : now)
                    if (!has(before, p))
                        runs[p].push_back({k, UINT64_MAX});
                before.swap(now);
            }
            if (r == -1) {
                result = -1;  // the frame of "end." draws nothing
                break;
            }
        }
    }
    for (auto &entry : runs)
        for (PartRun &run : entry.second)
            run.end_frame = std::min(run.end_frame, k);

    use_time_source(source);

    // What frames leave in the render state for the next: the scene parts' projection (set
    // again by their catch-up, the latest-drawn last, in drawing order within a frame) and the
    // black ambient light every part's post_draw() leaves. Touched only with a context.
    const bool have_context = rt_tex[0] != nullptr;
    if (have_context)
        set_matrix(XFORM_PROJECTION, default_projection_matrix(), 0);
    struct Entry {
        Part *part;
        SeekablePart *seekable;
        std::uint64_t last;  // the last frame drawn plus one; 0: never drawn
    };
    std::vector<Entry> order;
    bool any_drawn = false;
    for (Part *p : added_parts()) {
        auto it = runs.find(p);
        std::uint64_t last = 0;
        if (it != runs.end())
            for (const PartRun &run : it->second)
                if (run.end_frame > run.first_frame)
                    last = std::max(last, run.end_frame);
        any_drawn = any_drawn || last > 0;
        if (SeekablePart *s = dynamic_cast<SeekablePart *>(p))
            order.push_back({p, s, last});
    }
    std::stable_sort(order.begin(), order.end(), [](const Entry &a, const Entry &b) {
        return a.last != b.last ? a.last < b.last : *a.part < *b.part;
    });
    for (const Entry &e : order) {
        auto it = runs.find(e.part);
        e.seekable->catch_up(
            PartHistory(grid, it == runs.end() ? std::vector<PartRun>() : it->second));
    }
    // Before any frame the ambient light is OpenGL's own default.
    if (have_context)
        set_ambient_light(any_drawn ? Color(0) : Color(0.2f, 0.2f, 0.2f, 1.0f));
    return result;
}

}  // namespace dsys
