#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "app/RecordNotice.h"
#include "platform/core/Notice.h"
#include "platform/core/Result.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/RecordLock.h"

namespace pelmo {

// Moving a save record between computers and putting back a backup: the record as sorted JSON
// out and in, checked key by key against the save schema, and the desktop's jobs built on that.
// Every job keeps the record it replaces as a backup first, and none makes a record where there is
// none to read. Jobs that write the record take its lock first, so none runs under a game.
namespace RecordTransfer {

using Values = std::map<std::string, StoreValue>;

inline constexpr const char* RECORD_NAME = "pelmo";
// An import reads only a plain file of at most this size (a record is a few kilobytes)...
inline constexpr std::size_t IMPORT_MAX_BYTES = 1u << 20;
// ...and takes text values of at most this many bytes (an id from the server).
inline constexpr std::size_t TEXT_MAX_BYTES = 256;
// A refusal names this many of the problems and counts the rest.
inline constexpr std::size_t PROBLEMS_NAMED = 5;

// The record as one line of JSON, keys sorted, numbers in their shortest round-trip form; a number
// JSON cannot hold (NaN, infinity) is written as null.
std::string toJson(const KeyValueStore& store);
std::string toJson(const Values& values);
// The values of a JSON record, each in its key's stored type; or, when any key is unknown, given
// twice, or holds what its key cannot, the first few such keys with the reason and how many more.
Result<Values> fromJson(const std::string& text);
// The text of a file to import: only a plain file of at most IMPORT_MAX_BYTES, read without ever
// waiting on a pipe or a device.
Result<std::string> readImportFile(const std::string& file);

// The game's hold on its record for the game's whole life. Nullopt, with the refusal told, when
// another game or a job holds it; a lock that could not be made at all is told, and the game plays.
std::optional<RecordLock> lockForGame(const std::string& saveDir, NoticeSink& notices);

// The jobs; each answers the process's exit code (0 done, 1 refused or failed), says what it did on
// stdout and what was wrong through `notices`. An import makes the save folder only when
// `mayMakeFolder` (the default folder of a computer that never ran the game): a folder named on the
// command line and missing is a mistyped one.
int exportTo(const std::string& saveDir, const std::string& file, NoticeSink& notices = PrintedNotices::standardError());
int importFrom(const std::string& saveDir, const std::string& file, bool mayMakeFolder = false,
               NoticeSink& notices = PrintedNotices::standardError());
int listBackups(const std::string& saveDir, NoticeSink& notices = PrintedNotices::standardError());
int restore(const std::string& saveDir, const std::string& backupName, NoticeSink& notices = PrintedNotices::standardError());

}  // namespace RecordTransfer

}  // namespace pelmo
