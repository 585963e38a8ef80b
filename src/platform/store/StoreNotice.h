#pragma once

#include <string_view>

namespace pelmo {

// What the save record's store tells, through the notice sink it is handed (StoreOptions).
enum class StoreNotice {
    // On opening.
    memoryOnly,         // no usable folder or name, or nowhere to put the record: nothing will be saved
    foreignDatabase,    // another program's database has the record's name; it is left alone
    cannotWriteNow,     // trouble around the file: it is left as it is, its values are loaded, saving is retried
    cannotReadNow,      // trouble around the file, unreadable too: saved once it can be written and holds nothing
    restoredBackup,     // a damaged record was replaced by the newest good backup
    backupUnusable,     // a backup could not stand in for the damaged record; an older one is tried
    newGameInDamaged,   // a damaged record without a good backup: a new game starts in it
    movedAside,         // a broken record without a good backup: moved aside, a new record started
    cannotMoveAside,    // a broken record that could not be moved aside: nothing will be saved
    unreadableValue,    // a stored value that cannot be read with its own type; it is read as text
    noJournal,          // the file system refused the journal; a kill may cost the last save
    // While the game runs.
    saveRefused,        // a save did not reach the disk; the changes stay in memory and saving is retried
    savingAgain,        // a save reached the disk again after refused ones (or once the file opened at last)
    notWritingOver,     // the record opened at last holds values this session never read: never written
    backupFailed,       // a backup could not be written; the game goes on without it
    checkpointFailed,   // the journal could not be folded back into the record
    // On closing.
    unsavedAtClose,     // the store closes with changes that never reached the disk
};

constexpr std::string_view noticeArea(StoreNotice) {
    return "store";
}

}  // namespace pelmo
