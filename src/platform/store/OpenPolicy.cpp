/*
 * Turns what was found in a file into one step, the first matching rule deciding: the file's own
 * condition, then a missing table, then the required key.
 */
#include "platform/store/OpenPolicy.h"

namespace pelmo {

OpenDecision decideOpen(const OpenFindings& found) {
    using File = OpenFindings::File;
    switch (found.file) {
        case File::absent: return {OpenStep::use, ""};
        case File::broken: return {OpenStep::restoreElseMoveAside, "is broken"};
        case File::foreign: return {OpenStep::tryNextName, "is another program's database"};
        case File::unavailable: return {OpenStep::leaveAlone, "cannot be used now"};
        case File::opened: break;
    }
    if (!found.hadTable && found.bytes == 0) return {OpenStep::restoreElseNewGame, "is an empty file (0 bytes)"};
    if (!found.hadTable) return {OpenStep::restoreElseNewGame, "is an SQLite file without the save table"};
    // Without a required key, a file with our table is used even when it holds no values at all.
    if (found.requiredKey.empty() || found.hasRequiredKey) return {OpenStep::use, ""};
    if (found.hasValues) return {OpenStep::restoreElseNewGame, "has lost its \"" + std::string(found.requiredKey) + "\""};
    return {OpenStep::restoreElseUse, "holds no values"};
}

}  // namespace pelmo
