#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/KeyValueStore.h"
#include "platform/store/StoreNotice.h"
#include "platform/store/StoreOptions.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pelmo {

class NoticeSink;

// The save record as one SQLite file, `<dir>/<name>.db`, in WAL mode: every value lives in memory
// from open on, and flush() writes the changed keys in one transaction, so a process killed at any
// moment leaves the last or the next-to-last flush on disk. A second connection on a thread of its
// own folds the journal back every few flushes and takes the periodic backups, so neither waits
// on the game's thread.
// Only a file that SQLite finds corrupt, or that is not a database, is broken: it is moved aside and
// the newest good backup takes its place (a new record when there is none). Anything else that goes
// wrong (full disk, read-only file or folder, a lock held elsewhere, a folder in the file's place)
// is the environment: the file is left alone, what can be read is loaded, the values live in
// memory, and saving is retried until the whole state can be written. What to do about what opening
// found is decideOpen()'s (OpenPolicy); what the store meets and does is told to the notice sink of
// its options.
class SqliteStore final : public KeyValueStore {
public:
    static std::unique_ptr<SqliteStore> open(const std::string& dir, const std::string& name, StoreOptions options = {});
    // Reads a record file without writing to it or beside it (for listing, checking and mending from
    // backups); a value that cannot be read with its own type comes as text. Nullopt with the reason
    // in `error` when it cannot be read.
    static std::optional<std::map<std::string, StoreValue>> readFile(const std::string& path, std::string& error);
    // The file that holds the record `name` in `dir`, found as open() would find it but without
    // making or changing anything: `<name>.db`, or beside another program's database of that name
    // `<name>-2.db` and so on. Empty when there is none; `why` then says what was found instead.
    static std::string findFile(const std::string& dir, const std::string& name, std::string& why);
    // Says what was never saved when closed with changes the disk refused (StoreNotice::unsavedAtClose).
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
    void visitBackups(const std::function<bool(const BackupView&)>& visit) const override;
    SaveState saveState() const override { return health_ == Health::writing ? SaveState::saving : SaveState::notSaving; }
    void watchSaveState(std::function<void(SaveState)> watcher) override { watcher_ = std::move(watcher); }

    // Where saves stand; every flush starts from it and moves it.
    enum class Health {
        writing,       // the file is open and the last save reached it
        refused,       // the file is open but the last save was refused; the changes wait in memory
        closedRead,    // the file could not be opened for writing; its values were read; reopened every few saves
        closedUnread,  // the same, but not even read: written only once it turns out to hold nothing
        memoryOnly,    // nothing of this session will reach a disk
    };
    Health health() const { return health_; }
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
    // What opening the file met; the facts for decideOpen() come from it.
    enum class OpenOutcome { ok, broken, environment, foreign };
    // A value that could not be read with its own tag.
    struct Unreadable {
        std::string key, tag, payload, why;
    };

    SqliteStore() = default;
    NoticeSink& notices() const;
    void tell(StoreNotice what, const std::string& subject, const std::string& text) const;
    OpenOutcome openFile(Values& into, std::string& error);
    int load(Values& into, std::vector<Unreadable>* unreadable);
    void adopt(Values&& values);
    bool writeEntry(const std::string& key, const Entry& entry);
    void closeFile();
    void refuse(const char* step, const std::string* key, int rc);
    bool writeDirty();
    bool recover(const std::string& reason);
    void afterOpen();
    bool loadReadOnly(std::string& error, std::vector<Unreadable>* unreadable);
    bool reopen();
    void markAllDirty();
    void becomeMemoryOnly(const std::string& text);
    void enter(Health next);
    void tellUnreadable(const std::vector<Unreadable>& found) const;
    void tellUnsaved() const;

    StoreOptions options_;
    Health health_ = Health::memoryOnly;  // until a file is open
    std::size_t flushesUntilReopen_ = 0;  // in the closed states: saves until the next try to open the file
    std::function<void(SaveState)> watcher_;
    std::string trouble_;     // why saving stopped, for the message at closing
    std::time_t lastSaved_ = 0;  // when a save last reached the disk; 0: not in this session
    bool hadTable_ = false;   // our table was in the file when it was opened
    std::size_t flushesSinceCheckpoint_ = 0;
    std::size_t flushesSinceBackup_ = 0;
    int journalPages_ = 0;  // pages in the journal after the last commit
    std::unique_ptr<Worker> worker_;
    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::size_t dirtyCount_ = 0;
    std::string scratch_;  // reused for the text of arrays, so a flush does not allocate
    std::vector<Unreadable> unreadable_;  // what the file just opened held that cannot be read
};

}  // namespace pelmo
