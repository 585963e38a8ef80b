#pragma once

#include <string>
#include <vector>

#include "platform/store/StoreOptions.h"

struct sqlite3;

namespace pelmo {

// The copies of a save record kept in `backups/` beside it, named
// `<record>-<YYYYMMDD-HHMMSS-mmm>-<kind>.db` so that they sort by age and say why they were taken
// (start, play, daily, repair, import, restore).
class StoreBackups {
public:
    struct Entry {
        std::string name;   // file name inside the folder
        std::string path;   // whole path
        std::string stamp;  // YYYYMMDD-HHMMSS-mmm
        std::string kind;
    };

    // `recordPath` is the record's own file (`<dir>/<name>.db`).
    explicit StoreBackups(const std::string& recordPath);

    const std::string& folder() const { return folder_; }
    // Newest first.
    std::vector<Entry> list() const;
    // Copies the open record `db` as a backup of that kind with SQLite's online backup, into a
    // temporary name first so that a half-written copy is never taken for a backup. Answers the
    // new path, or "" with the reason in `error`.
    std::string take(sqlite3* db, const std::string& kind, std::string& error) const;
    // Copies a backup over `target`, through a temporary file and a rename. False with `error`.
    static bool copyFile(const std::string& from, const std::string& target, std::string& error);
    // True when a daily copy of today's date exists.
    bool hasDailyForToday() const;
    // Keeps the newest `keepRecent` start and play copies, `keepDaily` daily ones and `keepRecent`
    // of each other kind; removes the rest.
    void rotate(const StoreOptions& options) const;
    // Removes the half copies that a process killed in the middle of a backup left behind.
    void removeLeftovers() const;
    // YYYYMMDD-HHMMSS-mmm of now, local time.
    static std::string stampNow();
    // "2026-12-24 21:04" from a stamp, for messages.
    static std::string readable(const std::string& stamp);

private:
    std::string folder_;
    std::string base_;  // the record's name without .db
};

}  // namespace pelmo
