#pragma once

namespace pelmo::test {

// How many times operator new has run in this program so far. A test program that links
// support/AllocationCount.cpp counts every allocation, so a test can show a frame makes none.
long long allocationCount();

}  // namespace pelmo::test
