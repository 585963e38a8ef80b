/*
 * Keeps a save record in memory, backed by an SQLite table of key, tag and value. Opening loads
 * the rows into entries_; get, peek, set and remove touch that map alone, and flush() writes the
 * dirty entries in one transaction. open() sorts a file into usable, broken, foreign or out of
 * reach, and from that restores a backup, starts a new record, tries another name or stays in
 * memory. A Worker thread with its own connection folds the journal and takes backups, and its
 * file mutex keeps it apart from the store's own checkpoints and later backups.
 */
#include "platform/store/SqliteStore.h"

#include <sqlite3.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>
#include <type_traits>

#include "platform/store/SqliteMemory.h"
#include "platform/store/StoreBackups.h"
#include "platform/store/ValueCodec.h"

namespace pelmo {

namespace fs = std::filesystem;

namespace {

// Tags are words, not numbers, so that a record opened with the sqlite3 tool explains itself.
constexpr const char* TAG_NUMBER = "number";
// These words are stored in the tag column. Renaming one would make load() read the rows already
// saved under it as text.
constexpr const char* TAG_INT = "int";
constexpr const char* TAG_INTS = "ints";
constexpr const char* TAG_TABLE = "table";
constexpr const char* TAG_TEXT = "text";
// SQLite turns a NaN into NULL, so a NaN number is written as this text under the number tag.
constexpr const char* NAN_TEXT = "NaN";

// Applies while openFile() runs; it sets the timeout to 0 before it succeeds.
constexpr int OPEN_BUSY_TIMEOUT_MS = 500;
// The journal is cut back to this size whenever it starts over after a checkpoint.
#define JOURNAL_LIMIT_TEXT "262144"
// Past this many pages in the journal a save folds it back itself: the second connection could not
// keep up (saves come far faster than the game makes them), and the journal must stay small.
constexpr int JOURNAL_PAGES_MAX = 160;
// While the record cannot be written, opening it again is tried every this many saves.
constexpr std::size_t RECONNECT_EVERY_FLUSHES = 10;

// Only these say the file itself is bad; every other failure is the environment's (a full disk, a
// read-only folder, a lock held elsewhere, a folder in the file's place) and leaves it alone.
bool isBroken(int rc) {
    // Extended codes carry the primary one in their low byte: 267 (SQLITE_CORRUPT_VTAB) gives 11,
    // SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isFull(int rc) {
    return (rc & 0xff) == SQLITE_FULL;
}

// One line of text for a message: bytes that are not printable UTF-8 are shown as \xNN, a long
// value is cut.
std::string shortened(const std::string& text) {
    constexpr std::size_t MAX = 60;
    std::string out;
    std::size_t shown = 0;
    // shown counts characters and \xNN escapes, not bytes, so the cut never falls inside a UTF-8
    // character.
    for (std::size_t i = 0; i < text.size() && shown < MAX; ++shown) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The length of the UTF-8 sequence, read from its first byte: 0xC3 gives 2, and a stray
        // continuation byte such as 0x80 gives 0 and is escaped.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        bool valid = len > 0 && i + len <= text.size() && !(len == 1 && (c < 0x20 || c == 0x7f));
        for (std::size_t k = 1; valid && k < len; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (valid) {
            out.append(text, i, len);
            i += len;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
            ++i;
        }
        if (i < text.size() && shown + 1 == MAX) out += "...";
    }
    return out;
}

// A path as an SQLite file: URI, with the characters that mean something there escaped.
std::string fileUri(const std::string& path, const char* query) {
    std::string out = "file:";
    for (char c : path) {
        // A ? would start the query, a # the fragment, and a % an escape, so "a?b" becomes
        // "a%3Fb".
        if (c == '?' || c == '#' || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "?" + query;
}

std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

bool anyExists(const std::string& base) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing and its name as
    // taken.
    return fs::exists(fs::symlink_status(base, ec)) || fs::exists(fs::symlink_status(base + "-wal", ec)) ||
           fs::exists(fs::symlink_status(base + "-shm", ec));
}

// Renames the record and its journal files to `<path>.broken-<stamp>` (+ -wal/-shm), so that the
// set still opens together in the sqlite3 tool. Answers the new name, or "" with `error` set.
std::string moveAside(const std::string& path, std::string& error) {
    std::string base = path + ".broken-" + timeStamp();
    std::string aside = base;
    // Takes the first free name: the stamp alone, then "-2", "-3" and so on. The journal names are
    // tested too, because rename replaces an existing file without a word.
    for (int n = 2; anyExists(aside); ++n) aside = base + "-" + std::to_string(n);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string from = path + suffix;
        std::error_code ec;
        // A record closed normally has no journal files, so a missing one is passed over.
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, aside + suffix, ec);
        if (ec) {
            // A stale -wal left beside a new record would be replayed into it, so stop here.
            error = "cannot rename " + from + " to " + aside + suffix + ": " + ec.message();
            return "";
        }
    }
    return aside;
}

}  // namespace

struct SqliteStore::Statements {
    sqlite3_stmt* selectAll = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* checkpoint = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : {selectAll, upsert, erase, begin, commit, rollback, checkpoint}) {
            // Finalizing null does nothing, so a set that was only partly prepared can be
            // destroyed too.
            sqlite3_finalize(s);
        }
    }
};

// The second connection: folds the journal back with passive checkpoints and takes the periodic
// backups, off the game's thread. Its connection is opened on the game's thread at start, so that
// nothing it does allocates there later.
class SqliteStore::Worker {
public:
    // When the open fails there is no thread and db_ stays null. The object still takes requests,
    // which then do nothing.
    Worker(const std::string& path, const StoreOptions& options) : backups_(path), options_(options) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite may hand back a connection even when opening fails, and that has to be closed
            // as well.
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_extended_result_codes(db_, 1);
        // Closing while the game's connection is open never folds anything; never wait on a lock.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Started last, because run() uses the connection and the settings made above.
        thread_ = std::thread([this] { run(); });
    }
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A job under way is finished, but requests still waiting are dropped, as run() tests
            // stop_ first. The connection is closed after the join, when the thread no longer uses
            // it.
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        sqlite3_close(db_);
    }
    bool running() const { return db_ != nullptr; }

    void requestCheckpoint() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A flag, not a queue: several requests made while the worker is busy become one job.
            wantCheckpoint_ = true;
        }
        wake_.notify_one();
    }
    void requestBackup() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            wantBackup_ = true;
        }
        wake_.notify_one();
    }
    // Held while the worker works on the file, so that the game's own checkpoint does not meet it.
    std::mutex& fileMutex() { return fileMutex_; }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // The condition is tested before sleeping, so a request made during the last job is
            // seen without another notify.
            wake_.wait(lock, [this] { return stop_ || wantCheckpoint_ || wantBackup_; });
            if (stop_) return;
            bool checkpoint = wantCheckpoint_, backup = wantBackup_;
            wantCheckpoint_ = wantBackup_ = false;
            // Released for the length of the work, so the game's thread can leave a request
            // without waiting for the disk.
            lock.unlock();
            {
                std::lock_guard<std::mutex> file(fileMutex_);
                // A passive checkpoint folds what it can and does not wait for readers or writers;
                // the rest is left for a later one.
                if (checkpoint) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                if (backup) takeBackups();
            }
            lock.lock();
        }
    }
    void takeBackups() {
        std::string error;
        // take() answers an empty string on failure. The daily copy is tried only after the play
        // copy has worked.
        bool ok = !backups_.take(db_, "play", error).empty();
        if (ok && !backups_.hasDailyForToday()) ok = !backups_.take(db_, "daily", error).empty();
        // reported_ keeps a lasting failure to one message; the next success clears it, so a new
        // failure is told again.
        if (!ok && !reported_) {
            std::fprintf(stderr, "pelmo store: cannot write a backup into %s (%s); the game goes on and tries again later\n",
                         backups_.folder().c_str(), error.c_str());
            reported_ = true;
        }
        if (ok) reported_ = false;
        backups_.rotate(options_);
    }

    StoreBackups backups_;
    StoreOptions options_;
    sqlite3* db_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::mutex fileMutex_;
    bool stop_ = false;
    bool wantCheckpoint_ = false;
    bool wantBackup_ = false;
    bool reported_ = false;
};

// Answers a store on every path, never null. When no file can be used, the store holds its values
// in memory and flush() returns false.
std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& dir, const std::string& name, StoreOptions options) {
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->options_ = std::move(options);
    const char* memoryOnly = "this session's values are kept in memory only and will not be saved";
    // A slash or a dot name would put the record outside the given folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        std::fprintf(stderr, "pelmo store: the record name \"%s\" is not a plain file name; %s\n", name.c_str(), memoryOnly);
        return store;
    }
    if (dir.empty()) {
        std::fprintf(stderr, "pelmo store: no save folder given for record \"%s\"; %s\n", name.c_str(), memoryOnly);
        return store;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "pelmo store: cannot create the save folder %s: %s; %s\n", dir.c_str(), ec.message().c_str(), memoryOnly);
        return store;
    }

    // Another program's database under our name is never touched: the record goes beside it.
    constexpr int MAX_NAMES = 9;
    std::string error;
    OpenOutcome outcome = OpenOutcome::foreign;
    bool existed = false;
    std::uintmax_t size = 0;
    Values values;
    // For the name "save" this tries save.db, save-2.db and so on to save-9.db, moving on only
    // while the file found is another program's.
    for (int n = 1; n <= MAX_NAMES && outcome == OpenOutcome::foreign; ++n) {
        std::string file = n == 1 ? name + ".db" : name + "-" + std::to_string(n) + ".db";
        std::string previous = store->path_;
        store->path_ = (fs::path(dir) / file).string();
        if (n > 1) {
            std::fprintf(stderr, "pelmo store: %s is another program's database (%s); it is left untouched and the save record is %s\n",
                         previous.c_str(), error.c_str(), store->path_.c_str());
        }
        // Both are read before openFile(), which creates a missing file and would make every
        // record look as if it had been there.
        existed = fs::exists(fs::symlink_status(store->path_, ec));
        size = existed && fs::is_regular_file(store->path_, ec) ? fs::file_size(store->path_, ec) : 0;
        values.clear();
        error.clear();
        outcome = store->openFile(values, error);
    }
    const char* path = store->path_.c_str();
    if (outcome == OpenOutcome::foreign) {
        std::fprintf(stderr, "pelmo store: %s is another program's database too (%s); %s\n", path, error.c_str(), memoryOnly);
        return store;
    }

    if (outcome == OpenOutcome::environment) {
        // This flag lets flush() try to open the record again. The returns above leave it unset,
        // so those sessions stay in memory.
        store->environmentFailed_ = true;
        std::string readError;
        if (store->loadReadOnly(readError)) {
            std::fprintf(stderr,
                         "pelmo store: cannot write the save record %s now (%s); it is left as it is, its %zu values are loaded, "
                         "and saving is retried while the game runs\n",
                         path, error.c_str(), store->entries_.size());
        } else {
            std::fprintf(stderr,
                         "pelmo store: cannot use the save record %s now (%s); it is left as it is; this session's values are kept "
                         "in memory and saved once the record can be written and holds nothing this session would overwrite\n",
                         path, error.c_str());
        }
        return store;
    }

    if (outcome == OpenOutcome::ok) {
        // openFile() creates a missing table, so hadTable_, noted before that, is what tells a
        // lost table from an empty one.
        bool lostTable = existed && !store->hadTable_;
        // Tested only when the options name a required key; a record without it is treated as
        // damaged although SQLite finds nothing wrong.
        bool lostKey = existed && store->hadTable_ && !store->options_.requiredKey.empty() && !values.count(store->options_.requiredKey);
        std::string what;
        if (lostTable && size == 0)
            what = "is an empty file (0 bytes)";
        else if (lostTable)
            what = "is an SQLite file without the save table";
        else if (lostKey && !values.empty())
            what = "has lost its \"" + store->options_.requiredKey + "\"";
        else if (lostKey)
            what = "holds no values";
        // recover() reads each backup before it touches the current file, so without a usable
        // backup the record opened above stays open and is adopted below.
        if (!what.empty()) {
            if (store->recover(what)) return store;
            // Nothing is printed for a table without values: a record that was created but never
            // saved to looks just the same.
            if (lostTable || !values.empty())
                std::fprintf(stderr, "pelmo store: the save record %s %s and there is no good backup; a new game starts in it\n", path,
                             what.c_str());
        }
        // Comes before afterOpen(), which takes the start backup only when there are entries.
        store->adopt(std::move(values));
        store->afterOpen();
        return store;
    }

    // Broken: the newest good backup takes its place, else a new record.
    if (store->recover("is broken (" + error + ")")) return store;
    std::string moveError;
    // The failed openFile() has already closed its connection, so the files are renamed while this
    // store has none open.
    std::string aside = moveAside(store->path_, moveError);
    if (aside.empty()) {
        std::fprintf(stderr, "pelmo store: the save record %s is unusable (%s) and could not be moved aside (%s); %s\n", path,
                     error.c_str(), moveError.c_str(), memoryOnly);
        return store;
    }
    std::fprintf(stderr, "pelmo store: the save record %s was unusable (%s); moved it to %s and started a new record at %s\n", path,
                 error.c_str(), aside.c_str(), path);
    std::string freshError;
    Values fresh;
    // The path is free now, so this creates an empty record there.
    if (store->openFile(fresh, freshError) != OpenOutcome::ok) {
        std::fprintf(stderr, "pelmo store: cannot create a new save record at %s (%s); %s\n", path, freshError.c_str(), memoryOnly);
        return store;
    }
    store->adopt(std::move(fresh));
    store->afterOpen();
    return store;
}

// Borrows a store that is given nothing but a path, so loadReadOnly() does the reading and neither
// a worker nor a write comes into it.
std::optional<std::map<std::string, StoreValue>> SqliteStore::readFile(const std::string& path, std::string& error) {
    SqliteStore reader;
    reader.path_ = path;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "no such file";
        return std::nullopt;
    }
    if (!reader.loadReadOnly(error)) return std::nullopt;
    std::map<std::string, StoreValue> out;
    // The map's keys are const and are copied; the values are moved, as the reader is thrown away.
    for (auto& [key, entry] : reader.entries_) out.emplace(key, std::move(entry.value));
    return out;
}

// Tries the backups in list() order. Each is read and checked for the required key before the
// current file is moved, so an unusable backup costs the record nothing.
bool SqliteStore::recover(const std::string& reason) {
    StoreBackups backups(path_);
    for (const StoreBackups::Entry& b : backups.list()) {
        std::string error;
        auto values = readFile(b.path, error);
        if (!values || (!options_.requiredKey.empty() && !values->count(options_.requiredKey))) {
            std::fprintf(stderr, "pelmo store: the backup %s cannot be used (%s); trying an older one\n", b.path.c_str(),
                         values ? ("it has no \"" + options_.requiredKey + "\"").c_str() : error.c_str());
            continue;
        }
        // The connection, its statements and the worker have to let go of the file before it is
        // renamed and replaced.
        closeFile();
        std::string moveError;
        std::string aside = anyExists(path_) ? moveAside(path_, moveError) : std::string();
        // Tests the path itself and not the rename's answer, so a journal file left behind by a
        // partial move also stops the restore; it would be taken for the restored copy's own.
        if (anyExists(path_)) {
            std::fprintf(stderr, "pelmo store: the save record %s %s, and it could not be moved aside (%s)\n", path_.c_str(),
                         reason.c_str(), moveError.c_str());
            return false;
        }
        std::string copyError;
        Values restored;
        std::string openError;
        // openFile() checks the copy in full and reloads it, so the values adopted come from the
        // file the session will write to.
        if (!StoreBackups::copyFile(b.path, path_, copyError) || openFile(restored, openError) != OpenOutcome::ok) {
            std::fprintf(stderr, "pelmo store: cannot restore the backup %s into %s (%s)\n", b.path.c_str(), path_.c_str(),
                         (copyError.empty() ? openError : copyError).c_str());
            closeFile();
            // A copy that did not open is still at path_; the next usable backup's turn moves it
            // aside first.
            continue;
        }
        adopt(std::move(restored));
        // Called after adopt(), so that describe can read the restored values through this store.
        std::string holds = options_.describe ? options_.describe(*this) : std::to_string(entries_.size()) + " values";
        std::fprintf(stderr, "pelmo store: the save record %s %s; restored the backup %s taken %s (%s)%s%s\n", path_.c_str(),
                     reason.c_str(), b.name.c_str(), StoreBackups::readable(b.stamp).c_str(), holds.c_str(),
                     aside.empty() ? "" : "; the old file is kept as ", aside.c_str());
        afterOpen();
        return true;
    }
    return false;
}

// Replaces whatever the store held. The entries start present and clean, as they match the file,
// and loadedFromFile_ records that this session knows the file's contents, which reconnect()
// relies on.
void SqliteStore::adopt(Values&& values) {
    entries_.clear();
    dirtyCount_ = 0;
    for (auto& [key, value] : values) entries_.emplace(key, Entry{std::move(value), true, false});
    loadedFromFile_ = true;
}

void SqliteStore::afterOpen() {
    // recover() may have closed the file before giving up; there is then nothing to fold or back
    // up.
    if (db_ == nullptr) return;
    // A killed session leaves its journal behind: fold it in before the session adds to it.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    StoreBackups backups(path_);
    backups.removeLeftovers();
    // A record without values gets no start backup, since restoring it would bring nothing back.
    if (options_.backupAtStart && !entries_.empty()) {
        std::string error;
        bool ok = !backups.take(db_, "start", error).empty();
        if (ok && !backups.hasDailyForToday()) ok = !backups.take(db_, "daily", error).empty();
        if (!ok) {
            std::fprintf(stderr, "pelmo store: cannot write a backup into %s (%s); the game goes on without one\n",
                         backups.folder().c_str(), error.c_str());
        }
        backups.rotate(options_);
    }
    // Started last, so the checkpoint and the backups above have the file without a second
    // connection at work on it.
    worker_ = std::make_unique<Worker>(path_, options_);
}

bool SqliteStore::loadReadOnly(std::string& error) {
    // Read-only with the journal's index in our own memory, so that no shared-memory file has to be
    // made (a full disk or a read-only folder refuses it); then the main file alone, for a journal
    // that cannot be opened at all.
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* db = nullptr;
        std::string uri = fileUri(path_, query);
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        // Has to run before the first read: SQLite keeps the journal's index in its own memory
        // only if the connection is exclusive by then.
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "SELECT key, tag, value FROM kv", -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            // load() works on the store's own members, so this connection is lent to the store for
            // the length of the read.
            std::swap(db_, db);
            stmts_ = std::make_unique<Statements>();
            stmts_->selectAll = s;
            Values values;
            rc = load(values);
            stmts_.reset();
            std::swap(db_, db);
            if (rc == SQLITE_OK) {
                sqlite3_close(db);
                adopt(std::move(values));
                return true;
            }
        }
        error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    entries_.clear();
    // Tells reconnect() that the file's contents are unknown, so a record found to hold values is
    // not overwritten.
    loadedFromFile_ = false;
    return false;
}

// Counts afresh from 0, so entries that were dirty already are not counted twice. Removed keys are
// marked too, and their rows are deleted by the next flush.
void SqliteStore::markAllDirty() {
    dirtyCount_ = 0;
    for (auto& [key, entry] : entries_) {
        entry.dirty = true;
        ++dirtyCount_;
    }
}

// Called by flush(), which goes on to write once this returns true. When the record was read at
// the start, the values found on disk now are dropped and the session's own are written over them.
bool SqliteStore::reconnect() {
    Values onDisk;
    std::string error;
    if (openFile(onDisk, error) != OpenOutcome::ok) return false;
    // The session never saw these values, so writing its own could destroy a good save.
    if (!loadedFromFile_ && !onDisk.empty()) {
        std::fprintf(stderr,
                     "pelmo store: the save record %s can be opened now, but it holds %zu values this session could not read at its "
                     "start; they are left as they are and this session is not saved\n",
                     path_.c_str(), onDisk.size());
        closeFile();
        // Nothing resets this, so each later flush() returns false without trying the file again.
        gaveUp_ = true;
        return false;
    }
    environmentFailed_ = false;
    // What is on disk is no longer known to match memory, so the clean entries are written as
    // well.
    markAllDirty();
    std::fprintf(stderr, "pelmo store: the save record %s can be written again; the whole state is saved now\n", path_.c_str());
    worker_ = std::make_unique<Worker>(path_, options_);
    return true;
}

SqliteStore::~SqliteStore() {
    // Does not flush: changes made since the last successful flush() are lost, so the caller
    // flushes first.
    closeFile();
}

void SqliteStore::closeFile() {
    worker_.reset();  // its thread uses the file until it is joined
    stmts_.reset();   // statements must be finalized before their connection closes
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// Goes from reading to writing: the whole file is checked, the schema is looked at, and only then
// are the journal mode, the settings and the table written. Any outcome but ok leaves the
// connection closed and `into` empty.
SqliteStore::OpenOutcome SqliteStore::openFile(Values& into, std::string& error) {
    auto failWith = [&](int rc, const std::string& what, OpenOutcome outcome) {
        error = what;
        closeFile();
        into.clear();
        (void)rc;
        return outcome;
    };
    auto sqlError = [&](const char* step, int rc) {
        // Copied into a string first, because failWith() closes the connection that owns the
        // message.
        std::string msg = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return failWith(rc, std::string(step) + ": " + msg, isBroken(rc) ? OpenOutcome::broken : OpenOutcome::environment);
    };

    closeFile();
    // Comes before the first connection is opened, as SQLite takes a new allocator only until it
    // is initialised.
    SqliteMemory::install();
    std::error_code ec;
    if (fs::is_directory(path_, ec)) return failWith(SQLITE_CANTOPEN, "a folder is where the file should be", OpenOutcome::environment);
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return sqlError("open", rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, OPEN_BUSY_TIMEOUT_MS);
    // Closing would otherwise fold the journal into a file found broken, and delete the journal
    // that should be moved aside with it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite opens a write-protected file read-only without an error, so it is asked here and not
    // found out at the first save.
    if (sqlite3_db_readonly(db_, "main") == 1) return failWith(SQLITE_READONLY, "the file is read-only", OpenOutcome::environment);

    // The check reads every page, so it comes before anything that writes.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return sqlError("quick check", rc);
    std::string problems;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        const unsigned char* line = sqlite3_column_text(check, 0);
        std::string text = line != nullptr ? reinterpret_cast<const char*>(line) : "";
        // A sound file gives the single row "ok"; a damaged one gives a row for each problem.
        if (text == "ok") continue;
        if (!problems.empty()) problems += "; ";
        problems += text;
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return sqlError("quick check", rc);
    if (!problems.empty()) return failWith(SQLITE_CORRUPT, "integrity check failed: " + shortened(problems), OpenOutcome::broken);

    // Another program's tables mean another program's file: refuse it before writing anything.
    sqlite3_stmt* probe = nullptr;
    // The sum is 1 when a table kv exists and 0 when there are only others. Without any table it
    // is NULL, which reads as 0, so a new file gives 0 tables and no kv and goes on to be set up.
    rc = sqlite3_prepare_v2(db_, "SELECT count(*), sum(name = 'kv'), group_concat(name, ', ') FROM sqlite_master WHERE type = 'table'", -1,
                            &probe, nullptr);
    if (rc != SQLITE_OK) return sqlError("reading the schema", rc);
    rc = sqlite3_step(probe);
    int tables = rc == SQLITE_ROW ? sqlite3_column_int(probe, 0) : 0;
    hadTable_ = rc == SQLITE_ROW && sqlite3_column_int(probe, 1) > 0;
    std::string names =
        rc == SQLITE_ROW && sqlite3_column_text(probe, 2) ? reinterpret_cast<const char*>(sqlite3_column_text(probe, 2)) : "";
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW) return sqlError("reading the schema", rc);
    if (tables > 0 && !hadTable_) return failWith(SQLITE_OK, "its tables: " + shortened(names), OpenOutcome::foreign);
    if (hadTable_) {
        // Preparing this is the test: it fails when a column is missing. LIMIT 0 asks for no rows.
        rc = sqlite3_prepare_v2(db_, "SELECT key, tag, value FROM kv LIMIT 0", -1, &probe, nullptr);
        std::string msg = rc != SQLITE_OK ? sqlite3_errmsg(db_) : "";
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) return failWith(rc, "a table kv that is not a pelmo save record's: " + msg, OpenOutcome::foreign);
    }

    sqlite3_stmt* mode = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (rc != SQLITE_OK) return sqlError("journal mode", rc);
    rc = sqlite3_step(mode);
    std::string modeName;
    if (rc == SQLITE_ROW && sqlite3_column_text(mode, 0) != nullptr) {
        modeName = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    }
    sqlite3_finalize(mode);
    if (rc != SQLITE_ROW) return sqlError("journal mode", rc);
    if (modeName != "wal") {
        // Still a working record, only without the journal's protection against a kill.
        std::fprintf(stderr, "pelmo store: %s: the file system refused WAL mode (journal mode is %s)\n", path_.c_str(), modeName.c_str());
    }

    char* execError = nullptr;
    // NORMAL with WAL syncs at checkpoints and not at each commit, so a power cut may lose the
    // latest saves but does not damage the file. With automatic checkpoints off, the journal grows
    // until flush(), checkpoint() or the worker folds it.
    rc = sqlite3_exec(db_,
                      "PRAGMA synchronous=NORMAL;"
                      "PRAGMA wal_autocheckpoint=0;"
                      "PRAGMA journal_size_limit=" JOURNAL_LIMIT_TEXT
                      ";"
                      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, tag TEXT NOT NULL, value)"
                      " WITHOUT ROWID;",
                      nullptr, nullptr, &execError);
    if (rc != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied and then freed.
        std::string msg = execError != nullptr ? execError : sqlite3_errstr(rc);
        sqlite3_free(execError);
        return failWith(rc, "setup: " + msg, isBroken(rc) ? OpenOutcome::broken : OpenOutcome::environment);
    }

    stmts_ = std::make_unique<Statements>();
    // The slots lie inside stmts_, so when one statement fails to prepare, closeFile() finalizes
    // those made before it.
    struct {
        sqlite3_stmt** slot;
        const char* sql;
    } const wanted[] = {
        {&stmts_->selectAll, "SELECT key, tag, value FROM kv"},
        {&stmts_->upsert,
         "INSERT INTO kv(key, tag, value) VALUES(?1, ?2, ?3)"
         " ON CONFLICT(key) DO UPDATE SET tag = excluded.tag, value = excluded.value"},
        {&stmts_->erase, "DELETE FROM kv WHERE key = ?1"},
        {&stmts_->begin, "BEGIN IMMEDIATE"},
        {&stmts_->commit, "COMMIT"},
        {&stmts_->rollback, "ROLLBACK"},
        {&stmts_->checkpoint, "PRAGMA wal_checkpoint(TRUNCATE)"},
    };
    for (const auto& w : wanted) {
        // The persistent flag tells SQLite that the statement will be kept and reused for a long
        // time.
        rc = sqlite3_prepare_v3(db_, w.sql, -1, SQLITE_PREPARE_PERSISTENT, w.slot, nullptr);
        if (rc != SQLITE_OK) return sqlError("preparing the statements", rc);
    }

    rc = load(into);
    if (rc != SQLITE_OK) return sqlError("reading the values", rc);
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<SqliteStore*>(self)->journalPages_ = pages;
            return SQLITE_OK;
        },
        this);
    // From here on a locked file makes a flush fail at once rather than stall a frame.
    sqlite3_busy_timeout(db_, 0);
    // A normal close may fold the journal again. closeFile() ends the worker first, so this
    // connection is the store's last one on the file.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenOutcome::ok;
}

// Reads each row into `into`, turning a value that does not fit its tag into text, so one bad
// value costs neither its key nor the rest of the record. Answers SQLITE_OK or the code that ended
// the reading.
int SqliteStore::load(Values& into) {
    sqlite3_stmt* s = stmts_->selectAll;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char* keyText = sqlite3_column_text(s, 0);
        if (keyText == nullptr) continue;  // NOT NULL in our schema; a hand-made table may differ
        // Built with the byte count, so a key with a zero byte inside is kept whole.
        std::string key(reinterpret_cast<const char*>(keyText), sqlite3_column_bytes(s, 0));
        const unsigned char* tagText = sqlite3_column_text(s, 1);
        std::string tag = tagText != nullptr ? reinterpret_cast<const char*>(tagText) : "";

        int type = sqlite3_column_type(s, 2);  // read before column_text converts the value
        double real = sqlite3_column_double(s, 2);
        sqlite3_int64 integer = sqlite3_column_int64(s, 2);
        const unsigned char* raw = sqlite3_column_text(s, 2);
        std::string payload = raw != nullptr ? std::string(reinterpret_cast<const char*>(raw), sqlite3_column_bytes(s, 2)) : std::string();

        std::optional<StoreValue> value;
        std::string why;
        if (tag == TAG_NUMBER) {
            // set() stores a number as a float. An integer here was written by other means, such
            // as by hand, and is taken as the same number.
            if (type == SQLITE_FLOAT)
                value = real;
            else if (type == SQLITE_INTEGER)
                value = static_cast<double>(integer);
            else if (type == SQLITE_TEXT && payload == NAN_TEXT)
                value = std::numeric_limits<double>::quiet_NaN();
            else
                why = "is not a number";
        } else if (tag == TAG_INT) {
            // Tested on the 64-bit value before narrowing: 2147483648 fails and is kept as the
            // text "2147483648".
            if (type == SQLITE_INTEGER && integer >= std::numeric_limits<std::int32_t>::min() &&
                integer <= std::numeric_limits<std::int32_t>::max()) {
                value = static_cast<std::int32_t>(integer);
            } else {
                why = "is not a 32-bit integer";
            }
        } else if (tag == TAG_INTS || tag == TAG_TABLE) {
            std::string parseError;
            if (type != SQLITE_TEXT) {
                why = "is not the text of an integer array";
            } else if (tag == TAG_INTS) {
                if (auto a = decodeIntArray(payload, parseError))
                    value = std::move(*a);
                else
                    why = "is not an integer array (" + parseError + ")";
            } else {
                if (auto t = decodeIntTable(payload, parseError))
                    value = std::move(*t);
                else
                    why = "is not an array of integer arrays (" + parseError + ")";
            }
        } else if (tag == TAG_TEXT) {
            if (type == SQLITE_TEXT)
                value = payload;
            else
                why = "is not text";
        } else {
            why = "has an unknown type tag";
        }
        // adopt() will mark this entry clean, so the row on disk keeps its tag and value until the
        // key is set or the whole state is written again.
        if (!value) {
            std::fprintf(stderr, "pelmo store: %s: key \"%s\" with tag \"%s\": the value \"%s\" %s; it is read as text\n", path_.c_str(),
                         shortened(key).c_str(), shortened(tag).c_str(), shortened(payload).c_str(), why.c_str());
            value = std::move(payload);
        }
        into.insert_or_assign(std::move(key), std::move(*value));
    }
    // A statement left unfinished would hold its read transaction open and keep a later checkpoint
    // from emptying the journal.
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::optional<StoreValue> SqliteStore::get(const std::string& key) const {
    const StoreValue* v = peek(key);
    if (!v) return std::nullopt;
    return *v;
}

const StoreValue* SqliteStore::peek(const std::string& key) const {
    auto it = entries_.find(key);
    // A removed key stays in the map until it is flushed, so present has to be tested as well.
    return it == entries_.end() || !it->second.present ? nullptr : &it->second.value;
}

void SqliteStore::set(const std::string& key, StoreValue value) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(key, Entry{}).first;
    Entry& e = it->second;
    e.value = std::move(value);
    e.present = true;
    // dirtyCount_ counts entries, not calls: setting one key three times between flushes adds 1.
    // The old value is not compared, so an equal one is written again.
    if (!e.dirty) {
        e.dirty = true;
        ++dirtyCount_;
    }
}

void SqliteStore::remove(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second.present) return;
    Entry& e = it->second;
    // The entry stays as a marker, so that flush() knows to delete the row. For a key never saved,
    // that delete simply matches nothing.
    e.present = false;
    e.value = StoreValue{};  // free an array now rather than at the next flush
    if (!e.dirty) {
        e.dirty = true;
        ++dirtyCount_;
    }
}

std::vector<std::string> SqliteStore::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) {
        if (entry.present) out.push_back(key);
    }
    return out;
}

// Runs one upsert or delete inside the transaction flush() has begun. False means the step failed;
// the caller reads the code from the connection.
bool SqliteStore::writeEntry(const std::string& key, const Entry& entry) {
    sqlite3_stmt* s = entry.present ? stmts_->upsert : stmts_->erase;
    // SQLITE_STATIC makes SQLite keep the pointer and not a copy, so the key, the value and
    // scratch_ must not change until the step below is over.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (entry.present) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                const char* tag = TAG_TEXT;
                if constexpr (std::is_same_v<T, double>) {
                    tag = TAG_NUMBER;
                    if (std::isnan(v))
                        sqlite3_bind_text(s, 3, NAN_TEXT, -1, SQLITE_STATIC);
                    else
                        sqlite3_bind_double(s, 3, v);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    tag = TAG_INT;
                    sqlite3_bind_int(s, 3, v);
                } else if constexpr (std::is_same_v<T, IntArray>) {
                    tag = TAG_INTS;
                    // One buffer serves all arrays, as each entry is stepped before the next is
                    // encoded. Clearing it normally keeps its memory for the next use.
                    scratch_.clear();
                    encodeIntArray(v, scratch_);
                    sqlite3_bind_text(s, 3, scratch_.data(), static_cast<int>(scratch_.size()), SQLITE_STATIC);
                } else if constexpr (std::is_same_v<T, IntTable>) {
                    tag = TAG_TABLE;
                    scratch_.clear();
                    encodeIntTable(v, scratch_);
                    sqlite3_bind_text(s, 3, scratch_.data(), static_cast<int>(scratch_.size()), SQLITE_STATIC);
                } else {
                    // Text is bound with its length, so zero bytes inside it are kept; the tag is
                    // still TAG_TEXT from above.
                    sqlite3_bind_text(s, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
                }
                sqlite3_bind_text(s, 2, tag, -1, SQLITE_STATIC);
            },
            entry.value);
    }
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);  // the bound buffers are not ours to keep pointing at
    return rc == SQLITE_DONE;
}

void SqliteStore::reportFlushFailure(const char* step, int rc) {
    // Told once for a run of failures; flush() clears the flag when a save succeeds. The message
    // is read before the rollback below, which would replace it.
    if (!lastFlushFailed_) {
        std::fprintf(stderr, "pelmo store: %s: flush failed at %s: %s; the changes stay in memory and saving is retried\n", path_.c_str(),
                     step, sqlite3_errmsg(db_));
    }
    lastFlushFailed_ = true;
    lastFlushError_ = rc;
    // Autocommit is off only inside a transaction. SQLite ends the transaction itself after some
    // errors, such as a full disk, and a failed begin never opened one; a rollback would then be
    // an error of its own.
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_step(stmts_->rollback);
        sqlite3_reset(stmts_->rollback);
    }
    // A full disk may be the journal's doing: folding it back lets the next save reuse its space.
    if (isFull(rc) && worker_) worker_->requestCheckpoint();
}

// Writes the dirty entries in one transaction, so the disk holds either the whole save or the one
// before. On failure the entries stay dirty and the next call tries them again.
bool SqliteStore::flush() {
    if (db_ == nullptr) {
        // Without a connection, only a record that the environment kept from opening is worth
        // another try.
        if (!environmentFailed_ || gaveUp_) return false;
        if (reconnectCountdown_ > 0) {
            --reconnectCountdown_;
            return false;
        }
        // After a try, the next 9 calls count down from 9 to 0 and return false; the tenth tries
        // again.
        reconnectCountdown_ = RECONNECT_EVERY_FLUSHES - 1;
        if (!reconnect()) return false;
    }
    // Nothing to write counts as success, and such a call does not advance the counters for
    // checkpoints and backups below.
    if (dirtyCount_ == 0) return true;

    // BEGIN IMMEDIATE takes the write lock now. With a busy timeout of 0, a lock held elsewhere
    // fails here at once, before any row is written.
    int rc = sqlite3_step(stmts_->begin);
    sqlite3_reset(stmts_->begin);
    if (rc != SQLITE_DONE) {
        reportFlushFailure("begin", rc);
        return false;
    }
    for (const auto& [key, entry] : entries_) {
        if (entry.dirty && !writeEntry(key, entry)) {
            std::string step = "writing key \"" + shortened(key) + "\"";
            reportFlushFailure(step.c_str(), sqlite3_errcode(db_));
            return false;
        }
    }
    rc = sqlite3_step(stmts_->commit);
    sqlite3_reset(stmts_->commit);
    if (rc != SQLITE_DONE) {
        reportFlushFailure("commit", rc);
        return false;
    }

    // Runs only after the commit, because clearing the flags earlier would lose the changes of a
    // save that failed. Removed entries leave the map here, their rows being gone.
    for (auto it = entries_.begin(); it != entries_.end();) {
        it->second.dirty = false;
        if (!it->second.present)
            it = entries_.erase(it);
        else
            ++it;
    }
    dirtyCount_ = 0;
    if (lastFlushFailed_) std::fprintf(stderr, "pelmo store: %s: saving works again; everything is saved\n", path_.c_str());
    lastFlushFailed_ = false;
    lastFlushError_ = 0;
    // 160 pages are still left to the worker; 161 make this save fold the journal itself.
    if (journalPages_ > JOURNAL_PAGES_MAX) {
        std::unique_lock<std::mutex> file;
        // Waits for a checkpoint or backup the worker has under way, so the two do not work on the
        // file together.
        if (worker_) file = std::unique_lock<std::mutex>(worker_->fileMutex());
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // The commit hook sets the real count again at the next commit.
        journalPages_ = 0;
    }
    if (worker_) {
        // With a setting of 10, every tenth flush that wrote something asks for a checkpoint; 0
        // turns this off. The backup counter below works the same way.
        if (options_.checkpointEveryFlushes > 0 && ++flushesSinceCheckpoint_ >= options_.checkpointEveryFlushes) {
            flushesSinceCheckpoint_ = 0;
            worker_->requestCheckpoint();
        }
        if (options_.backupEveryFlushes > 0 && ++flushesSinceBackup_ >= options_.backupEveryFlushes) {
            flushesSinceBackup_ = 0;
            worker_->requestBackup();
        }
    }
    return true;
}

// Folds the journal into the main file and empties it. Pending changes are not written first
// unless the store was offline or the last flush failed, so callers flush before this.
void SqliteStore::checkpoint() {
    if (db_ == nullptr) {
        // One more try to write what could not be written, as the app goes away or ends.
        reconnectCountdown_ = 0;
        // With the countdown at 0, this flush tries to open the record at once and, if it can,
        // writes the whole state.
        flush();
        if (db_ == nullptr) return;
    }
    auto once = [this] {
        std::unique_lock<std::mutex> file;
        if (worker_) file = std::unique_lock<std::mutex>(worker_->fileMutex());
        sqlite3_stmt* s = stmts_->checkpoint;
        int rc = sqlite3_step(s);
        bool blocked = rc == SQLITE_ROW && sqlite3_column_int(s, 0) != 0;
        if (rc != SQLITE_ROW) {
            std::fprintf(stderr, "pelmo store: %s: checkpoint failed: %s\n", path_.c_str(), sqlite3_errmsg(db_));
        } else if (blocked) {
            std::fprintf(stderr, "pelmo store: %s: checkpoint incomplete, another connection is reading; the journal is folded in later\n",
                         path_.c_str());
        }
        // Ends the statement, so that the flush below and a second run can use the connection.
        sqlite3_reset(s);
    };
    once();
    // A save refused for want of space gets its space from the checkpoint: save again, then fold
    // that save in too.
    if (lastFlushFailed_ && dirtyCount_ > 0 && flush()) once();
}

bool SqliteStore::backup(const std::string& kind) {
    // A store without a connection has no open record to copy.
    if (db_ == nullptr) return false;
    StoreBackups backups(path_);
    std::string error;
    std::string made;
    {
        // Held while the copy is made, so that it does not run beside the worker's own backup or
        // checkpoint, and released before the older copies are sorted out.
        std::unique_lock<std::mutex> file;
        if (worker_) file = std::unique_lock<std::mutex>(worker_->fileMutex());
        made = backups.take(db_, kind, error);
    }
    if (made.empty()) {
        std::fprintf(stderr, "pelmo store: cannot write a backup into %s (%s)\n", backups.folder().c_str(), error.c_str());
        return false;
    }
    backups.rotate(options_);
    return true;
}

}  // namespace pelmo
