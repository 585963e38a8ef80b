#pragma once

#include <string_view>

namespace pelmo {

// What the record jobs and the game's hold on its record tell, through the notice sink they are handed.
enum class RecordNotice {
    nothingToRead,      // no save folder, no record, or a record that holds nothing: the job has nothing to work on
    recordUnreadable,   // the record cannot be read
    exportFailed,       // the export file could not be written; a file there before is left as it was
    importRefused,      // the file to import is refused; nothing was written
    recordInUse,        // the game (or another job) holds the record; the job does nothing
    recordNotWritable,  // the record cannot be written now; nothing was changed
    noSuchBackup,       // no backup of that name
    backupUnusable,     // the backup cannot be read or holds no game
    gameAlreadyRunning, // a second game on one record: this one ends at once
    playingUnlocked,    // no lock could be made on the record; the game plays without one
};

constexpr std::string_view noticeArea(RecordNotice) {
    return "record";
}

}  // namespace pelmo
