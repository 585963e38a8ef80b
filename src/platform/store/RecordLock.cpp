/*
 * Takes an flock on a lock file without waiting and ties it to a descriptor that one object owns.
 * take opens or makes the file, checks that it is a plain one, locks it and writes a line about
 * the holder; when another holds the lock, describeHolder reads that line back for the message.
 * Moves hand the descriptor over, and release closes it.
 */
#include "platform/store/RecordLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pelmo {

namespace {

// What the holder wrote: "1234 the game". A file written by hand or cut short reads as unknown.
std::string describeHolder(int fd, const std::string& dir) {
    char buf[128];
    // An error or an empty file gives an empty text, which ends in the message without a name or
    // process id.
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    std::string text(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    if (auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    const auto space = text.find(' ');
    long pid = 0;
    std::string holder = "another pelmo";
    // For "1234 the game" the space is at 4, the digits build 1, 12, 123, 1234, and the rest
    // becomes the holder.
    if (space != std::string::npos && space > 0 && space < 12) {
        for (std::size_t i = 0; i < space; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                pid = 0;
                break;
            }
            pid = pid * 10 + (text[i] - '0');
        }
        std::string rest = text.substr(space + 1);
        bool printable = !rest.empty();
        for (unsigned char c : rest) printable = printable && c >= 0x20 && c < 0x7f;
        if (pid > 0 && printable) holder = rest;
    }
    std::string out = holder + " is already running on the save folder " + dir;
    if (pid > 0) out += " (process " + std::to_string(pid) + ")";
    return out;
}

}  // namespace

RecordLock RecordLock::take(const std::string& dir, const std::string& name, std::string_view holder, bool makeFolder) {
    RecordLock lock;
    lock.path_ = (std::filesystem::path(dir) / (name + ".lock")).string();
    if (makeFolder) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    // Close-on-exec: a browser the game starts must not go on holding the record.
    int fd = ::open(lock.path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    bool writable = fd >= 0;
    // flock needs no write access, so a file that can only be read still gives a lock; the holder
    // line is then left unwritten.
    if (fd < 0) fd = ::open(lock.path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);  // a read-only folder
    if (fd < 0) {
        lock.why_ = "cannot make the lock file " + lock.path_ + ": " + std::strerror(errno);
        return lock;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lock.why_ = lock.path_ + " is not a plain file";
        ::close(fd);
        return lock;
    }
    int rc;
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            lock.state_ = State::heldElsewhere;
            lock.why_ = describeHolder(fd, dir);
        } else {
            lock.why_ = "cannot lock " + lock.path_ + ": " + std::strerror(errno);
        }
        ::close(fd);
        return lock;
    }
    if (writable) {
        // Best effort: a full disk leaves the file without it, and only the message loses the pid.
        const std::string line = std::to_string(static_cast<long>(getpid())) + " " + std::string(holder) + "\n";
        // Emptied only once the lock is held, so a refused process does not wipe the holder's
        // line.
        if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, line.data(), line.size(), 0);
    }
    lock.fd_ = fd;
    lock.state_ = State::held;
    return lock;
}

RecordLock::RecordLock(RecordLock&& other) noexcept
    : fd_(other.fd_), state_(other.state_), path_(std::move(other.path_)), why_(std::move(other.why_)) {
    // Without this the moved-from object's destructor would close the descriptor that now belongs
    // here.
    other.fd_ = -1;
    other.state_ = State::unavailable;
}

RecordLock& RecordLock::operator=(RecordLock&& other) noexcept {
    if (this != &other) {
        // Our own lock goes first; overwriting fd_ would leak its descriptor and leave that lock
        // held.
        release();
        fd_ = other.fd_;
        state_ = other.state_;
        path_ = std::move(other.path_);
        why_ = std::move(other.why_);
        other.fd_ = -1;
        other.state_ = State::unavailable;
    }
    return *this;
}

RecordLock::~RecordLock() {
    release();
}

void RecordLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);  // the last descriptor of the open file: its flock goes with it
        fd_ = -1;
    }
    // heldElsewhere is kept, so state() and why() still explain a refusal afterwards.
    if (state_ == State::held) state_ = State::unavailable;
}

}  // namespace pelmo
