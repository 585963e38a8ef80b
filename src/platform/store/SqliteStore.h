#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/store/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pelmo {

// The save record as one SQLite file, `<dir>/<name>.db`, in WAL mode: every value lives in memory
// from open on, and flush() writes the changed keys in one transaction, so a process killed at any
// moment leaves the last or the next-to-last flush on disk. A record that cannot be used is moved
// aside and replaced by a new one; if no file can be made at all, the store keeps its values in
// memory only and refuses every flush, so the game still runs.
class SqliteStore final : public KeyValueStore {
public:
    static std::unique_ptr<SqliteStore> open(const std::string& dir, const std::string& name);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::optional<StoreValue> get(const std::string& key) const override;
    const StoreValue* peek(const std::string& key) const override;
    void set(const std::string& key, StoreValue value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    bool flush() override;
    void checkpoint() override;

    // False when the record could not be made and nothing will reach the disk.
    bool onDisk() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    struct Entry {
        StoreValue value;
        bool present = true;  // false: removed, the row goes on the next flush
        bool dirty = false;
    };
    struct Statements;
    enum class OpenOutcome { ok, broken, unavailable };  // unavailable: leave the file alone

    SqliteStore() = default;
    OpenOutcome openFile(std::string& error);
    int load();  // SQLITE_OK, or the step's error code
    bool writeEntry(const std::string& key, const Entry& entry);
    void closeFile();
    void reportFlushFailure(const char* step);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::size_t dirtyCount_ = 0;
    std::string scratch_;           // reused for the text of arrays, so a flush does not allocate
    bool lastFlushFailed_ = false;  // a lasting failure is reported once, not on every flush
};

}  // namespace pelmo
