#include "platform/store/SqliteStore.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <type_traits>

#include "platform/store/SqliteMemory.h"
#include "platform/store/ValueCodec.h"

namespace pelmo {

namespace fs = std::filesystem;

namespace {

// Tags are words, not numbers, so that a record opened with the sqlite3 tool explains itself.
constexpr const char* TAG_NUMBER = "number";
constexpr const char* TAG_INT = "int";
constexpr const char* TAG_INTS = "ints";
constexpr const char* TAG_TABLE = "table";
constexpr const char* TAG_TEXT = "text";
// SQLite turns a NaN into NULL, so a NaN number is written as this text under the number tag.
constexpr const char* NAN_TEXT = "NaN";

constexpr int OPEN_BUSY_TIMEOUT_MS = 500;

// Failures that say nothing about the file itself: the record must be left where it is.
bool isTransient(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL || primary == SQLITE_NOMEM ||
           primary == SQLITE_INTERRUPT;
}

std::string shortened(std::string text) {
    constexpr std::size_t MAX = 60;
    if (text.size() > MAX) {
        text.resize(MAX);
        text += "...";
    }
    return text;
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
    return fs::exists(fs::symlink_status(base, ec)) || fs::exists(fs::symlink_status(base + "-wal", ec)) ||
           fs::exists(fs::symlink_status(base + "-shm", ec));
}

// Renames the record and its journal files to `<path>.broken-<stamp>` (+ -wal/-shm), so that the
// set still opens together in the sqlite3 tool. Answers the new name, or "" with `error` set.
std::string moveAside(const std::string& path, std::string& error) {
    std::string base = path + ".broken-" + timeStamp();
    std::string aside = base;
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

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& dir, const std::string& name) {
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    const char* memoryOnly = "this session's values are kept in memory only and will not be saved";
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
    store->path_ = (fs::path(dir) / (name + ".db")).string();
    const char* path = store->path_.c_str();

    std::string error;
    OpenOutcome outcome = store->openFile(error);
    if (outcome == OpenOutcome::ok) return store;
    if (outcome == OpenOutcome::unavailable) {
        std::fprintf(stderr, "pelmo store: cannot use the save record %s now (%s); it is left as it is; %s\n", path, error.c_str(),
                     memoryOnly);
        return store;
    }

    if (!anyExists(store->path_)) {
        std::fprintf(stderr, "pelmo store: cannot create the save record %s (%s); %s\n", path, error.c_str(), memoryOnly);
        return store;
    }
    std::string moveError;
    std::string aside = moveAside(store->path_, moveError);
    if (aside.empty()) {
        std::fprintf(stderr, "pelmo store: the save record %s is unusable (%s) and could not be moved aside (%s); %s\n", path,
                     error.c_str(), moveError.c_str(), memoryOnly);
        return store;
    }
    std::fprintf(stderr, "pelmo store: the save record %s was unusable (%s); moved it to %s and started a new record at %s\n", path,
                 error.c_str(), aside.c_str(), path);
    std::string freshError;
    if (store->openFile(freshError) != OpenOutcome::ok) {
        std::fprintf(stderr, "pelmo store: cannot create a new save record at %s (%s); %s\n", path, freshError.c_str(), memoryOnly);
    }
    return store;
}

SqliteStore::~SqliteStore() {
    closeFile();
}

void SqliteStore::closeFile() {
    stmts_.reset();  // statements must be finalized before their connection closes
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

SqliteStore::OpenOutcome SqliteStore::openFile(std::string& error) {
    auto failWith = [&](int rc, const std::string& what) {
        error = what;
        OpenOutcome outcome = isTransient(rc) ? OpenOutcome::unavailable : OpenOutcome::broken;
        closeFile();
        entries_.clear();
        return outcome;
    };
    auto sqlError = [&](const char* step, int rc) {
        std::string msg = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return failWith(rc, std::string(step) + ": " + msg);
    };

    SqliteMemory::install();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return sqlError("open", rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, OPEN_BUSY_TIMEOUT_MS);
    // Closing would otherwise fold the journal into a file found broken, and delete the journal
    // that should be moved aside with it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The check reads every page, so it comes before anything that writes.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return sqlError("quick check", rc);
    std::string problems;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        const unsigned char* line = sqlite3_column_text(check, 0);
        std::string text = line != nullptr ? reinterpret_cast<const char*>(line) : "";
        if (text == "ok") continue;
        if (!problems.empty()) problems += "; ";
        problems += text;
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return sqlError("quick check", rc);
    if (!problems.empty()) return failWith(SQLITE_CORRUPT, "integrity check failed: " + shortened(problems));

    // Someone else's table of that name means someone else's file: refuse it before writing.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kv'", -1, &probe, nullptr);
    if (rc != SQLITE_OK) return sqlError("reading the schema", rc);
    rc = sqlite3_step(probe);
    bool hasTable = rc == SQLITE_ROW && sqlite3_column_int(probe, 0) > 0;
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW) return sqlError("reading the schema", rc);
    if (hasTable) {
        rc = sqlite3_prepare_v2(db_, "SELECT key, tag, value FROM kv LIMIT 0", -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) return sqlError("the file is not a pelmo save record", rc);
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
    rc = sqlite3_exec(db_,
                      "PRAGMA synchronous=NORMAL;"
                      "PRAGMA wal_autocheckpoint=0;"
                      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, tag TEXT NOT NULL, value)"
                      " WITHOUT ROWID;",
                      nullptr, nullptr, &execError);
    if (rc != SQLITE_OK) {
        std::string msg = execError != nullptr ? execError : sqlite3_errstr(rc);
        sqlite3_free(execError);
        return failWith(rc, "setup: " + msg);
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
    for (const auto& w : wanted) {
        rc = sqlite3_prepare_v3(db_, w.sql, -1, SQLITE_PREPARE_PERSISTENT, w.slot, nullptr);
        if (rc != SQLITE_OK) return sqlError("preparing the statements", rc);
    }

    // A busy or full disk while reading is no reason to move the record aside: isTransient decides.
    rc = load();
    if (rc != SQLITE_OK) return sqlError("reading the values", rc);
    // From here on a locked file makes a flush fail at once rather than stall a frame.
    sqlite3_busy_timeout(db_, 0);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenOutcome::ok;
}

int SqliteStore::load() {
    sqlite3_stmt* s = stmts_->selectAll;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char* keyText = sqlite3_column_text(s, 0);
        if (keyText == nullptr) continue;  // NOT NULL in our schema; a hand-made table may differ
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
        if (!value) {
            std::fprintf(stderr, "pelmo store: %s: key \"%s\" with tag \"%s\": the value \"%s\" %s; it is read as text\n", path_.c_str(),
                         key.c_str(), shortened(tag).c_str(), shortened(payload).c_str(), why.c_str());
            value = std::move(payload);
        }
        entries_.insert_or_assign(std::move(key), Entry{std::move(*value), true, false});
    }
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
    return it == entries_.end() || !it->second.present ? nullptr : &it->second.value;
}

void SqliteStore::set(const std::string& key, StoreValue value) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(key, Entry{}).first;
    Entry& e = it->second;
    e.value = std::move(value);
    e.present = true;
    if (!e.dirty) {
        e.dirty = true;
        ++dirtyCount_;
    }
}

void SqliteStore::remove(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second.present) return;
    Entry& e = it->second;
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

bool SqliteStore::writeEntry(const std::string& key, const Entry& entry) {
    sqlite3_stmt* s = entry.present ? stmts_->upsert : stmts_->erase;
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

void SqliteStore::reportFlushFailure(const char* step) {
    if (!lastFlushFailed_) {
        std::fprintf(stderr, "pelmo store: %s: flush failed at %s: %s; the changes stay in memory for the next flush\n", path_.c_str(),
                     step, sqlite3_errmsg(db_));
    }
    lastFlushFailed_ = true;
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_step(stmts_->rollback);
        sqlite3_reset(stmts_->rollback);
    }
}

bool SqliteStore::flush() {
    if (db_ == nullptr) return false;
    if (dirtyCount_ == 0) return true;

    int rc = sqlite3_step(stmts_->begin);
    sqlite3_reset(stmts_->begin);
    if (rc != SQLITE_DONE) {
        reportFlushFailure("begin");
        return false;
    }
    for (const auto& [key, entry] : entries_) {
        if (entry.dirty && !writeEntry(key, entry)) {
            std::string step = "writing key \"" + key + "\"";
            reportFlushFailure(step.c_str());
            return false;
        }
    }
    rc = sqlite3_step(stmts_->commit);
    sqlite3_reset(stmts_->commit);
    if (rc != SQLITE_DONE) {
        reportFlushFailure("commit");
        return false;
    }

    for (auto it = entries_.begin(); it != entries_.end();) {
        it->second.dirty = false;
        if (!it->second.present)
            it = entries_.erase(it);
        else
            ++it;
    }
    dirtyCount_ = 0;
    lastFlushFailed_ = false;
    return true;
}

void SqliteStore::checkpoint() {
    if (db_ == nullptr) return;
    sqlite3_stmt* s = stmts_->checkpoint;
    int rc = sqlite3_step(s);
    bool blocked = rc == SQLITE_ROW && sqlite3_column_int(s, 0) != 0;
    if (rc != SQLITE_ROW) {
        std::fprintf(stderr, "pelmo store: %s: checkpoint failed: %s\n", path_.c_str(), sqlite3_errmsg(db_));
    } else if (blocked) {
        std::fprintf(stderr, "pelmo store: %s: checkpoint incomplete, another connection is reading; the journal is folded in later\n",
                     path_.c_str());
    }
    sqlite3_reset(s);
}

}  // namespace pelmo
