#pragma once

namespace pelmo {

// SQLite's allocator for this process: blocks in power-of-two sizes up to 64 KiB are kept on free
// lists when SQLite frees them and handed out again, so the game's periodic save, which prepares
// nothing new, takes no memory from the system once its first flush has run. Larger blocks go
// straight to malloc. Freed blocks are poisoned under AddressSanitizer.
class SqliteMemory {
public:
    // Installs the allocator if SQLite has not started yet; true when it is in place. Safe to call
    // more than once and from any thread; a failure is told once on stderr.
    static bool install();
    // How many blocks have been taken from the system so far.
    static long long systemAllocations();
};

}  // namespace pelmo
