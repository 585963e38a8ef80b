#include <gtest/gtest.h>

#include <vector>

#include "platform/core/TaskQueue.h"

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
    EXPECT_EQ(q.drain(), 2);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(q.drain(), 1);
    EXPECT_EQ(log.back(), 3);
}

}  // namespace
}  // namespace pelmo
