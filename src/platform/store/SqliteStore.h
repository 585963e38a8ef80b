#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/store/KeyValueStore.h"
#include "platform/store/StoreOptions.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pelmo {

// The save record as one SQLite file, `<dir>/<name>.db`, in WAL mode: every value lives in memory
// from open on, and flush() writes the changed keys in one transaction, so a process killed at any
// moment leaves the last or the next-to-last flush on disk. A second connection on a thread of its
// own folds the journal back every few flushes and takes the periodic backups, so neither waits
// on the game's thread.
// Only a file that SQLite finds corrupt, or that is not a database, is broken: it is moved aside and
// the newest good backup takes its place (a new record when there is none). Anything else that goes
// wrong (full disk, read-only file or folder, a lock held elsewhere, a folder in the file's place)
// is the environment: the file is left alone, what can be read is loaded, the values live in
// memory, and saving is retried until the whole state can be written.
class SqliteStore final : public KeyValueStore {
public:
    static std::unique_ptr<SqliteStore> open(const std::string& dir, const std::string& name, StoreOptions options = {});
    // Reads a record file without writing to it (for listing and checking backups). Nullopt with
    // the reason in `error` when it cannot be read.
    static std::optional<std::map<std::string, StoreValue>> readFile(const std::string& path, std::string& error);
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
    bool backup(const std::string& kind) override;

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
    class Worker;
    using Values = std::map<std::string, StoreValue, std::less<>>;
    // environment: leave the file alone; foreign: another program's database, never touched.
    enum class OpenOutcome { ok, broken, environment, foreign };

    SqliteStore() = default;
    OpenOutcome openFile(Values& into, std::string& error);
    int load(Values& into);  // SQLITE_OK, or the step's error code
    void adopt(Values&& values);
    bool writeEntry(const std::string& key, const Entry& entry);
    void closeFile();
    void reportFlushFailure(const char* step, int rc);
    bool recover(const std::string& reason);
    void afterOpen();
    bool loadReadOnly(std::string& error);
    bool reconnect();
    void markAllDirty();

    StoreOptions options_;
    bool hadTable_ = false;           // our table was in the file when it was opened
    bool environmentFailed_ = false;  // the file could not be used; saving is retried
    bool loadedFromFile_ = false;     // the values in memory came from the file (or it had none)
    bool gaveUp_ = false;             // the file holds values this session could not read: never written
    std::size_t flushesSinceCheckpoint_ = 0;
    std::size_t flushesSinceBackup_ = 0;
    std::size_t reconnectCountdown_ = 0;
    int journalPages_ = 0;  // pages in the journal after the last commit
    std::unique_ptr<Worker> worker_;
    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::size_t dirtyCount_ = 0;
    std::string scratch_;           // reused for the text of arrays, so a flush does not allocate
    bool lastFlushFailed_ = false;  // a lasting failure is reported once, not on every flush
    int lastFlushError_ = 0;
};

}  // namespace pelmo
