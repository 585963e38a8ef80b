/*
 * Keeps the whole record in ordered maps: set and remove change the current values, and flush
 * copies them over the flushed ones unless refusals are switched on. The watcher is called through
 * enter, and only when a flush really changes the save state.
 */
#include "platform/store/MemoryStore.h"

namespace pelmo {

std::optional<StoreValue> MemoryStore::get(const std::string& key) const {
    const StoreValue* v = peek(key);
    if (!v) return std::nullopt;
    return *v;
}

const StoreValue* MemoryStore::peek(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// Marks a change even when the new value equals the old one, whereas remove does so only when the
// key was there.
void MemoryStore::set(const std::string& key, StoreValue value) {
    values_.insert_or_assign(key, std::move(value));
    changed_ = true;
}

void MemoryStore::remove(const std::string& key) {
    if (values_.erase(key) > 0) changed_ = true;
}

std::vector<std::string> MemoryStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& entry : values_) out.push_back(entry.first);
    return out;
}

// A refused flush leaves flushed_ and changed_ as they were, so the next accepted one still
// carries the pending changes.
bool MemoryStore::flush() {
    if (refuse_) {
        ++refusedFlushCount_;
        enter(SaveState::notSaving);
        return false;
    }
    flushed_ = values_;
    changed_ = false;
    ++flushCount_;
    enter(SaveState::saving);
    return true;
}

void MemoryStore::enter(SaveState next) {
    if (state_ == next) return;
    state_ = next;
    if (watcher_) watcher_(state_);
}

void MemoryStore::addBackup(std::string name, std::map<std::string, StoreValue> values) {
    backups_.emplace_back(std::move(name), std::move(values));
}

void MemoryStore::visitBackups(const std::function<bool(const BackupView&)>& visit) const {
    for (const auto& [name, values] : backups_)
        if (!visit(BackupView{name, "", values})) return;
}

std::optional<StoreValue> MemoryStore::flushedValue(const std::string& key) const {
    auto it = flushed_.find(key);
    if (it == flushed_.end()) return std::nullopt;
    return it->second;
}

}  // namespace pelmo
