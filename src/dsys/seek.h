// Seeking: puts the demo at any time directly, with the script's commands, the parts' clocks and
// what the parts carry from frame to frame as a replay of every frame before that time leaves them.
#ifndef DSYS_SEEK_H
#define DSYS_SEEK_H

#include <cstdint>
#include <functional>
#include <vector>

namespace dsys {

// The frames a replay draws: frame k is drawn when the demo clock shows
// floor(k * 1000 * den / num) ms. The capture tool's frames lie on such a grid; the show, whose
// frames come when they come, is taken as drawing one every millisecond.
struct FrameGrid {
    double num = 1000.0;  // frames per second as num / den
    double den = 1.0;

    double frame_ms(std::uint64_t k) const { return double(k) * 1000.0 * den / num; }
    std::uint32_t tick(std::uint64_t k) const;
    // The first frame whose tick is at or after `ms`.
    std::uint64_t first_at_or_after(double ms) const;
};

// One stretch in which a replay drew a part: the frames first_frame up to, not including,
// end_frame. The part's time at frame k is tick(k) - tick(first_frame).
struct PartRun {
    std::uint64_t first_frame = 0;
    std::uint64_t end_frame = 0;
};

// Every frame a replay up to the seek's time drew one part at, as part times.
class PartHistory {
public:
    PartHistory(const FrameGrid &grid, std::vector<PartRun> runs);

    const FrameGrid &grid() const { return grid_; }
    const std::vector<PartRun> &runs() const { return runs_; }
    bool empty() const { return runs_.empty(); }
    unsigned long part_time(const PartRun &run, std::uint64_t k) const;

    // The part time of the latest frame drawn, over every run, whose part time lies in
    // [from_ms, to_ms); false when no frame did. Constant time per run.
    bool last_time_in(unsigned long from_ms, unsigned long to_ms, unsigned long &time) const;
    // The same within one run.
    bool last_time_in(const PartRun &run, unsigned long from_ms, unsigned long to_ms,
                      unsigned long &time) const;
    // fn(part time) for every frame of the runs, oldest first.
    void for_each_time(const std::function<void(unsigned long)> &fn) const;

private:
    FrameGrid grid_;
    std::vector<PartRun> runs_;
};

// A part that keeps state from frame to frame (a latched value, an accumulated motion) and can
// bring it to where a replay would have left it. Parts inherit it besides dsys::Part.
class SeekablePart {
public:
    // Sets the carried state to what drawing every frame of `history` would have left, without
    // drawing: called by seek() for every added part, also for parts that never ran.
    virtual void catch_up(const PartHistory &history) = 0;

protected:
    ~SeekablePart() = default;
};

// Puts the demo at demo time `ms`: the script is read again from the top and the commands that a
// replay on `grid` runs before `ms` take effect as if run at their frames (parts started with
// their elapsed part time, renames, targets and clear flags applied, ended parts not running);
// nothing is drawn. The command echo is written as in a replay. The demo clock then reads `ms`
// on the time source in use. 0: done; -1: the script ended before `ms` (the demo is no longer
// running); 1: the script could not be opened (the demo is not running).
int seek(unsigned long ms, const FrameGrid &grid = FrameGrid());

}  // namespace dsys

#endif
