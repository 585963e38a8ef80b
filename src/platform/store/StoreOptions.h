#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace pelmo {

class KeyValueStore;
class NoticeSink;

// What the owner of a record tells the store about it, beyond its folder and name. The store knows
// no game keys: these say which key marks a record as a real one and how to describe its contents
// in a message.
struct StoreOptions {
    // A record that has values but not this key has lost its heart; a good backup is restored
    // instead of letting it start a new game. Empty: any record with our table is good.
    std::string requiredKey;
    // A few words on how much play a record holds ("12,345 pieces"), for messages; may be empty.
    std::function<std::string(const KeyValueStore&)> describe;
    // Backups: one at each start, one every `backupEveryFlushes` saves (a save falls about every
    // second of play, so about ten minutes), the last `keepRecent` of those, and one a day for the
    // last `keepDaily` days. Zero turns the periodic copy off.
    std::size_t backupEveryFlushes = 600;
    bool backupAtStart = true;
    std::size_t keepRecent = 5;
    std::size_t keepDaily = 7;
    // A record larger than this is not copied: backups never take more than a bounded share of disk.
    std::size_t maxBackupBytes = 16u << 20;
    // A passive checkpoint off the game thread every this many saves keeps the journal small.
    std::size_t checkpointEveryFlushes = 16;
    // Where the store says what it met and did (StoreNotice); null: standard error.
    NoticeSink* notices = nullptr;
};

}  // namespace pelmo
