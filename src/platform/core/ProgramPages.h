#pragma once

#include <cstdint>

namespace pelmo {

// The pages of the program's and its libraries' code and read-only data that this process holds
// mapped. Start-up runs much code that a settled game never runs again (reading the assets,
// rasterising the first screen, opening the window, the sound and the network); those pages stay
// resident until the process ends unless they are given back.
class ProgramPages {
public:
    // Unmaps every page of the loaded objects' segments that nothing can write (no writable
    // segment, no relocated read-only part, no object with text relocations): they stay in the
    // system's page cache, and a page still used is mapped again from there when next touched.
    // Returns the bytes of address space given back, resident or not.
    static std::int64_t releaseUnwritten();
};

}  // namespace pelmo
