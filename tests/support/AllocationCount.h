#pragma once

#include <cstddef>

namespace pelmo::test {

// How many times operator new has run in this program so far. A test program that links
// support/AllocationCount.cpp counts every allocation, so a test can show a frame makes none.
long long allocationCount();

// A function every counted operator new passes through, with the size asked for (null: none),
// e.g. one a debugger stops in. Set it from one thread before the allocations it should see.
void setAllocationHook(void (*hook)(std::size_t bytes));

}  // namespace pelmo::test
