// Part registry and running set: starting, ending, renaming, targets and clear flags, no window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dsys/part.h"
#include "dsys/timer.h"
#include "support/faketick.h"

namespace {

class ProbePart : public dsys::Part {
public:
    explicit ProbePart(const char *n) : Part(n) {}
    void draw() override {}
    void start() override
    {
        ++starts;
        Part::start();
    }
    void stop() override
    {
        ++stops;
        Part::stop();
    }
    int target() const { return render_target; }
    bool clears() const { return clear_flag; }
    // pre_draw reads the clock without touching GL while the part draws to the frame buffer
    // and does not clear.
    unsigned long frame_time()
    {
        pre_draw();
        return time;
    }
    int starts = 0;
    int stops = 0;
};

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        dsys::use_time_source(&faketick::source);
        faketick::now = 1000;
        dsys::remove_all_parts();
    }
    void TearDown() override
    {
        dsys::remove_all_parts();
        dsys::use_time_source(nullptr);
    }
};

TEST_F(Scheduler, StartingRestartsThePartClockAndKeepsOneEntry)
{
    ProbePart a("a");
    dsys::add_part(&a);
    faketick::now = 1500;
    ASSERT_TRUE(dsys::start_part("a"));
    EXPECT_EQ(a.frame_time(), 0u);
    faketick::now = 1700;
    EXPECT_EQ(a.frame_time(), 200u);

    ASSERT_TRUE(dsys::start_part("a"));  // already running: clock restarts, still one entry
    EXPECT_EQ(a.starts, 2);
    EXPECT_EQ(a.frame_time(), 0u);
    EXPECT_TRUE(dsys::end_part("a"));
    EXPECT_FALSE(dsys::end_part("a"));
    EXPECT_EQ(a.stops, 1);
}

TEST_F(Scheduler, UnknownOrNotRunningNamesChangeNothing)
{
    ProbePart a("a"), b("b");
    dsys::add_part(&a);
    dsys::add_part(&b);
    EXPECT_FALSE(dsys::start_part("c"));
    EXPECT_FALSE(dsys::start_part("A"));  // names are case-sensitive
    EXPECT_FALSE(dsys::start_part(nullptr));
    ASSERT_TRUE(dsys::start_part("a"));
    EXPECT_FALSE(dsys::end_part("b"));  // registered but never started
    EXPECT_EQ(b.stops, 0);
    EXPECT_TRUE(dsys::end_part("a"));  // the failed end left "a" running
    EXPECT_FALSE(dsys::end_part(nullptr));
}

TEST_F(Scheduler, SecondPartUnderARegisteredNameIsNotEntered)
{
    ProbePart first("same"), second("same");
    dsys::add_part(&first);
    dsys::add_part(&second);
    ASSERT_TRUE(dsys::start_part("same"));
    EXPECT_EQ(first.starts, 1);
    EXPECT_EQ(second.starts, 0);
}

TEST_F(Scheduler, RenameMovesThePartToItsNewName)
{
    ProbePart a("a");
    dsys::add_part(&a);
    ASSERT_TRUE(dsys::rename_part("a", "z"));
    EXPECT_STREQ(a.get_name(), "z");
    EXPECT_FALSE(dsys::start_part("a"));
    EXPECT_TRUE(dsys::start_part("z"));
    EXPECT_FALSE(dsys::rename_part("a", "y"));
    EXPECT_FALSE(dsys::rename_part("missing", "y"));
}

TEST_F(Scheduler, RenameOntoATakenNameLosesThePartAndReportsIt)
{
    ProbePart a("a"), b("b");
    dsys::add_part(&a);
    dsys::add_part(&b);
    EXPECT_FALSE(dsys::rename_part("a", "b"));
    EXPECT_STREQ(a.get_name(), "b");
    EXPECT_STREQ(b.get_name(), "b");
    EXPECT_FALSE(dsys::start_part("a"));
    ASSERT_TRUE(dsys::start_part("b"));  // the registry still holds the part that had the name
    EXPECT_EQ(b.starts, 1);
    EXPECT_EQ(a.starts, 0);
}

// A running part renamed onto a taken name is out of the registry: it must not go on being
// drawn, started or ended as the part that holds the name, whether that one runs or not.
TEST_F(Scheduler, RunningPartRenamedOntoATakenNameStopsRunning)
{
    for (bool holder_running : {false, true}) {
        SCOPED_TRACE(holder_running ? "holder running" : "holder idle");
        dsys::remove_all_parts();
        ProbePart x("x"), y("y");
        dsys::add_part(&x);
        dsys::add_part(&y);
        ASSERT_TRUE(dsys::start_part("x"));
        if (holder_running) {
            ASSERT_TRUE(dsys::start_part("y"));
        }
        faketick::now = 2000;

        EXPECT_FALSE(dsys::rename_part("x", "y"));
        const std::vector<dsys::Part *> expected_running =
            holder_running ? std::vector<dsys::Part *>{&y} : std::vector<dsys::Part *>{};
        EXPECT_EQ(dsys::running_parts(), expected_running);

        ASSERT_TRUE(dsys::start_part("y"));
        EXPECT_EQ(dsys::running_parts(), std::vector<dsys::Part *>{&y});
        EXPECT_EQ(y.frame_time(), 0u);  // y's own clock restarted, and it is y that runs
        EXPECT_EQ(x.starts, 1);
        EXPECT_TRUE(dsys::end_part("y"));
        EXPECT_EQ(y.stops, 1);
        EXPECT_EQ(x.stops, 0);
        EXPECT_TRUE(dsys::running_parts().empty());
        faketick::now = 1000;
    }
}

TEST_F(Scheduler, RenamingARunningPartKeepsItRunningUnderTheNewName)
{
    ProbePart a("a"), m("m");
    dsys::add_part(&a);
    dsys::add_part(&m);
    ASSERT_TRUE(dsys::start_part("a"));
    ASSERT_TRUE(dsys::start_part("m"));
    ASSERT_TRUE(dsys::rename_part("a", "z"));
    EXPECT_FALSE(dsys::end_part("a"));
    EXPECT_TRUE(dsys::end_part("z"));
    EXPECT_EQ(a.stops, 1);
    EXPECT_TRUE(dsys::end_part("m"));  // the other running part is still found
}

TEST_F(Scheduler, RenderTargetValues)
{
    struct Case {
        const char *target;
        bool ok;
        int number;  // the part's target afterwards (it starts at t2)
    } cases[] = {
        {"fb", true, 4},   {"t0", true, 0},   {"t3", true, 3},     {"t1", true, 1},
        {"t4", false, 2},  {"t7", false, 2},  {"t12", false, 2},   {"x1", false, 2},
        {"t", false, 2},   {"tx", false, 2},  {"", false, 2},      {"FB", false, 2},
        {"t-1", false, 2}, {"fb ", false, 2}, {nullptr, false, 2},
    };
    ProbePart a("a");
    dsys::add_part(&a);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target ? c.target : "(none)");
        a.set_render_target(2);
        EXPECT_EQ(dsys::set_rtarget("a", c.target), c.ok);
        EXPECT_EQ(a.target(), c.number);
    }
    EXPECT_FALSE(dsys::set_rtarget("nobody", "t0"));
}

TEST_F(Scheduler, TargetAndClearSetWhileNotRunningSurviveStartAndEnd)
{
    ProbePart a("a");
    dsys::add_part(&a);
    EXPECT_EQ(a.target(), 4);
    EXPECT_FALSE(a.clears());
    ASSERT_TRUE(dsys::set_rtarget("a", "t1"));
    ASSERT_TRUE(dsys::set_clear("a", "true"));
    EXPECT_FALSE(dsys::set_clear("a", "TRUE"));
    EXPECT_FALSE(dsys::set_clear("a", "1"));
    EXPECT_FALSE(dsys::set_clear("a", nullptr));
    EXPECT_FALSE(dsys::set_clear("nobody", "false"));
    ASSERT_TRUE(dsys::start_part("a"));
    ASSERT_TRUE(dsys::end_part("a"));
    EXPECT_EQ(a.target(), 1);
    EXPECT_TRUE(a.clears());
    ASSERT_TRUE(dsys::set_clear("a", "false"));
    EXPECT_FALSE(a.clears());
}

TEST_F(Scheduler, NamesCompareByteWise)
{
    ProbePart upper("B"), lower("a"), tunnel("part_tunnel"), tunnel2("part_tunnel2"), none(nullptr);
    EXPECT_TRUE(upper < lower);
    EXPECT_FALSE(lower < upper);
    EXPECT_TRUE(tunnel < tunnel2);
    EXPECT_FALSE(tunnel < tunnel);
    // A nameless part sorts first and can share the registry with named ones.
    EXPECT_TRUE(none < upper);
    EXPECT_FALSE(upper < none);
    EXPECT_FALSE(none < none);
    dsys::add_part(&none);
    dsys::add_part(&lower);
    EXPECT_TRUE(dsys::start_part("a"));
    EXPECT_EQ(none.starts, 0);
}

TEST_F(Scheduler, WithoutAScriptTheDemoDoesNotRun)
{
    std::remove("data/demoscript");
    EXPECT_FALSE(dsys::start_demo());
    EXPECT_FALSE(dsys::demo_running());
    EXPECT_EQ(dsys::run_due_commands(), 1);
    EXPECT_EQ(dsys::update_graphics(), 1);  // returns before any GL call
}

}  // namespace
