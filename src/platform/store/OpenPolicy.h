#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {

// What opening the record's file found, before anything was done about it.
struct OpenFindings {
    enum class File {
        absent,       // no file yet: it was made
        opened,       // an SQLite file that opened; the rest says what is in it
        broken,       // SQLite finds it corrupt, or it is not a database
        foreign,      // another program's tables
        unavailable,  // it cannot be used now: a full disk, a read-only file or folder, a lock, a folder in its place
    };
    File file = File::absent;
    std::uintmax_t bytes = 0;   // its size before it was opened
    bool hadTable = false;      // our table was in it
    bool hasValues = false;
    std::string_view requiredKey;  // the key that marks a real record; empty: none
    bool hasRequiredKey = false;
};

// What to do about it.
enum class OpenStep {
    use,                   // the file as it is (a new record, when it was absent)
    restoreElseNewGame,    // the newest good backup in its place; without one, a new game in it, and say so
    restoreElseUse,        // the newest good backup in its place; without one, the file as it is
    restoreElseMoveAside,  // the newest good backup in its place; without one, the file moved aside for a new one
    tryNextName,           // the file untouched, the record beside it under the next name
    leaveAlone,            // the file untouched, what can be read loaded, saving retried later
};

struct OpenDecision {
    OpenStep step = OpenStep::use;
    std::string why;  // what is wrong with the file, for messages ("is an empty file (0 bytes)"); empty when nothing is
};

// Only a file SQLite finds broken is ever moved aside; a file that lost its heart (its table, the
// required key) is given its newest good backup but kept when there is none, since what it still
// holds is the player's; trouble around the file is never the file's fault.
OpenDecision decideOpen(const OpenFindings& found);

}  // namespace pelmo
