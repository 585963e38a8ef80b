#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pelmo {

using IntArray = std::vector<std::int32_t>;
using IntTable = std::vector<IntArray>;

// A stored value keeps its type: number (64-bit float), integer (32-bit), integer array, array of
// integer arrays, or text (so that a bad stored value can be represented).
using StoreValue = std::variant<double, std::int32_t, IntArray, IntTable, std::string>;

// Whether what the game saves reaches the disk now.
enum class SaveState { saving, notSaving };

// One backup of a record, as the loaders that mend a value from one name it.
struct BackupView {
    std::string name;   // its file name
    std::string taken;  // when it was taken, "2026-12-24 21:04:05"
    const std::map<std::string, StoreValue>& values;
};

// The local key-value save record. Writes go to memory and reach the disk together on flush().
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<StoreValue> get(const std::string& key) const = 0;
    // The value in place, without a copy; null when absent. Valid until the next change of the store.
    virtual const StoreValue* peek(const std::string& key) const = 0;
    virtual void set(const std::string& key, StoreValue value) = 0;
    virtual void remove(const std::string& key) = 0;
    virtual std::vector<std::string> keys() const = 0;  // sorted
    // Writes every change since the last flush in one transaction. False when the disk refused it.
    virtual bool flush() = 0;
    // Folds the journal into the main file; done when the app goes away or exits.
    virtual void checkpoint() = 0;
    // Keeps a copy of the record as it stands on disk, marked with why ("repair", "import"); false
    // when the store keeps no copies or the copy failed (which never stops the game).
    virtual bool backup(const std::string& kind) {
        (void)kind;
        return false;
    }
    // Every backup the store keeps, newest first, read whole, until `visit` answers false. A value
    // that cannot be read with its own type comes as text, as from get().
    virtual void visitBackups(const std::function<bool(const BackupView&)>& visit) const { (void)visit; }

    virtual SaveState saveState() const { return SaveState::saving; }
    // Called on the game's thread, from within flush() or checkpoint(), each time saveState()
    // changes; a new watcher replaces the one before.
    virtual void watchSaveState(std::function<void(SaveState)> watcher) { (void)watcher; }
};

}  // namespace pelmo
