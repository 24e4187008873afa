// The demo timer over a driven tick source, and the default monotonic source.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dsys/timer.h"
#include "support/faketick.h"

namespace {

// Installs the driven source for one test and restores the default after it.
class DrivenTimer : public ::testing::Test {
protected:
    void SetUp() override { dsys::use_time_source(&faketick::source); }
    void TearDown() override { dsys::use_time_source(nullptr); }
};

}  // namespace

TEST_F(DrivenTimer, CountsFromStartAcrossTheWrap)
{
    dsys::Timer t;
    faketick::now = 1000;
    t.start();
    EXPECT_EQ(t.get_msec(), 0u);
    faketick::now = 1250;
    EXPECT_EQ(t.get_msec(), 250u);

    faketick::now = 0xFFFFFF00u;
    t.start();
    faketick::now = 0x100u;
    EXPECT_EQ(t.get_msec(), 0x200u);

    // Restarting counts from the new start.
    faketick::now = 5000;
    t.start();
    faketick::now = 5007;
    EXPECT_EQ(t.get_msec(), 7u);
}

TEST_F(DrivenTimer, EveryTimerReadsTheSameSource)
{
    faketick::now = 10;
    dsys::Timer a, b;
    a.start();
    faketick::now = 30;
    b.start();
    faketick::now = 100;
    EXPECT_EQ(a.get_msec(), 90u);
    EXPECT_EQ(b.get_msec(), 70u);
    EXPECT_EQ(dsys::get_ticks(), 100u);
}

TEST(DefaultTicks, MonotonicMilliseconds)
{
    EXPECT_EQ(dsys::use_time_source(nullptr), dsys::use_time_source(nullptr));
    dsys::Timer t;
    t.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    unsigned long ms = t.get_msec();
    EXPECT_GE(ms, 29u);  // at least the sleep, allowing for the counter's step
    EXPECT_LT(ms, 60000u);
}

// The pausable wall clock leaves out the time spent paused, however often it is paused, and a
// second pause or resume changes nothing; every Timer reading it stands still with it.
TEST_F(DrivenTimer, WallClockLeavesOutThePauses)
{
    faketick::now = 0xFFFFFF00u;  // across the wrap
    dsys::WallClock clock(faketick::read);
    dsys::use_time_source(&clock);
    dsys::Timer t;
    t.start();
    faketick::now += 100;
    clock.pause(true);
    clock.pause(true);
    EXPECT_FALSE(clock.playing());
    faketick::now += 5000;
    EXPECT_EQ(t.get_msec(), 100u);
    clock.pause(false);
    clock.pause(false);
    EXPECT_TRUE(clock.playing());
    EXPECT_EQ(t.get_msec(), 100u);
    faketick::now += 50;
    clock.pause(true);
    faketick::now += 700;
    clock.pause(false);
    faketick::now += 25;
    EXPECT_EQ(t.get_msec(), 175u);
}
