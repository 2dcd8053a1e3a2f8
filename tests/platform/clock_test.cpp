/*
 * Runs the clock functions on a virtual clock, put in force by ScopedClock where the free
 * functions have to use it, and once on the real one. The expected times are exact because virtual
 * sleeps move the time and do not wait.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"

namespace qnu::platform {
namespace {

TEST(VirtualClock, SleepAdvancesTimeAtOnceAndCountsPauses) {
    VirtualClock clock;
    ScopedClock scope(clock);
    const std::uint32_t start = NowMs();
    SleepMs(45000);
    SleepMs(900);
    EXPECT_EQ(NowMs() - start, 45900u);
    EXPECT_EQ(clock.SleptMs(), 45900u);
    EXPECT_EQ(clock.SleepCount(), 2u);
}

TEST(VirtualClock, LocalTimeFollowsVirtualTime) {
    VirtualClock clock({2026, 12, 31, 23, 59, 30});
    // 45 seconds after 23:59:30 is 00:00:15, which carries through day, month and year.
    clock.Advance(45000);
    LocalTime t = clock.Now();
    EXPECT_EQ(t.year, 2027);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 15);
}

TEST(VirtualClock, SleepsFromSeveralThreadsAllCount) {
    VirtualClock clock;
    ScopedClock scope(clock);
    std::thread worker([] {
        for (int i = 0; i < 1000; ++i) SleepMs(10);
    });
    for (int i = 0; i < 1000; ++i) SleepMs(10);
    worker.join();
    // Two threads with 1000 sleeps of 10 ms each; a lost update would leave the sum short.
    EXPECT_EQ(clock.ElapsedMs(), 20000u);
}

TEST(RealClock, IsInForceWithoutAVirtualOne) {
    SetClock(nullptr);
    EXPECT_NE(dynamic_cast<RealClock*>(&GetClock()), nullptr);
    LocalTime t = LocalNow();
    EXPECT_GE(t.year, 2024);
}

}  // namespace
}  // namespace qnu::platform
