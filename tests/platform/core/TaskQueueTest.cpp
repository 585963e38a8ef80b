/*
 * Covers the order in which drain runs posted tasks, what it does with tasks posted meanwhile, and
 * its heap use once warmed up. Tasks append to a log, which shows the order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/TaskQueue.h"
#include "support/AllocationCount.h"

namespace pelmo {
namespace {

TEST(TaskQueue, RunsPostedWorkInOrderAndDefersWhatIsPostedMeanwhile) {
    TaskQueue q;
    std::vector<int> log;
    q.post([&] {
        log.push_back(1);
        q.post([&] { log.push_back(3); });
    });
    q.post([&] { log.push_back(2); });
    // Only the two tasks queued beforehand count; the one that appends 3 waits for the next drain.
    EXPECT_EQ(q.drain(), 2);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(q.drain(), 1);
    EXPECT_EQ(log.back(), 3);
}

TEST(TaskQueue, ATaskMayDrainTooAndASteadyStreamAllocatesNothing) {
    TaskQueue q;
    std::vector<int> log;
    // Room for all 16 entries up front, so that growth of the log is not counted as an allocation
    // below.
    log.reserve(300);
    q.post([&] {
        log.push_back(1);
        q.post([&] { log.push_back(2); });
        EXPECT_EQ(q.drain(), 1);  // runs what this task just posted, inside the outer drain
    });
    EXPECT_EQ(q.drain(), 1);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    // Every frame drains, mostly finding nothing; now and then an answer arrives.
    for (int i = 0; i < 4; ++i) {
        q.post([&] { log.push_back(3); });
        q.drain();
    }
    // Counted only after the warm-up rounds, so first-time allocations are left out.
    const long long before = test::allocationCount();
    for (int frame = 0; frame < 100; ++frame) {
        // Posts at frames 0, 10 and so on to 90, the 10 in the final sum.
        if (frame % 10 == 0) q.post([&] { log.push_back(3); });
        q.drain();
    }
    EXPECT_EQ(test::allocationCount(), before);
    EXPECT_EQ(log.size(), 2u + 4u + 10u);
}

}  // namespace
}  // namespace pelmo
