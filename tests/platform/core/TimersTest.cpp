/*
 * Drives Timers from a VirtualClock, so time moves only when a test advances it and handlers run
 * only inside poll. The tests cover due times, catching up after a long step, and handlers that
 * change the timers while being run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Timers.h"

namespace pelmo {
namespace {

TEST(Timers, OneShotAndRepeatingOnTheVirtualClock) {
    VirtualClock clock(1'000'000);
    Timers timers(clock);
    std::vector<std::string> log;
    timers.startOnce(3000, [&] { log.push_back("once@" + std::to_string(int(clock.processMs()))); });
    Timers::Id watchdog = timers.startRepeating(1000, [&] { log.push_back("tick"); });

    clock.advance(999);
    EXPECT_EQ(timers.poll(), 0);
    clock.advance(1);
    EXPECT_EQ(timers.poll(), 1);
    clock.advance(2500);  // 3500: ticks at 2000 and 3000 and the one-shot at 3000, in time order
    EXPECT_EQ(timers.poll(), 3);
    // The one-shot logs 3500, the time of the poll, not its due time of 3000. It precedes the tick
    // also due at 3000, having been started first.
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick", "once@3500", "tick"}));
    EXPECT_TRUE(timers.running(watchdog));
    timers.stop(watchdog);
    clock.advance(5000);
    EXPECT_EQ(timers.poll(), 0);
    // A negative value means that no timer is waiting.
    EXPECT_LT(timers.nextDue(), 0);
}

TEST(Timers, HandlerMayStopItselfOrStartAnother) {
    VirtualClock clock;
    Timers timers(clock);
    int runs = 0, chained = 0;
    Timers::Id id = 0;
    // The handler captures id by reference because it is assigned only once startRepeating has
    // returned.
    id = timers.startRepeating(10, [&] {
        ++runs;
        timers.stop(id);
        timers.startOnce(5, [&] { ++chained; });
    });
    clock.advance(100);
    timers.poll();
    // A jump of 100 covers ten periods of 10, yet stopping inside the first run cancels the rest.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(chained, 0);  // counted from when it was started
    clock.advance(5);
    timers.poll();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(chained, 1);
}

}  // namespace
}  // namespace pelmo
