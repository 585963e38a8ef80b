/*
 * Keeps a save record as a map in memory and writes its changed entries to an SQLite file in WAL
 * mode. open reads the file through openFile, lets decideOpen choose a step, and for a usable
 * record ends in adopt and afterOpen. From then on get, set and remove touch only the map, and
 * flush writes the dirty entries in one transaction. health_ decides what a flush does: write, try
 * to open the file again, or give up. A Worker thread with its own connection does periodic
 * checkpoints and backups, and fileMutex keeps those apart from the ones made here.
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

#include "platform/core/Notice.h"
#include "platform/store/OpenPolicy.h"
#include "platform/store/SqliteMemory.h"
#include "platform/store/StoreBackups.h"
#include "platform/store/ValueCodec.h"

namespace pelmo {

namespace fs = std::filesystem;

namespace {

// Tags are words, not numbers, so that a record opened with the sqlite3 tool explains itself.
constexpr const char* TAG_NUMBER = "number";
// load compares a row's tag with these exact words and reads a value under an unknown tag as text,
// so changing a word would make existing records lose their types.
constexpr const char* TAG_INT = "int";
constexpr const char* TAG_INTS = "ints";
constexpr const char* TAG_TABLE = "table";
constexpr const char* TAG_TEXT = "text";
// SQLite turns a NaN into NULL, so a NaN number is written as this text under the number tag.
constexpr const char* NAN_TEXT = "NaN";

// How long openFile waits for a lock held by another connection. It goes back to 0 once the file
// is open, so this wait can slow an opening but not a save.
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
    // An extended result code keeps its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, which is SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isFull(int rc) {
    return (rc & 0xff) == SQLITE_FULL;
}

// One line of text for a message: bytes that are not printable UTF-8 are shown as \xNN, a long
// value is cut.
std::string shortened(const std::string& text) {
    // The limit counts pieces shown, not bytes: a character of several bytes or an escape such as
    // \x0a is one piece. Sixty escapes and the dots make 243 bytes.
    constexpr std::size_t MAX = 60;
    std::string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size() && shown < MAX; ++shown) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The first byte gives the length of the sequence: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0xA9 matches no case, gets 0 and is shown as an escape.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        // The length is checked against the end of the text before the continuation bytes are
        // looked at, so a character cut off at the end is escaped and nothing is read past it.
        // Control characters are escaped too, which keeps the message on one line.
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
        // Dots are added only when the sixtieth piece leaves something over; a text of exactly
        // sixty characters gets none.
        if (i < text.size() && shown + 1 == MAX) out += "...";
    }
    return out;
}

// A path as an SQLite file: URI, with the characters that mean something there escaped.
std::string fileUri(const std::string& path, const char* query) {
    // A path "save%1?.db" with "mode=ro" becomes "file:save%251%3F.db?mode=ro". Left as it is, the
    // question mark would end the path and the rest would be taken for parameters.
    std::string out = "file:";
    for (char c : path) {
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

// Local time to the second, so two calls within one second give the same text; moveAside looks for
// a free name for that reason.
std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// symlink_status looks at the link itself, so a link that leads nowhere counts as taken. A journal
// file left without its main file counts as well, since it would be joined to whatever is put
// under that name.
bool anyExists(const std::string& base) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(base, ec)) || fs::exists(fs::symlink_status(base + "-wal", ec)) ||
           fs::exists(fs::symlink_status(base + "-shm", ec));
}

// Renames the record and its journal files to `<path>.broken-<stamp>` (+ -wal/-shm), so that the
// set still opens together in the sqlite3 tool. Answers the new name, or "" with `error` set.
std::string moveAside(const std::string& path, std::string& error) {
    std::string base = path + ".broken-" + timeStamp();
    std::string aside = base;
    // On the second try the name ends in -2, then -3. A name must be free together with its
    // journal names, because a rename replaces a file that is already there.
    for (int n = 2; anyExists(aside); ++n) aside = base + "-" + std::to_string(n);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string from = path + suffix;
        std::error_code ec;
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

// Owns the prepared statements of one connection. sqlite3_finalize accepts a null pointer, so a
// set that was only partly prepared can be destroyed as well.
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
            sqlite3_finalize(s);
        }
    }
};

// The second connection: folds the journal back with passive checkpoints and takes the periodic
// backups, off the game's thread. Its connection is opened on the game's thread at start, so that
// nothing it does allocates there later.
class SqliteStore::Worker {
public:
    Worker(const std::string& path, const StoreOptions& options, NoticeSink& notices)
        : backups_(path), options_(options), notices_(notices) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails, and it has to be
            // closed. With db_ null no thread is started and running() answers false.
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_extended_result_codes(db_, 1);
        // Closing while the game's connection is open never folds anything; never wait on a lock.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Started in the body, once every member is initialised; run() uses the mutex and the
        // flags declared after thread_, which would not exist yet in the initialiser list.
        thread_ = std::thread([this] { run(); });
    }
    ~Worker() {
        {
            // Set under the mutex so that the worker cannot test its condition, miss the notice
            // and then sleep for good. The join waits for a checkpoint or backup under way, and
            // only then is the connection closed. Requests not yet taken up are dropped, as run()
            // looks at stop_ first.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        sqlite3_close(db_);
    }
    bool running() const { return db_ != nullptr; }

    // Only sets a flag and wakes the thread, so several requests made before the worker gets to
    // them are answered by one checkpoint.
    void requestCheckpoint() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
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
            wake_.wait(lock, [this] { return stop_ || wantCheckpoint_ || wantBackup_; });
            if (stop_) return;
            // The flags are copied and cleared under the lock, and the lock is dropped before the
            // file is touched. The game's thread can therefore post a request during a long backup
            // without waiting, and that request is seen in the next round.
            bool checkpoint = wantCheckpoint_, backup = wantBackup_;
            wantCheckpoint_ = wantBackup_ = false;
            lock.unlock();
            {
                std::lock_guard<std::mutex> file(fileMutex_);
                // Its result is not looked at: a passive checkpoint folds in what it can without
                // waiting for anyone, and a later one takes up the rest.
                if (checkpoint) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                if (backup) takeBackups();
            }
            lock.lock();
        }
    }
    void takeBackups() {
        std::string error;
        // The daily backup is tried only after the ordinary one has worked, and only while today
        // has none.
        bool ok = !backups_.take(db_, "play", error).empty();
        if (ok && !backups_.hasDailyForToday()) ok = !backups_.take(db_, "daily", error).empty();
        // A row of failures gives one notice, and a success arms it again. This runs on the
        // worker's thread, so the sink is called from there as well as from the store's own
        // thread.
        if (!ok && !reported_) {
            notices_.notice(Notice::of(StoreNotice::backupFailed, backups_.folder(),
                                       "cannot write a backup into " + backups_.folder() + " (" + error +
                                           "); the game goes on and tries again later"));
            reported_ = true;
        }
        if (ok) reported_ = false;
        backups_.rotate(options_);
    }

    StoreBackups backups_;
    StoreOptions options_;
    // A reference, so the sink must outlive the worker, whose thread may use it until it is
    // joined.
    NoticeSink& notices_;
    sqlite3* db_ = nullptr;
    std::thread thread_;
    // Guards stop_, wantCheckpoint_ and wantBackup_. reported_ needs no lock, since only the
    // worker's thread touches it.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::mutex fileMutex_;
    bool stop_ = false;
    bool wantCheckpoint_ = false;
    bool wantBackup_ = false;
    bool reported_ = false;
};

NoticeSink& SqliteStore::notices() const {
    return options_.notices != nullptr ? *options_.notices : PrintedNotices::standardError();
}

void SqliteStore::tell(StoreNotice what, const std::string& subject, const std::string& text) const {
    notices().notice(Notice::of(what, subject, text));
}

void SqliteStore::enter(Health next) {
    // The save state is asked for before and after health_ changes, so a move between two kinds of
    // health that give the same save state does not reach the watcher.
    const SaveState before = saveState();
    health_ = next;
    if (watcher_ && saveState() != before) watcher_(saveState());
}

// Ends saving for the session: in this state flush answers false without trying the file again.
// The text is kept in trouble_ so that tellUnsaved can repeat the reason when the store is
// destroyed.
void SqliteStore::becomeMemoryOnly(const std::string& text) {
    closeFile();
    trouble_ = text;
    enter(Health::memoryOnly);
    tell(StoreNotice::memoryOnly, path_, text + "; this session's values are kept in memory only and will not be saved");
}

// Every failure handled here still gives the caller a store that works in memory. Its health tells
// whether writing is retried later (closedRead, closedUnread) or given up (memoryOnly).
std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& dir, const std::string& name, StoreOptions options) {
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->options_ = std::move(options);
    // A slash would lead the record out of its folder or into another one. path_ is still empty on
    // this return and the next two; tellUnsaved and visitBackups test for that.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        store->becomeMemoryOnly("the record name \"" + shortened(name) + "\" is not a plain file name");
        return store;
    }
    if (dir.empty()) {
        store->becomeMemoryOnly("no save folder given for record \"" + name + "\"");
        return store;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        store->becomeMemoryOnly("cannot create the save folder " + dir + ": " + ec.message());
        return store;
    }

    // Another program's database under our name is never touched: the record goes beside it.
    constexpr int MAX_NAMES = 9;
    // For the name "save" the files tried are save.db, save-2.db and so on to save-9.db. findFile
    // follows the same scheme and limit, so the two must change together.
    for (int n = 1; n <= MAX_NAMES; ++n) {
        const std::string file = n == 1 ? name + ".db" : name + "-" + std::to_string(n) + ".db";
        store->path_ = (fs::path(dir) / file).string();
        // Existence and size are taken before openFile, which makes a missing file and would hide
        // that there was none or that it was empty.
        const bool existed = fs::exists(fs::symlink_status(store->path_, ec));
        OpenFindings found;
        found.bytes = existed && fs::is_regular_file(store->path_, ec) ? fs::file_size(store->path_, ec) : 0;
        Values values;
        std::string error;
        switch (store->openFile(values, error)) {
            case OpenOutcome::ok: found.file = existed ? OpenFindings::File::opened : OpenFindings::File::absent; break;
            case OpenOutcome::broken: found.file = OpenFindings::File::broken; break;
            case OpenOutcome::foreign: found.file = OpenFindings::File::foreign; break;
            case OpenOutcome::environment: found.file = OpenFindings::File::unavailable; break;
        }
        // When openFile fails early, hadTable_ may still be left from an earlier try. decideOpen
        // looks at it only for an opened file, and there it has been set afresh.
        found.hadTable = store->hadTable_;
        found.hasValues = !values.empty();
        found.requiredKey = store->options_.requiredKey;
        found.hasRequiredKey = !store->options_.requiredKey.empty() && values.count(store->options_.requiredKey) > 0;
        const OpenDecision decision = decideOpen(found);
        const std::string& path = store->path_;
        switch (decision.step) {
            case OpenStep::tryNextName: {
                if (n == MAX_NAMES) {
                    store->becomeMemoryOnly(path + " is another program's database too (" + error + ")");
                    return store;
                }
                const std::string next = (fs::path(dir) / (name + "-" + std::to_string(n + 1) + ".db")).string();
                store->tell(StoreNotice::foreignDatabase, path,
                            path + " is another program's database (" + error + "); it is left untouched and the save record is " + next);
                // Goes on with the loop over names. openFile has already closed the foreign file,
                // as it does on every outcome but ok.
                continue;
            }
            case OpenStep::leaveAlone: {
                store->trouble_ = error;
                std::string readError;
                std::vector<Unreadable> unreadable;
                // The two states differ in what reopen may do later. After closedRead the session
                // knows the stored values and may write over them; after closedUnread it does not,
                // and reopen gives up if the file turns out to hold any.
                if (store->loadReadOnly(readError, &unreadable)) {
                    store->enter(Health::closedRead);
                    store->tell(StoreNotice::cannotWriteNow, path,
                                "cannot write the save record " + path + " now (" + error + "); it is left as it is, its " +
                                    std::to_string(store->entries_.size()) + " values are loaded, and saving is retried while the game runs");
                    store->tellUnreadable(unreadable);
                } else {
                    store->enter(Health::closedUnread);
                    store->tell(StoreNotice::cannotReadNow, path,
                                "cannot use the save record " + path + " now (" + error +
                                    "); it is left as it is; this session's values are kept in memory and saved once the record can be "
                                    "written and holds nothing this session would overwrite");
                }
                return store;
            }
            case OpenStep::use: break;
            case OpenStep::restoreElseUse:
                // True means the restored record is already adopted, with its worker running.
                // False with db_ still set means that no backup would do and the file opened above
                // stays in use.
                if (store->recover(decision.why)) return store;
                break;
            case OpenStep::restoreElseNewGame:
                if (store->recover(decision.why)) return store;
                // db_ is null here when recover closed the file and then failed. No new game
                // starts in it then, and the check after the switch turns the store to memory
                // only.
                if (store->db_ != nullptr)
                    store->tell(StoreNotice::newGameInDamaged, path,
                                "the save record " + path + " " + decision.why + " and there is no good backup; a new game starts in it");
                break;
            case OpenStep::restoreElseMoveAside: {
                if (store->recover(decision.why + " (" + error + ")")) return store;
                std::string moveError;
                const std::string aside = moveAside(path, moveError);
                if (aside.empty()) {
                    store->tell(StoreNotice::cannotMoveAside, path,
                                "the save record " + path + " is unusable (" + error + ") and could not be moved aside (" + moveError + ")");
                    store->becomeMemoryOnly("the save record " + path + " is unusable");
                    return store;
                }
                store->tell(StoreNotice::movedAside, aside,
                            "the save record " + path + " was unusable (" + error + "); moved it to " + aside + " and started a new record at " +
                                path);
                values.clear();
                // The path is free now, so this makes an empty record there.
                if (store->openFile(values, error) != OpenOutcome::ok) {
                    store->becomeMemoryOnly("cannot create a new save record at " + path + " (" + error + ")");
                    return store;
                }
                break;
            }
        }
        if (store->db_ == nullptr) {
            // A backup was found but the damaged file could not be moved out of its way.
            store->becomeMemoryOnly("the save record " + path + " could not be replaced by its backup");
            return store;
        }
        // values holds what the last openFile read: the record's own content, or nothing for a new
        // file. It is adopted before afterOpen, which looks at entries_ to decide on a backup.
        store->adopt(std::move(values));
        store->afterOpen();
        return store;
    }
    return store;
}

// Borrows loadReadOnly through a temporary store, so backups are parsed just like the record. The
// adopted entries are all clean, so the temporary store reports nothing unsaved when it goes.
// Values that do not fit their tags come back as text, without a notice.
std::optional<std::map<std::string, StoreValue>> SqliteStore::readFile(const std::string& path, std::string& error) {
    SqliteStore reader;
    reader.path_ = path;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "no such file";
        return std::nullopt;
    }
    if (!reader.loadReadOnly(error, nullptr)) return std::nullopt;
    std::map<std::string, StoreValue> out;
    for (auto& [key, entry] : reader.entries_) out.emplace(key, std::move(entry.value));
    return out;
}

namespace {

// Whether the SQLite file at `path` holds our table, other tables or none, read without writing
// beside it; false with `error` when it cannot be read as a database.
bool readTables(const std::string& path, bool& hasOurs, int& tables, std::string& error) {
    // The first way takes in the journal, the second reads the main file alone for when the
    // journal cannot be opened. error may be set by the first way although the second works, so it
    // means something only when the answer is false.
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* db = nullptr;
        std::string uri = fileUri(path, query);
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        // The comparison gives 1 or 0 for each table, so tables kv, a and b give the counts 3 and
        // 1. A sum over no rows is NULL, which coalesce turns into 0.
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "SELECT count(*), coalesce(sum(name = 'kv'), 0) FROM sqlite_master WHERE type = 'table'", -1, &s,
                                    nullptr);
        if (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            tables = sqlite3_column_int(s, 0);
            hasOurs = sqlite3_column_int(s, 1) > 0;
            sqlite3_finalize(s);
            sqlite3_close(db);
            return true;
        }
        error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    return false;
}

}  // namespace

// Walks the names as open does but makes nothing, and ends at the first missing one, since that is
// where open would start a new record. An empty answer comes with the reason in why.
std::string SqliteStore::findFile(const std::string& dir, const std::string& name, std::string& why) {
    SqliteMemory::install();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        why = "there is no save folder " + dir;
        return "";
    }
    constexpr int MAX_NAMES = 9;
    for (int n = 1; n <= MAX_NAMES; ++n) {
        const std::string file = n == 1 ? name + ".db" : name + "-" + std::to_string(n) + ".db";
        const std::string path = (fs::path(dir) / file).string();
        const auto status = fs::status(path, ec);
        if (!fs::exists(status)) {
            why = "there is no save record in " + dir + " (no " + file + ")";
            return "";
        }
        if (!fs::is_regular_file(status)) {
            why = path + " is not a file";
            return "";
        }
        // A file without any table counts as the record too, because open does not pass over such
        // a file but puts its table there.
        bool hasOurs = false;
        int tables = 0;
        std::string error;
        // A file SQLite cannot read is still the record, a broken one: its readers say why.
        if (!readTables(path, hasOurs, tables, error) || hasOurs || tables == 0) return path;
    }
    why = "every name for the save record in " + dir + " is another program's database";
    return "";
}

bool SqliteStore::recover(const std::string& reason) {
    StoreBackups backups(path_);
    // Each backup is read in full and checked for the required key before the damaged record is
    // touched. When none of them will do, that file is still in its place.
    for (const StoreBackups::Entry& b : backups.list()) {
        std::string error;
        auto values = readFile(b.path, error);
        if (!values || (!options_.requiredKey.empty() && !values->count(options_.requiredKey))) {
            tell(StoreNotice::backupUnusable, b.path,
                 "the backup " + b.path + " cannot be used (" + (values ? "it has no \"" + options_.requiredKey + "\"" : error) +
                     "); trying an older one");
            continue;
        }
        // The connection and the worker must be gone before the files are renamed, or they would
        // go on using the moved file.
        closeFile();
        std::string moveError;
        std::string aside = anyExists(path_) ? moveAside(path_, moveError) : std::string();
        // The disk is asked again, since the copy must not land beside a journal left from the old
        // record: SQLite would replay that journal into it.
        if (anyExists(path_)) {
            tell(StoreNotice::cannotMoveAside, path_,
                 "the save record " + path_ + " " + reason + ", and it could not be moved aside (" + moveError + ")");
            return false;
        }
        std::string copyError;
        Values restored;
        std::string openError;
        // The copy is opened as an ordinary record, so it passes the same checks and gets its own
        // journal and statements. When either step fails, the next backup is tried.
        if (!StoreBackups::copyFile(b.path, path_, copyError) || openFile(restored, openError) != OpenOutcome::ok) {
            tell(StoreNotice::backupUnusable, b.path,
                 "cannot restore the backup " + b.path + " into " + path_ + " (" + (copyError.empty() ? openError : copyError) + ")");
            closeFile();
            continue;
        }
        adopt(std::move(restored));
        // Comes after adopt, as both describe and the count look at the values this store holds
        // now.
        std::string holds = options_.describe ? options_.describe(*this) : std::to_string(entries_.size()) + " values";
        tell(StoreNotice::restoredBackup, b.path,
             "the save record " + path_ + " " + reason + "; restored the backup " + b.name + " taken " + StoreBackups::readable(b.stamp) +
                 " (" + holds + ")" + (aside.empty() ? "" : "; the old file is kept as " + aside));
        afterOpen();
        return true;
    }
    return false;
}

// Replaces the whole map with values that match the file: present and not dirty, so a flush right
// after this has nothing to write.
void SqliteStore::adopt(Values&& values) {
    entries_.clear();
    dirtyCount_ = 0;
    for (auto& [key, value] : values) entries_.emplace(key, Entry{std::move(value), true, false});
}

void SqliteStore::tellUnreadable(const std::vector<Unreadable>& found) const {
    // A hand-made record may hold any number of such rows; a few say what is wrong.
    constexpr std::size_t TOLD = 32;
    // With 40 unreadable values, 32 are told one by one and a last notice speaks of 8 more.
    for (std::size_t i = 0; i < found.size() && i < TOLD; ++i) {
        const Unreadable& u = found[i];
        tell(StoreNotice::unreadableValue, u.key,
             path_ + ": key \"" + shortened(u.key) + "\" with tag \"" + u.tag + "\": the value \"" + u.payload + "\" " + u.why +
                 "; it is read as text");
    }
    if (found.size() > TOLD) {
        tell(StoreNotice::unreadableValue, "",
             path_ + ": " + std::to_string(found.size() - TOLD) + " more values cannot be read with their tags; they are read as text");
    }
}

void SqliteStore::afterOpen() {
    if (db_ == nullptr) return;
    // Told only now that the record is settled. When a backup replaced the first file, openFile
    // has filled the list anew, so the rows told here are those of the file in use.
    tellUnreadable(unreadable_);
    unreadable_.clear();
    // A killed session leaves its journal behind: fold it in before the session adds to it.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    StoreBackups backups(path_);
    backups.removeLeftovers();
    // An empty record is not backed up, so a new game adds no worthless copy and pushes no useful
    // one out when the backups are rotated.
    if (options_.backupAtStart && !entries_.empty()) {
        std::string error;
        bool ok = !backups.take(db_, "start", error).empty();
        if (ok && !backups.hasDailyForToday()) ok = !backups.take(db_, "daily", error).empty();
        if (!ok) {
            tell(StoreNotice::backupFailed, backups.folder(),
                 "cannot write a backup into " + backups.folder() + " (" + error + "); the game goes on without one");
        }
        backups.rotate(options_);
    }
    // The worker comes last: until it exists no other thread uses the file, which is why the
    // checkpoint and the backups above take no mutex.
    worker_ = std::make_unique<Worker>(path_, options_, notices());
    enter(Health::writing);
}

bool SqliteStore::loadReadOnly(std::string& error, std::vector<Unreadable>* unreadable) {
    // While a game has the record open, its journal's shared index is there to read through, and
    // the newest saves are in that journal. Otherwise read-only with the journal's index in our own
    // memory, so that no shared-memory file has to be made (a full disk or a read-only folder refuses
    // it); then the main file alone, for a journal that cannot be opened at all.
    std::error_code ec;
    const bool shared = fs::exists(path_ + "-wal", ec) && fs::exists(path_ + "-shm", ec);
    struct Way {
        const char* query;
        bool exclusive;
    };
    // The ways are tried in order until one reads all the rows; the first is skipped unless both
    // journal files are there. After a complete failure error tells of the last way.
    for (const Way way : {Way{"mode=ro", false}, Way{"mode=ro", true}, Way{"immutable=1", true}}) {
        if (!way.exclusive && !shared) continue;
        sqlite3* db = nullptr;
        std::string uri = fileUri(path_, way.query);
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK && way.exclusive) rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "SELECT key, tag, value FROM kv", -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            std::swap(db_, db);
            stmts_ = std::make_unique<Statements>();
            stmts_->selectAll = s;
            Values values;
            std::vector<Unreadable> found;
            rc = load(values, &found);
            stmts_.reset();
            std::swap(db_, db);
            if (rc == SQLITE_OK) {
                sqlite3_close(db);
                // Adopted only after the whole table was read, so a way that breaks off halfway
                // leaves none of its values behind.
                adopt(std::move(values));
                if (unreadable) *unreadable = std::move(found);
                return true;
            }
        }
        error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    entries_.clear();
    return false;
}

// Counts from zero to keep dirtyCount_ equal to the number of dirty entries. Removed keys still
// waiting in the map are marked as well, so that their rows are deleted too.
void SqliteStore::markAllDirty() {
    dirtyCount_ = 0;
    for (auto& [key, entry] : entries_) {
        entry.dirty = true;
        ++dirtyCount_;
    }
}

bool SqliteStore::reopen() {
    // What the file holds is read apart from entries_, and only its number matters here. The
    // session's values are the ones that count and are not mixed with it.
    Values onDisk;
    std::string error;
    if (openFile(onDisk, error) != OpenOutcome::ok) return false;
    unreadable_.clear();  // told when the values were first read, or never read by this session
    // Such a session never saw these values, so its own would overwrite stored ones unawares.
    // After closedRead there is no such check, since the session began with what the file held.
    if (health_ == Health::closedUnread && !onDisk.empty()) {
        closeFile();
        trouble_ = "it holds " + std::to_string(onDisk.size()) + " values this session could not read at its start";
        enter(Health::memoryOnly);
        tell(StoreNotice::notWritingOver, path_,
             "the save record " + path_ + " can be opened now, but " + trouble_ + "; they are left as they are and this session is not saved");
        return false;
    }
    // The whole state goes out with the save that follows; until it has, saving has not come back.
    markAllDirty();
    // Set directly and not through enter, so the watcher is not called yet. With refused in place,
    // writeDirty tells that saving works again once its commit has gone through.
    health_ = Health::refused;
    worker_ = std::make_unique<Worker>(path_, options_, notices());
    return true;
}

// Writes nothing: dirty values are reported and then lost, so an owner that wants them kept has to
// call flush before the store goes.
SqliteStore::~SqliteStore() {
    tellUnsaved();
    closeFile();
}

void SqliteStore::tellUnsaved() const {
    if (dirtyCount_ == 0) return;
    constexpr std::size_t NAMED = 4;
    std::string keys;
    std::size_t named = 0;
    for (const auto& [key, entry] : entries_) {
        if (!entry.dirty) continue;
        // Six dirty keys a to f give "a, b, c, d and 2 more": named counts all of them, though
        // only four are spelled out.
        if (named < NAMED) keys += (named > 0 ? ", " : "") + shortened(key);
        ++named;
    }
    if (named > NAMED) keys += " and " + std::to_string(named - NAMED) + " more";
    const std::string held = options_.describe ? "; the game held " + options_.describe(*this) : std::string();
    std::string since = "what it held when the game started";
    // Zero means that nothing was committed in this session, so the record still holds what it did
    // at the start.
    if (lastSaved_ != 0) {
        std::tm local{};
        localtime_r(&lastSaved_, &local);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
        since = std::string("the last save, at ") + buf;
    }
    const std::string why = trouble_.empty() ? std::string() : " (" + trouble_ + ")";
    const std::string count = std::to_string(named) + (named == 1 ? " value" : " values");
    if (path_.empty()) {
        tell(StoreNotice::unsavedAtClose, "", "nothing of this session was saved" + why + ": " + count + " lost (" + keys + ")" + held);
        return;
    }
    // In these three states no file is open. The message further down is for a record that is open
    // but did not get the latest changes.
    if (health_ == Health::memoryOnly || health_ == Health::closedUnread || health_ == Health::closedRead) {
        tell(StoreNotice::unsavedAtClose, path_,
             "this session could not be saved to " + path_ + why + ": " + count + " lost (" + keys + ")" + held + "; the record keeps " +
                 (health_ == Health::closedRead ? since : std::string("what it held before")));
        return;
    }
    tell(StoreNotice::unsavedAtClose, path_,
         "the last changes could not be written to " + path_ + why + ": " + count + " not saved (" + keys + ")" + held + "; the record keeps " +
             since);
}

// Does nothing when no file is open, so openFile can call it both at its start and on each
// failure. Destroying the worker waits until it has finished what it is doing.
void SqliteStore::closeFile() {
    worker_.reset();  // its thread uses the file until it is joined
    stmts_.reset();   // statements must be finalized before their connection closes
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// Works in a fixed order: checks that only read, then the journal mode and the table, then the
// statements, and the values last. On any outcome but ok the connection is closed, into is empty
// and error tells the reason.
SqliteStore::OpenOutcome SqliteStore::openFile(Values& into, std::string& error) {
    auto failWith = [&](int rc, const std::string& what, OpenOutcome outcome) {
        error = what;
        closeFile();
        into.clear();
        (void)rc;
        return outcome;
    };
    auto sqlError = [&](const char* step, int rc) {
        // Copied into a string at once, because the message belongs to the connection that
        // failWith is about to close.
        std::string msg = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return failWith(rc, std::string(step) + ": " + msg, isBroken(rc) ? OpenOutcome::broken : OpenOutcome::environment);
    };

    closeFile();
    // The allocator can be put in only before SQLite has started, so this must come before the
    // first call that opens a connection.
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
    // Asking for read and write can still give a read-only connection when the file allows no
    // more. Caught here, it counts as trouble around the file and not as damage.
    if (sqlite3_db_readonly(db_, "main") == 1) return failWith(SQLITE_READONLY, "the file is read-only", OpenOutcome::environment);

    // The check reads every page, so it comes before anything that writes.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return sqlError("quick check", rc);
    std::string problems;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        const unsigned char* line = sqlite3_column_text(check, 0);
        std::string text = line != nullptr ? reinterpret_cast<const char*>(line) : "";
        // A sound database answers with the single row "ok"; any other row names a problem, and
        // these are joined into one text.
        if (text == "ok") continue;
        if (!problems.empty()) problems += "; ";
        problems += text;
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return sqlError("quick check", rc);
    if (!problems.empty()) return failWith(SQLITE_CORRUPT, "integrity check failed: " + shortened(problems), OpenOutcome::broken);

    // Another program's tables mean another program's file: refuse it before writing anything.
    sqlite3_stmt* probe = nullptr;
    // For a new file the sum is NULL, which sqlite3_column_int reads as 0. So tables is 0 and
    // hadTable_ false, and the file goes on to be set up below.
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
        // Reads no rows: preparing the statement is enough to show whether the table has the three
        // columns a save record needs.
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
        tell(StoreNotice::noJournal, path_, path_ + ": the file system refused WAL mode (journal mode is " + modeName + ")");
    }

    char* execError = nullptr;
    // In WAL mode synchronous=NORMAL does not wait for the disk at each commit, so a power cut may
    // take the last saves but not the consistency of the file. Automatic checkpoints are off,
    // which leaves them to the worker, writeDirty and checkpoint. The value column has no declared
    // type, so each value keeps the type it was bound with, and load checks that type against the
    // tag.
    rc = sqlite3_exec(db_,
                      "PRAGMA synchronous=NORMAL;"
                      "PRAGMA wal_autocheckpoint=0;"
                      "PRAGMA journal_size_limit=" JOURNAL_LIMIT_TEXT
                      ";"
                      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, tag TEXT NOT NULL, value)"
                      " WITHOUT ROWID;",
                      nullptr, nullptr, &execError);
    if (rc != SQLITE_OK) {
        std::string msg = execError != nullptr ? execError : sqlite3_errstr(rc);
        sqlite3_free(execError);
        return failWith(rc, "setup: " + msg, isBroken(rc) ? OpenOutcome::broken : OpenOutcome::environment);
    }

    stmts_ = std::make_unique<Statements>();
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
    // Each statement goes straight into its slot in stmts_, so if one cannot be prepared,
    // closeFile finalizes those before it.
    for (const auto& w : wanted) {
        rc = sqlite3_prepare_v3(db_, w.sql, -1, SQLITE_PREPARE_PERSISTENT, w.slot, nullptr);
        if (rc != SQLITE_OK) return sqlError("preparing the statements", rc);
    }

    unreadable_.clear();
    rc = load(into, &unreadable_);
    if (rc != SQLITE_OK) return sqlError("reading the values", rc);
    // SQLite calls this after a commit with the number of pages now in the journal, and writeDirty
    // reads the number right after. It holds a plain pointer to this store, which must stay at its
    // address while the connection is open. Setting wal_autocheckpoint after this point would
    // replace the hook.
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<SqliteStore*>(self)->journalPages_ = pages;
            return SQLITE_OK;
        },
        this);
    // From here on a locked file makes a flush fail at once rather than stall a frame.
    sqlite3_busy_timeout(db_, 0);
    // The file has proved good, so closing it as the last connection may fold the journal in
    // again.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenOutcome::ok;
}

// Fills into and leaves entries_ alone. A value that does not fit its tag does not fail the load;
// only an SQLite error does, and into then holds the rows read so far, which the callers throw
// away.
int SqliteStore::load(Values& into, std::vector<Unreadable>* unreadable) {
    sqlite3_stmt* s = stmts_->selectAll;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char* keyText = sqlite3_column_text(s, 0);
        if (keyText == nullptr) continue;  // NOT NULL in our schema; a hand-made table may differ
        // The length comes from SQLite, so a key with a zero byte in it is not cut short.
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
            if (type == SQLITE_FLOAT)
                value = real;
            else if (type == SQLITE_INTEGER)
                value = static_cast<double>(integer);
            else if (type == SQLITE_TEXT && payload == NAN_TEXT)
                value = std::numeric_limits<double>::quiet_NaN();
            else
                why = "is not a number";
        } else if (tag == TAG_INT) {
            // Read as 64 bits and then checked, so a number that is too large is not silently cut:
            // 2147483648 is one past the limit and ends up as the text "2147483648".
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
        // The payload is kept as text, so the session still has what was stored. The row itself
        // keeps its old tag until this key is written again.
        if (!value) {
            if (unreadable) unreadable->push_back({key, shortened(tag), shortened(payload), why});
            value = std::move(payload);
        }
        into.insert_or_assign(std::move(key), std::move(*value));
    }
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::optional<StoreValue> SqliteStore::get(const std::string& key) const {
    const StoreValue* v = peek(key);
    if (!v) return std::nullopt;
    return *v;
}

// A removed key waiting for its delete is treated as missing. The pointer leads into entries_, so
// a later set or remove of that key changes what it points at.
const StoreValue* SqliteStore::peek(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() || !it->second.present ? nullptr : &it->second.value;
}

void SqliteStore::set(const std::string& key, StoreValue value) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(key, Entry{}).first;
    Entry& e = it->second;
    e.value = std::move(value);
    e.present = true;
    // dirtyCount_ counts entries, not calls: three sets of one key before a flush add one. flush
    // relies on 0 meaning that nothing is left to write.
    if (!e.dirty) {
        e.dirty = true;
        ++dirtyCount_;
    }
}

void SqliteStore::remove(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second.present) return;
    Entry& e = it->second;
    // The entry stays in the map as a marker, so that the next flush deletes the row; erased now,
    // the key would come back at the next start. For a key that never reached the file the delete
    // simply matches no row.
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

// Upserts a present entry and deletes a removed one. It opens no transaction of its own:
// writeDirty puts all the entries of one save between a single begin and commit.
bool SqliteStore::writeEntry(const std::string& key, const Entry& entry) {
    sqlite3_stmt* s = entry.present ? stmts_->upsert : stmts_->erase;
    // SQLITE_STATIC makes SQLite read the caller's memory without copying it, so the key, the
    // value and scratch_ must stay unchanged until the step below is done.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (entry.present) {
        // The tag follows from the type the value holds, and load turns it back by the same tag. A
        // new value type therefore needs a case both here and there.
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
                    // Emptied first, since the encoded text must hold this array alone. One buffer
                    // serves all entries, as each row is stepped before the next one is encoded.
                    scratch_.clear();
                    encodeIntArray(v, scratch_);
                    sqlite3_bind_text(s, 3, scratch_.data(), static_cast<int>(scratch_.size()), SQLITE_STATIC);
                } else if constexpr (std::is_same_v<T, IntTable>) {
                    tag = TAG_TABLE;
                    scratch_.clear();
                    encodeIntTable(v, scratch_);
                    sqlite3_bind_text(s, 3, scratch_.data(), static_cast<int>(scratch_.size()), SQLITE_STATIC);
                } else {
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

void SqliteStore::refuse(const char* step, const std::string* key, int rc) {
    // A lasting failure is told once, when saving stops; the steady state of a full disk builds no
    // message on every save.
    if (health_ == Health::writing) {
        // Taken before the rollback below, which would replace the connection's message with its
        // own.
        trouble_ = sqlite3_errmsg(db_);
        const std::string where = key ? "writing key \"" + shortened(*key) + "\"" : std::string(step);
        tell(StoreNotice::saveRefused, path_,
             path_ + ": flush failed at " + where + ": " + trouble_ + "; the changes stay in memory and saving is retried");
    }
    // Autocommit is off only inside a transaction. A failed begin has opened none, and SQLite may
    // already have rolled back by itself after an error such as a full disk; another rollback
    // would then be an error of its own.
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_step(stmts_->rollback);
        sqlite3_reset(stmts_->rollback);
    }
    // The dirty flags have not been touched, so the next flush writes the same entries again in a
    // new transaction.
    enter(Health::refused);
    // A full disk may be the journal's doing: folding it back lets the next save reuse its space.
    if (isFull(rc) && worker_) worker_->requestCheckpoint();
}

bool SqliteStore::writeDirty() {
    // BEGIN IMMEDIATE asks for the write lock at once, so a record locked by another connection is
    // refused here, before any row has been written.
    int rc = sqlite3_step(stmts_->begin);
    sqlite3_reset(stmts_->begin);
    if (rc != SQLITE_DONE) {
        refuse("begin", nullptr, rc);
        return false;
    }
    for (const auto& [key, entry] : entries_) {
        if (entry.dirty && !writeEntry(key, entry)) {
            // writeEntry answers only yes or no, so the code is fetched from the connection;
            // refuse needs it to recognise a full disk.
            refuse(nullptr, &key, sqlite3_errcode(db_));
            return false;
        }
    }
    rc = sqlite3_step(stmts_->commit);
    sqlite3_reset(stmts_->commit);
    if (rc != SQLITE_DONE) {
        refuse("commit", nullptr, rc);
        return false;
    }

    // Done only after the commit, since every failure above must leave the flags set for the next
    // try. Removed entries leave the map here, now that their rows are gone.
    for (auto it = entries_.begin(); it != entries_.end();) {
        it->second.dirty = false;
        if (!it->second.present)
            it = entries_.erase(it);
        else
            ++it;
    }
    dirtyCount_ = 0;
    lastSaved_ = std::time(nullptr);
    // The first save to go through after refusals or a reopening. trouble_ is cleared so that
    // tellUnsaved does not later blame a failure that has passed.
    if (health_ != Health::writing) {
        tell(StoreNotice::savingAgain, path_, path_ + ": saving works again; everything is saved");
        trouble_.clear();
        enter(Health::writing);
    }
    // 161 pages are enough to get here. The mutex may make this save wait for a backup the worker
    // is taking. The count is set to 0 even when the checkpoint was only partial, as the next
    // commit brings the true number through the hook.
    if (journalPages_ > JOURNAL_PAGES_MAX) {
        std::unique_lock<std::mutex> file;
        if (worker_) file = std::unique_lock<std::mutex>(worker_->fileMutex());
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        journalPages_ = 0;
    }
    if (worker_) {
        // With a setting of 30, the thirtieth write asks for a checkpoint and the count starts
        // over; 0 turns this off. Flushes with nothing to write do not count, since flush answers
        // before it gets here.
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

bool SqliteStore::flush() {
    switch (health_) {
        case Health::memoryOnly: return false;
        case Health::closedRead:
        case Health::closedUnread:
            // Opening is slow next to a save: tried every few saves only.
            if (flushesUntilReopen_ > 0) {
                --flushesUntilReopen_;
                return false;
            }
            // Set before the attempt, so a failed one waits too. The next nine flushes count it
            // down from 9 to 0 and answer false, and the tenth tries again.
            flushesUntilReopen_ = RECONNECT_EVERY_FLUSHES - 1;
            if (!reopen()) return false;
            // reopen has marked every entry dirty, so this writes the whole state and not just the
            // latest changes.
            return writeDirty();
        // Writes even when nothing is dirty: an empty transaction that goes through is enough to
        // show that saving works again.
        case Health::refused: return writeDirty();
        case Health::writing: return dirtyCount_ == 0 || writeDirty();
    }
    return false;
}

// Folds the journal into the main file and empties it, waiting for the worker if that is using the
// file. While saving works, dirty values are not written here, so a caller that wants them in the
// file flushes first.
void SqliteStore::checkpoint() {
    if (db_ == nullptr) {
        // One more try to write what could not be written, as the app goes away or ends.
        flushesUntilReopen_ = 0;
        flush();
        // The flush may have opened the record again; if not, there is no journal to fold in.
        if (db_ == nullptr) return;
    }
    auto once = [this] {
        std::unique_lock<std::mutex> file;
        if (worker_) file = std::unique_lock<std::mutex>(worker_->fileMutex());
        sqlite3_stmt* s = stmts_->checkpoint;
        int rc = sqlite3_step(s);
        // The statement answers one row even when it could not finish, and a first column other
        // than 0 then says it was blocked.
        bool blocked = rc == SQLITE_ROW && sqlite3_column_int(s, 0) != 0;
        if (rc != SQLITE_ROW) {
            tell(StoreNotice::checkpointFailed, path_, path_ + ": checkpoint failed: " + sqlite3_errmsg(db_));
        } else if (blocked) {
            tell(StoreNotice::checkpointFailed, path_,
                 path_ + ": checkpoint incomplete, another connection is reading; the journal is folded in later");
        }
        sqlite3_reset(s);
    };
    once();
    // A save refused for want of space gets its space from the checkpoint: save again, then fold
    // that save in too.
    if (health_ == Health::refused && flush()) once();
}

void SqliteStore::visitBackups(const std::function<bool(const BackupView&)>& visit) const {
    if (path_.empty()) return;
    StoreBackups backups(path_);
    // Each backup is read only when its turn comes, so a visitor that answers false early spares
    // the reading of the rest. One that cannot be read is passed over without a notice, unlike in
    // recover.
    for (const StoreBackups::Entry& b : backups.list()) {
        std::string error;
        auto values = readFile(b.path, error);
        if (!values) continue;
        if (!visit(BackupView{b.name, StoreBackups::readable(b.stamp), *values})) return;
    }
}

// Copies from the connection, so the backup holds what was last flushed and not the changes still
// waiting in memory. The record must be open; otherwise the answer is false without a notice.
bool SqliteStore::backup(const std::string& kind) {
    if (db_ == nullptr) return false;
    StoreBackups backups(path_);
    std::string error;
    std::string made;
    {
        std::unique_lock<std::mutex> file;
        // Keeps the worker from making a checkpoint or a backup of its own while this one is being
        // written.
        if (worker_) file = std::unique_lock<std::mutex>(worker_->fileMutex());
        made = backups.take(db_, kind, error);
    }
    if (made.empty()) {
        tell(StoreNotice::backupFailed, backups.folder(), "cannot write a backup into " + backups.folder() + " (" + error + ")");
        return false;
    }
    backups.rotate(options_);
    return true;
}

}  // namespace pelmo
