// Demo clock: milliseconds since start() in 32-bit arithmetic, through the replaceable tick source.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "dsys/timer.h"

namespace {

uint32_t fake_tick = 0;
uint32_t read_fake_tick() { return fake_tick; }

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { dsys::set_tick_function(read_fake_tick); }
    void TearDown() override { dsys::set_tick_function(nullptr); }
};

TEST_F(TimerTest, CountsFromStartAcrossTheWrap) {
    dsys::Timer t;
    fake_tick = 0xFFFFFF00u;
    t.start();
    EXPECT_EQ(t.get_msec(), 0u);
    fake_tick = 0xFFFFFFFFu;
    EXPECT_EQ(t.get_msec(), 0xFFu);
    fake_tick = 0x100u;
    EXPECT_EQ(t.get_msec(), 0x200u);
    // The longest interval that can be told: one step short of the counter's full turn.
    fake_tick = 0xFFFFFEFFu;
    EXPECT_EQ(t.get_msec(), 0xFFFFFFFFu);
}

TEST_F(TimerTest, RestartCountsFromTheNewStart) {
    dsys::Timer t;
    fake_tick = 500;
    t.start();
    fake_tick = 1700;
    EXPECT_EQ(t.get_msec(), 1200u);
    t.start();
    EXPECT_EQ(t.get_msec(), 0u);
    fake_tick = 1750;
    EXPECT_EQ(t.get_msec(), 50u);
}

TEST_F(TimerTest, ReplacingTheSourceHandsBackThePreviousOne) {
    EXPECT_EQ(dsys::set_tick_function(read_fake_tick), &read_fake_tick);
    fake_tick = 1234;
    EXPECT_EQ(dsys::get_ticks(), 1234u);
    dsys::TickFunction previous = dsys::set_tick_function(nullptr);
    EXPECT_EQ(previous, &read_fake_tick);
    EXPECT_NE(dsys::set_tick_function(read_fake_tick), &read_fake_tick);  // the default was in use
}

TEST(TimerDefaultSource, MeasuresWallClockMilliseconds) {
    dsys::set_tick_function(nullptr);
    dsys::Timer t;
    t.start();
    EXPECT_LT(t.get_msec(), 1000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    unsigned long ms = t.get_msec();
    EXPECT_GE(ms, 30u);
    EXPECT_LT(ms, 30000u);
}

}  // namespace
