/*
 * Keeps dated copies of one SQLite record in a folder beside it, using the file names as the only
 * index. take() builds a name from the record's base name, the current stamp and a kind, and
 * list() parses those names back into entries. The daily check and rotate() both work from that
 * list, so they depend on its order and on the name format staying in step with take(). Only the
 * folder and base name are held in memory; the folder is read afresh on each call.
 */
#include "platform/store/StoreBackups.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>

namespace pelmo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t STAMP_LENGTH = 19;  // YYYYMMDD-HHMMSS-mmm

// Checks shape only: dashes at positions 8 and 15, digits elsewhere. Calendar ranges are not
// tested, so month 13 would pass.
bool isStamp(const std::string& s) {
    if (s.size() != STAMP_LENGTH) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 15;
        if (dash ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) return false;
    }
    return true;
}

}  // namespace

// For a record saves/slot.db the folder is saves/backups and the base name is slot.
StoreBackups::StoreBackups(const std::string& recordPath) {
    fs::path p(recordPath);
    folder_ = (p.parent_path() / "backups").string();
    base_ = p.stem().string();
}

std::string StoreBackups::stampNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    char out[48];
    // The milliseconds are padded to three digits, so 7 becomes 007; without that the stamp would
    // miss its fixed length and text order would no longer be time order.
    std::snprintf(out, sizeof out, "%s-%03d", buf, static_cast<int>(ms));
    return out;
}

std::string StoreBackups::readable(const std::string& stamp) {
    if (!isStamp(stamp)) return stamp;
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":" + stamp.substr(11, 2) +
           ":" + stamp.substr(13, 2);
}

std::vector<StoreBackups::Entry> StoreBackups::list() const {
    std::vector<Entry> out;
    std::error_code ec;
    const std::string prefix = base_ + "-";
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The 5 is a dash, at least one character of kind and ".db". For the record slot the
        // prefix has 5 characters, so the shortest accepted name has 5 + 19 + 5 = 29, which keeps
        // the indexing below in range.
        if (name.size() < prefix.size() + STAMP_LENGTH + 5 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".db") != 0) continue;
        std::string stamp = name.substr(prefix.size(), STAMP_LENGTH);
        // This also turns away a record whose name merely starts the same way: after "slot-", a
        // copy of slot-2 continues with "2-2026...", which is no stamp.
        if (!isStamp(stamp) || name[prefix.size() + STAMP_LENGTH] != '-') continue;
        std::string kind = name.substr(prefix.size() + STAMP_LENGTH + 1);
        kind.resize(kind.size() - 3);
        if (auto dash = kind.find('-'); dash != std::string::npos) kind.resize(dash);  // a -2 for a second copy in one ms
        // A separate error code, so that one unreadable entry is skipped instead of ending the
        // loop through ec.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        out.push_back({name, it->path().string(), stamp, kind});
    }
    // Prefix and stamp width are the same in all entries, so comparing names compares times.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name > b.name; });
    return out;
}

bool StoreBackups::hasDailyForToday() const {
    std::string today = stampNow().substr(0, 8);
    for (const Entry& e : list()) {
        if (e.kind == "daily" && e.stamp.compare(0, 8, today) == 0) return true;
    }
    return false;
}

std::string StoreBackups::take(sqlite3* db, const std::string& kind, std::string& error) const {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        error = "cannot create the folder " + folder_ + ": " + ec.message();
        return "";
    }
    std::string stem = (fs::path(folder_) / (base_ + "-" + stampNow() + "-" + kind)).string();
    std::string path = stem + ".db";
    for (int n = 2; fs::exists(path, ec); ++n) path = stem + "-" + std::to_string(n) + ".db";
    const std::string part = path + ".part";
    // A stale partial file under this name would otherwise be opened as the destination database.
    fs::remove(part, ec);

    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(part.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", db, "main");
        if (b == nullptr) {
            rc = sqlite3_errcode(dest);
        } else {
            // -1 asks for all remaining pages in one step, so success is SQLITE_DONE, and a busy
            // or locked database counts as a failure with no retry. The backup must be finished
            // before dest is closed, or SQLite refuses the close.
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
    }
    // The message belongs to the connection, so it is copied out before the close. Without a
    // connection only the code's general text is available.
    if (rc != SQLITE_OK) error = dest != nullptr ? sqlite3_errmsg(dest) : sqlite3_errstr(rc);
    sqlite3_close(dest);
    if (rc != SQLITE_OK) {
        fs::remove(part, ec);
        return "";
    }
    fs::rename(part, path, ec);
    if (ec) {
        error = "cannot rename " + part + ": " + ec.message();
        fs::remove(part, ec);
        return "";
    }
    return path;
}

bool StoreBackups::copyFile(const std::string& from, const std::string& target, std::string& error) {
    std::error_code ec;
    const std::string part = target + ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    // The rename comes last, so a copy that fails midway leaves the old target as it was.
    if (!ec) fs::rename(part, target, ec);
    if (ec) {
        error = "cannot copy " + from + " to " + target + ": " + ec.message();
        fs::remove(part, ec);
        return false;
    }
    return true;
}

// Matches every .part name in the folder, whichever record it came from, so it must not run while
// a copy into this folder is in progress.
void StoreBackups::removeLeftovers() const {
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) {
            std::error_code removeEc;
            fs::remove(it->path(), removeEc);
        }
    }
}

void StoreBackups::rotate(const StoreOptions& options) const {
    std::map<std::string, std::size_t> seen;  // by group: "recent" for start and play, else the kind
    std::error_code ec;
    for (const Entry& e : list()) {
        std::string group = e.kind == "start" || e.kind == "play" ? "recent" : e.kind;
        std::size_t keep = e.kind == "daily" ? options.keepDaily : options.keepRecent;
        // The list runs from newest to oldest, so whatever exceeds the count is the oldest of its
        // group. With keepRecent 5, four start and three play copies count to 7 together and the
        // last two go. A file that cannot be removed is passed over.
        if (++seen[group] > keep) fs::remove(e.path, ec);
    }
}

}  // namespace pelmo
