/*
 * Turns notices into single lines of text and sends them to standard error or keeps them in a list
 * under a mutex.
 */
#include "platform/core/Notice.h"

#include <cstdio>

namespace pelmo {

namespace {

std::string line(const Notice& n) {
    // The subject is left out, and callers add the newline: area "store" with text "full" gives
    // "pelmo store: full".
    std::string out = "pelmo ";
    out.append(n.area);
    out += ": ";
    out += n.text;
    return out;
}

}  // namespace

void PrintedNotices::notice(Notice n) {
    // One write a notice, so that lines from two threads never interleave.
    std::string text = line(n) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

PrintedNotices& PrintedNotices::standardError() {
    static PrintedNotices sink;
    return sink;
}

void RecordingNotices::notice(Notice n) {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(std::move(n));
}

std::vector<Notice> RecordingNotices::all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied while the lock is held, so the caller can read the result as other threads add
    // notices.
    return notices_;
}

std::string RecordingNotices::printed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    for (const Notice& n : notices_) out += line(n) + "\n";
    return out;
}

void RecordingNotices::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.clear();
}

}  // namespace pelmo
