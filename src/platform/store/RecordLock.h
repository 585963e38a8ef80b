#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// One user of a save record at a time: an advisory lock (flock) on `<dir>/<name>.lock`, held as long
// as this object lives, and let go by the kernel when the process ends, however it ends. A lock file
// beside the record rather than the record itself: the store renames files over the record (a
// backup put back, a broken file moved aside), the record jobs must find the folder held before
// any record exists, and SQLite's own locks on the record are left to it (on NFS a flock is a lock
// of the same kind as SQLite's and would stop it).
// The holder writes its process id and what it is into the file, so that the one refused can say
// who holds it; the file itself stays, empty of meaning once nobody holds its lock.
class RecordLock {
public:
    enum class State {
        held,           // this process holds it
        heldElsewhere,  // another process holds it
        unavailable,    // no lock could be made (a read-only folder without the file, a full disk); nothing is held
    };

    // Takes the lock on the record `name` in `dir` for `holder` (what this process is: "the game",
    // "an import"), without waiting. `makeFolder`: the folder is made first when it is missing.
    static RecordLock take(const std::string& dir, const std::string& name, std::string_view holder, bool makeFolder);

    RecordLock() = default;
    RecordLock(RecordLock&& other) noexcept;
    RecordLock& operator=(RecordLock&& other) noexcept;
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    ~RecordLock();

    State state() const { return state_; }
    bool held() const { return state_ == State::held; }
    const std::string& path() const { return path_; }
    // heldElsewhere: "the game is already running on the save folder DIR (process 1234)".
    // unavailable: why no lock could be made.
    const std::string& why() const { return why_; }
    // Lets go of the lock now, before this object ends.
    void release();

private:
    int fd_ = -1;
    State state_ = State::unavailable;
    std::string path_;
    std::string why_;
};

}  // namespace pelmo
