#pragma once

#include <map>
#include <string>

#include "platform/core/Result.h"
#include "platform/store/KeyValueStore.h"

namespace pelmo {

// Moving a save record between computers and putting back a backup: the record as sorted JSON
// out and in, checked key by key against the save schema, and the desktop's jobs built on that.
// Every job keeps the record it replaces as a backup first.
namespace RecordTransfer {

using Values = std::map<std::string, StoreValue>;

// The record as one line of JSON, keys sorted, numbers in their shortest round-trip form; a number
// JSON cannot hold (NaN, infinity) is written as null.
std::string toJson(const KeyValueStore& store);
// The values of a JSON record, each in its key's stored type; or, when any key is unknown or any
// value is not what its key holds, every such key with the reason, one a line.
Result<Values> fromJson(const std::string& text);

// The jobs; each answers the process's exit code (0 done, 1 refused or failed) and says what it did
// on stdout, or what was wrong on stderr.
int exportTo(const std::string& saveDir, const std::string& file);
int importFrom(const std::string& saveDir, const std::string& file);
int listBackups(const std::string& saveDir);
int restore(const std::string& saveDir, const std::string& backupName);

}  // namespace RecordTransfer

}  // namespace pelmo
