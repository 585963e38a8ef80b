#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ProgramPages.h"
#include "support/ProcStatus.h"

namespace pelmo {
namespace {

// Written at run time, and relocated when the program was loaded (pointers in a table the loader
// fills in and then makes read-only): what must survive the pages being given back.
int counter = 41;
const char* const names[] = {"alpha", "beta", "gamma"};
const char* (*const pick)(int) = [](int i) { return names[i]; };

TEST(ProgramPages, GivesBackCodeAndReadOnlyDataAndKeepsWhatWasWrittenOrRelocated) {
    ++counter;
    std::vector<std::string> heap{"kept", "on", "the", "heap"};
    const double before = test::procStatusMiB("RssFile");
    const std::int64_t released = ProgramPages::releaseUnwritten();
    const double after = test::procStatusMiB("RssFile");
    EXPECT_GT(released, 0);
    EXPECT_LT(after, before) << "nothing mapped from the program's files left the resident set";

    // The code runs on, mapped again as it is touched; data and relocations are as they were.
    EXPECT_EQ(counter, 42);
    EXPECT_STREQ(pick(1), "beta");
    EXPECT_STREQ(names[2], "gamma");
    EXPECT_EQ(heap[3], "heap");
    EXPECT_EQ(std::to_string(3.5), "3.500000");
    // Again, with everything already given back once.
    EXPECT_GE(ProgramPages::releaseUnwritten(), 0);
    EXPECT_STREQ(pick(0), "alpha");
}

}  // namespace
}  // namespace pelmo
