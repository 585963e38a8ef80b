#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/store/KeyValueStore.h"

namespace pelmo {

// A save record that lives in memory, for tests of game code: it keeps the current values and,
// apart, the values as of the last successful flush (what a real record would hold on disk), and
// counts flushes and checkpoints. refuseFlushes() makes it act like a disk that says no (saveState()
// turns to notSaving at the first refused flush, back at the next one that goes through);
// addBackup() gives it backups to mend values from.
class MemoryStore final : public KeyValueStore {
public:
    std::optional<StoreValue> get(const std::string& key) const override;
    const StoreValue* peek(const std::string& key) const override;
    void set(const std::string& key, StoreValue value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    bool flush() override;
    void checkpoint() override { ++checkpointCount_; }
    void visitBackups(const std::function<bool(const BackupView&)>& visit) const override;
    SaveState saveState() const override { return state_; }
    void watchSaveState(std::function<void(SaveState)> watcher) override { watcher_ = std::move(watcher); }

    // What a restart would read back: the value at the last successful flush.
    std::optional<StoreValue> flushedValue(const std::string& key) const;
    bool hasUnflushedChanges() const { return changed_; }
    int flushCount() const { return flushCount_; }  // successful flushes only
    int refusedFlushCount() const { return refusedFlushCount_; }
    int checkpointCount() const { return checkpointCount_; }
    void refuseFlushes(bool refuse) { refuse_ = refuse; }
    // A backup older than those added before it.
    void addBackup(std::string name, std::map<std::string, StoreValue> values);

private:
    std::map<std::string, StoreValue, std::less<>> values_;
    std::map<std::string, StoreValue, std::less<>> flushed_;
    int flushCount_ = 0;
    int refusedFlushCount_ = 0;
    int checkpointCount_ = 0;
    bool refuse_ = false;
    bool changed_ = false;
    SaveState state_ = SaveState::saving;
    std::function<void(SaveState)> watcher_;
    std::vector<std::pair<std::string, std::map<std::string, StoreValue>>> backups_;  // newest first
    void enter(SaveState next);
};

}  // namespace pelmo
