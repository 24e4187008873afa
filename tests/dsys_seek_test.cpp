// Seeking, without a window: the script's effect at a time (running parts, their part times,
// names, targets and clear flags) against a replay of every frame before it, and the frame
// history the stateful parts are caught up from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tools/capture/framestep.h"
#include "dsys/fade.h"
#include "dsys/part.h"
#include "dsys/seek.h"
#include "dsys/timer.h"
#include "showcontent.h"
#include "support/faketick.h"
#include "support/glcontext.h"
#include "support/showscript.h"

namespace {

// Records what seek() hands a stateful part.
class ProbePart : public dsys::Part, public dsys::SeekablePart {
public:
    explicit ProbePart(const char *n) : Part(n) {}
    void draw() override {}
    void catch_up(const dsys::PartHistory &h) override { history.assign(1, h); }
    unsigned long elapsed() const { return timer.get_msec(); }
    int target() const { return render_target; }
    bool clears() const { return clear_flag; }
    std::vector<dsys::PartHistory> history;
};

// What the script has made of the parts at one moment.
struct Snapshot {
    std::vector<std::string> running;  // names, drawing order
    std::vector<unsigned long> elapsed;  // part times, same order
    std::vector<std::string> names;  // every part's name, in the order added
    std::vector<int> targets;
    std::vector<bool> clears;
    bool demo_running = false;
    float darkness = 0.0f;  // the screen fade now

    bool operator==(const Snapshot &o) const
    {
        return running == o.running && elapsed == o.elapsed && names == o.names &&
               targets == o.targets && clears == o.clears && demo_running == o.demo_running &&
               darkness == o.darkness;
    }
};

std::ostream &operator<<(std::ostream &os, const Snapshot &s)
{
    os << (s.demo_running ? "running:" : "ended:") << " dark " << s.darkness;
    for (std::size_t i = 0; i < s.running.size(); ++i)
        os << " " << s.running[i] << "@" << s.elapsed[i];
    os << " | names:";
    for (std::size_t i = 0; i < s.names.size(); ++i)
        os << " " << s.names[i] << "/" << s.targets[i] << (s.clears[i] ? "c" : "");
    return os;
}

class Seek : public ::testing::Test {
protected:
    using Parts = std::vector<std::unique_ptr<ProbePart>>;

    static Parts make_parts()
    {
        Parts made;
        // A probe under each name the show's parts register under, in the show's order.
        for (const showcontent::PartContent &p : showcontent::SHOW_PARTS)
            made.emplace_back(new ProbePart(p.name));
        return made;
    }
    static void register_parts(const Parts &ps)
    {
        for (auto &p : ps)
            dsys::add_part(p.get());
    }

    void SetUp() override
    {
        old_source = dsys::use_time_source(&faketick::source);
        parts = make_parts();
        register_parts(parts);
        dsys::set_script_name("seek_test_script");
    }
    void TearDown() override
    {
        dsys::end_demo();
        dsys::remove_all_parts();
        dsys::set_script_name("data/demoscript");
        dsys::use_time_source(old_source);
    }

    void write_script(const std::string &text)
    {
        std::ofstream("seek_test_script", std::ios::trunc) << text;
    }

    Snapshot snapshot() const { return snapshot(parts); }
    static Snapshot snapshot(const Parts &parts)
    {
        Snapshot s;
        s.demo_running = dsys::demo_running();
        s.darkness = dsys::get_fade().darkness(dsys::demo_time());
        for (dsys::Part *p : dsys::running_parts()) {
            s.running.push_back(p->get_name());
            s.elapsed.push_back(static_cast<ProbePart *>(p)->elapsed());
        }
        for (const auto &p : parts) {
            s.names.push_back(p->get_name() ? p->get_name() : "(none)");
            s.targets.push_back(p->target());
            s.clears.push_back(p->clears());
        }
        return s;
    }

    // The demo started at tick 0 and every frame of `grid` run up to, not including, `ms`:
    // the state just before the frame at `ms` is drawn. The replay runs on parts of its own,
    // fresh as the show makes them, so it shares nothing with what a seek undoes; the parts
    // the seeks work on are then put back as the last seek left them.
    Snapshot replay(unsigned long ms, const dsys::FrameGrid &grid)
    {
        const std::uint32_t tick_before = faketick::now;
        dsys::end_demo();
        dsys::remove_all_parts();
        const Parts fresh = make_parts();
        register_parts(fresh);
        faketick::now = 0;
        EXPECT_TRUE(dsys::start_demo());
        for (std::uint64_t k = 0; grid.tick(k) < ms; ++k) {
            faketick::now = grid.tick(k);
            if (dsys::run_due_commands() == -1)
                break;
        }
        faketick::now = std::uint32_t(ms);
        const Snapshot s = snapshot(fresh);

        dsys::end_demo();
        dsys::remove_all_parts();
        // Registered under the names they came with, then the last seek made again.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            parts[i]->set_name(showcontent::SHOW_PARTS[i].name);
            dsys::add_part(parts[i].get());
        }
        if (last_seek.done) {
            faketick::now = last_seek.tick;
            dsys::seek(last_seek.ms, last_seek.grid);
        }
        faketick::now = tick_before;
        return s;
    }

    // dsys::seek, remembered so that a replay can put the parts back as it left them.
    int seek_to(unsigned long ms, const dsys::FrameGrid &grid = dsys::FrameGrid())
    {
        last_seek = {true, ms, grid, faketick::now};
        return dsys::seek(ms, grid);
    }

    Snapshot seek(unsigned long ms, const dsys::FrameGrid &grid, std::uint32_t at_tick)
    {
        faketick::now = at_tick;
        seek_to(ms, grid);
        // The timers now count from the tick the seek happened at.
        return snapshot();
    }

    // The probe added under `registered`; its name may have changed since.
    ProbePart &part(const char *registered)
    {
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (std::string(showcontent::SHOW_PARTS[i].name) == registered)
                return *parts[i];
        ADD_FAILURE() << "no part registers as " << registered;
        return *parts[0];
    }

    struct LastSeek {
        bool done = false;
        unsigned long ms = 0;
        dsys::FrameGrid grid;
        std::uint32_t tick = 0;
    } last_seek;
    std::vector<std::unique_ptr<ProbePart>> parts;
    dsys::TimeSource *old_source = nullptr;
};

std::string show_script()
{
    return glcontext::read_text_file(std::string(ORVALIS_BUILD_DIR) + "/show/data/demoscript");
}

// Every cut of the show's script, a millisecond either side, the renamed lava part, and the
// finale's two layers (halfway between the picture part's start and "end."): a seek gives what
// a replay gives, on the show's 1 ms grid, on the capture tool's 60 fps grid and on a 7 fps grid
// whose frames miss every cut, however far the seek jumps back or ahead, and wherever the tick
// source stands. The times are the script's own.
TEST_F(Seek, ShowScriptMatchesAReplayAtEveryCut)
{
    const std::string text = show_script();
    ASSERT_NE(text, "") << "the generated show is missing";
    write_script(text);
    // Every command's time is a cut.
    std::vector<unsigned long> cuts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        unsigned long t;
        if (line[0] != '#' && std::sscanf(line.c_str(), "%lu", &t) == 1)
            cuts.push_back(t);
    }
    ASSERT_GE(cuts.size(), 15u);
    const std::vector<showscript::Command> commands =
        showscript::read(std::string(ORVALIS_BUILD_DIR) + "/show/data/demoscript");
    unsigned long lava_from = 0, picture_from = 0, end = 0;
    ASSERT_TRUE(showscript::first_time(commands, dsys::CMD_START_PART, lava_from, "bg_volsph"));
    ASSERT_TRUE(showscript::first_time(commands, dsys::CMD_START_PART, picture_from, "part_pic"));
    ASSERT_TRUE(showscript::first_time(commands, dsys::CMD_END, end));
    ASSERT_LT(lava_from, picture_from);
    ASSERT_LT(picture_from, end);
    const unsigned long finale_ms = (picture_from + end) / 2;
    std::vector<unsigned long> times;
    for (unsigned long c : cuts) {
        if (c > 0)
            times.push_back(c - 1);
        times.push_back(c);
        times.push_back(c + 1);
    }
    times.push_back(finale_ms);
    const dsys::FrameGrid grids[] = {{1000.0, 1.0}, {60.0, 1.0}, {7.0, 1.0}};
    for (const dsys::FrameGrid &grid : grids) {
        // Forward through the table, then back: every seek starts from another time.
        std::vector<unsigned long> order = times;
        order.insert(order.end(), times.rbegin(), times.rend());
        std::uint32_t at = 0x7FFFFFF0u;  // the seek's own tick source wraps over 2^32 on the way
        for (unsigned long t : order) {
            Snapshot want = replay(t, grid);
            Snapshot got = seek(t, grid, at);
            EXPECT_EQ(got, want) << "at " << t << " ms, " << grid.num << " fps";
            at += 0x10000001u;
        }
    }

    // The finale: the renamed lava part sorts before the picture part and has run since its
    // own start, before the picture's.
    Snapshot finale = seek(finale_ms, dsys::FrameGrid(), 5);
    EXPECT_EQ(finale.running, (std::vector<std::string>{"bg_volsph", "part_pic"}));
    EXPECT_EQ(finale.elapsed,
              (std::vector<unsigned long>{finale_ms - lava_from, finale_ms - picture_from}));
    EXPECT_STREQ(part(showcontent::volsph::PART).get_name(), "bg_volsph");
}

// A script that restarts, renames a running part, points parts at textures, clears them and
// ends early: the same agreement, and a seek past "end." leaves the demo ended.
TEST_F(Seek, RenamesTargetsClearsAndTheEnd)
{
    write_script(
        "0 start_part part_start\n"
        "0 set_rtarget part_hairy t2\n"
        "500 start_part part_hairy\n"
        "1000 rename_part part_hairy aa_hairy\n"
        "1200 set_clear aa_hairy true\n"
        "1500 start_part part_start\n"
        "2000 end_part part_start\n"
        "2500 set_rtarget aa_hairy fb\n"
        "3000 end_part aa_hairy\n"
        "3000 start_part part_pic\n"
        "4000 end.\n"
        "5000 start_part part_tunnel\n");
    const unsigned long times[] = {0,    1,    499,  500,  999,  1000, 1201, 1500,
                                   1999, 2600, 3000, 3999, 2000, 700,  0};
    const dsys::FrameGrid grids[] = {{1000.0, 1.0}, {30.0, 1.0}, {60000.0, 1001.0}};
    for (const dsys::FrameGrid &grid : grids)
        for (unsigned long t : times)
            EXPECT_EQ(seek(t, grid, 12345), replay(t, grid))
                << "at " << t << " ms, " << grid.num << "/" << grid.den << " fps";

    faketick::now = 100;
    EXPECT_EQ(seek_to(4500), -1);
    EXPECT_FALSE(dsys::demo_running());
    // As after a replay's "end.": the demo is over, the sets are left as they were.
    Snapshot ended = snapshot();
    EXPECT_EQ(ended, replay(4500, dsys::FrameGrid()));
    // Back again from an ended demo.
    EXPECT_EQ(seek_to(600), 0);
    const Snapshot back = snapshot();
    EXPECT_EQ(back, replay(600, dsys::FrameGrid()));

    dsys::set_script_name("no_such_script");
    EXPECT_EQ(dsys::seek(600), 1);
    EXPECT_FALSE(dsys::demo_running());
}

// The history a stateful part is caught up from: its runs as the replay drew them, and the
// latest frame in a window found without walking the frames agrees with walking them.
TEST_F(Seek, HistoryHoldsTheFramesAReplayDrew)
{
    write_script(
        "100 start_part part_start\n"
        "1100 end_part part_start\n"
        "2000 start_part part_start\n"
        "2300 start_part part_start\n"
        "9000 end.\n");
    const dsys::FrameGrid grid{30.0, 1.0};
    faketick::now = 0;
    ASSERT_EQ(dsys::seek(2500, grid), 0);
    ProbePart &start = part("part_start");
    ASSERT_EQ(start.history.size(), 1u);
    const dsys::PartHistory &h = start.history[0];
    ASSERT_EQ(h.runs().size(), 3u);  // the start at 2.3 s, while running, begins a run too

    // Walked frame by frame, the part times of a replay on the same grid.
    std::vector<unsigned long> walked;
    h.for_each_time([&](unsigned long t) { walked.push_back(t); });
    std::vector<unsigned long> want;
    for (unsigned long from : {100ul, 2000ul, 2300ul}) {
        const std::uint64_t first = grid.first_at_or_after(double(from));
        const unsigned long end = from == 100 ? 1100 : from == 2000 ? 2300 : 2500;
        for (std::uint64_t k = first; grid.tick(k) < end; ++k)
            want.push_back(grid.tick(k) - grid.tick(first));
    }
    EXPECT_EQ(walked, want);

    struct Window {
        unsigned long from, to;
    };
    const Window windows[] = {{0, 1},      {0, 34},   {200, 300}, {400, 401},   {450, 999},
                              {999, 1000}, {0, 5000}, {600, 700}, {5000, 6000}, {467, 468}};
    for (const Window &w : windows) {
        unsigned long latest = 0;
        bool any = false;
        h.for_each_time([&](unsigned long t) {
            if (t >= w.from && t < w.to) {
                latest = t;
                any = true;
            }
        });
        unsigned long got = 0;
        EXPECT_EQ(h.last_time_in(w.from, w.to, got), any) << w.from << ".." << w.to;
        if (any) {
            EXPECT_EQ(got, latest) << w.from << ".." << w.to;
        }
    }
    // A part that never ran is caught up too, from nothing.
    ASSERT_EQ(parts[6]->history.size(), 1u);
    EXPECT_TRUE(parts[6]->history[0].empty());
}

// The seek's frames are the capture tool's frames.
TEST(FrameGrid, TicksAreTheCaptureToolsTicks)
{
    for (const char *rate : {"60", "29.97", "60000/1001", "7", "1000", "0.5"}) {
        capture::FrameRate r;
        ASSERT_TRUE(capture::parse_frame_rate(rate, r));
        const dsys::FrameGrid grid{r.num, r.den};
        for (std::uint64_t k = 0; k < 20000; k += 7)
            ASSERT_EQ(grid.tick(k), capture::frame_tick(r, k)) << rate << " frame " << k;
        for (double ms : {0.0, 1.0, 999.0, 1000.0, 16.0, 17.0, 140000.0, 33.0})
            EXPECT_EQ(grid.first_at_or_after(ms), capture::first_frame_at_or_after(r, ms))
                << rate << " " << ms;
    }
}

}  // namespace
