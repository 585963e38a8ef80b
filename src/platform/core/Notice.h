#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// What a service says about itself: trouble it met and what it did about it, or that the trouble is
// over. Each area (the save record's store, the record jobs, ...) numbers its notices with an enum
// of its own and names itself with a `noticeArea(that enum)` beside it, so that a test can ask
// whether a thing happened without reading the sentence made for a person.
struct Notice {
    std::string_view area;  // "store", "record": printed as "pelmo AREA: "
    int what = 0;           // the area's enumerator
    std::string subject;    // what it is about (a file's path, a key's name); may be empty
    std::string text;       // one line for a person

    template <typename Enum>
    static Notice of(Enum what, std::string subject, std::string text) {
        return Notice{noticeArea(what), static_cast<int>(what), std::move(subject), std::move(text)};
    }
    template <typename Enum>
    bool is(Enum e) const {
        return area == noticeArea(e) && what == static_cast<int>(e);
    }
};

// Where notices go; handed in to the services that have something to say. A service may hand a
// notice over from a thread of its own (the store takes its backups on one), so a sink takes them
// from any thread.
class NoticeSink {
public:
    virtual ~NoticeSink() = default;
    virtual void notice(Notice n) = 0;
};

// Each notice as one line on standard error, "pelmo store: ...": what a player or a script sees.
class PrintedNotices final : public NoticeSink {
public:
    void notice(Notice n) override;
    // The one every service uses unless it is handed another.
    static PrintedNotices& standardError();
};

// Keeps every notice, for tests to look at.
class RecordingNotices final : public NoticeSink {
public:
    void notice(Notice n) override;
    std::vector<Notice> all() const;
    template <typename Enum>
    std::size_t count(Enum e) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = 0;
        for (const Notice& x : notices_) n += x.is(e);
        return n;
    }
    // The first of that kind; an empty notice when there is none.
    template <typename Enum>
    Notice first(Enum e) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Notice& x : notices_)
            if (x.is(e)) return x;
        return Notice{};
    }
    // Every notice as it would be printed, one a line, for a failing test's message.
    std::string printed() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
};

}  // namespace pelmo
