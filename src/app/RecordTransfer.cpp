/*
 * Turns a save record into JSON and back, and runs the export, import, backup listing and restore
 * jobs on top of that. Text coming in passes through readImportFile, then fromJson, which checks
 * each key against the save schema, so a job holds a complete set of values before it opens the
 * record. The two jobs that write, import and restore, then go the same way: take the lock, open
 * the store, and let replaceRecord keep a backup before it changes a key. Export only reads the
 * record and puts its result in place by a rename. Failures reach the caller's notice sink as a
 * RecordNotice, with exit code 1.
 */
#include "app/RecordTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

#include "model/MainState.h"
#include "model/NumberFormat.h"
#include "model/SaveSchema.h"
#include "platform/core/NumberText.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreBackups.h"

namespace pelmo {

namespace RecordTransfer {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// No record nests deeper than a table's rows inside the record's object.
constexpr int MAX_DEPTH = 8;

// The replace handler puts a substitute character where a string is not valid UTF-8. The default
// handler would throw, and this is called while messages are being built. The indent of -1 keeps
// the output on one line.
std::string dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A key or a value as a message shows it: on one line, control characters escaped, cut when long.
std::string shown(const std::string& text, std::size_t max = 40) {
    // The length is tested before each byte is added, so an escape begun at 39 characters still
    // goes in whole and the text can reach 43 before the "..." is put on.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (out.size() >= max) return out + "...";
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The smallest value a key can hold as the game writes it: its fallback may lie below its least
// loaded value (money 0 and 0.5 are both the game's).
double lowest(const save::Entry& e) {
    // The 0.0 makes zero acceptable for every single number, whatever the schema says: a least
    // value of 1 with a fallback of 0.5 gives 0, while a least value of -5 stays -5. Items of
    // lists and tables do not get this allowance and are held to e.min.
    return std::min({e.min, e.fallback, 0.0});
}

// Judges by value and not by spelling, so 3.0 passes as 3 and 3.5 does not. The int32 limits are
// tested before the cast because casting a double outside them is undefined. `out` is written only
// on success.
bool integral(const Json& j, double low, double high, std::int32_t& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (d != std::trunc(d) || d < low || d > high || d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(d);
    return true;
}

// Only a number is quoted with its value. Text is named by kind and a list by its length, so a
// message stays short however large the value in the file is.
std::string kindOf(const Json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "true or false";
    if (j.is_number()) return "the number " + dump(j);
    if (j.is_string()) return "text";
    if (j.is_array()) return "a list of " + std::to_string(j.size());
    return "an object";
}

std::string rangeOf(double low, double high) {
    return shortestNumber(low) + " to " + shortestNumber(high);
}

// The value for `e` from `j`, or the reason it is not one.
Result<StoreValue> valueFor(const save::Entry& e, const Json& j) {
    using R = Result<StoreValue>;
    const double low = lowest(e);
    switch (e.type) {
        case save::Stored::Number: {
            if (!j.is_number()) return R::failure("holds " + kindOf(j) + ", not a number");
            double d = j.get<double>();
            // Written as a negated "inside" test so that a NaN, for which both comparisons are
            // false, would be refused too.
            if (!(d >= low && d <= e.max)) return R::failure("is " + dump(j) + ", outside " + rangeOf(low, e.max));
            // Nothing the game adds up comes this close to zero without being zero.
            if (d != 0 && std::fabs(d) < std::numeric_limits<double>::min())
                return R::failure("is " + dump(j) + ", nearer to 0 than any amount the game makes");
            return StoreValue(d);
        }
        case save::Stored::Integer: {
            std::int32_t v = 0;
            if (!j.is_number()) return R::failure("holds " + kindOf(j) + ", not an integer");
            if (!integral(j, low, e.max, v)) return R::failure("is " + dump(j) + ", not a whole number from " + rangeOf(low, e.max));
            return StoreValue(v);
        }
        case save::Stored::IntList: {
            if (!j.is_array() || j.size() != e.length)
                return R::failure("holds " + kindOf(j) + ", not a list of " + std::to_string(e.length) + " integers");
            IntArray out(e.length);
            for (std::size_t i = 0; i < e.length; ++i) {
                // The item is written straight into its slot of `out`. When a later item fails,
                // the half-filled list is dropped with the failure, so no partial value leaves
                // this function.
                if (!integral(j[i], e.min, e.max, out[i]))
                    return R::failure("item " + std::to_string(i) + " is " + kindOf(j[i]) + ", not a whole number from " +
                                      rangeOf(e.min, e.max));
            }
            return StoreValue(std::move(out));
        }
        case save::Stored::IntTable: {
            if (!j.is_array() || j.size() != e.length)
                return R::failure("holds " + kindOf(j) + ", not a table of " + std::to_string(e.length) + " rows");
            IntTable out(e.length, IntArray(e.width));
            for (std::size_t r = 0; r < e.length; ++r) {
                // Each row is checked for its own width before its items are read, so j[r][i]
                // below stays inside the row.
                if (!j[r].is_array() || j[r].size() != e.width)
                    return R::failure("row " + std::to_string(r) + " holds " + kindOf(j[r]) + ", not a list of " + std::to_string(e.width));
                for (std::size_t i = 0; i < e.width; ++i) {
                    if (!integral(j[r][i], e.min, e.max, out[r][i]))
                        return R::failure("row " + std::to_string(r) + " item " + std::to_string(i) + " is " + kindOf(j[r][i]) +
                                          ", not a whole number from " + rangeOf(e.min, e.max));
                }
            }
            return StoreValue(std::move(out));
        }
        case save::Stored::Text: {
            if (!j.is_string()) return R::failure("holds " + kindOf(j) + ", not text");
            const std::string& text = j.get_ref<const std::string&>();
            // The limit counts bytes, not characters: 100 characters of three bytes each make 300
            // bytes and are refused.
            if (text.size() > TEXT_MAX_BYTES)
                return R::failure("is text of " + NumberFormat::count(static_cast<std::int64_t>(text.size())) + " bytes, more than " +
                                  std::to_string(TEXT_MAX_BYTES));
            return StoreValue(text);
        }
    }
    // Every case above returns, so only a type that none of them names gets here.
    return R::failure("has a type the schema does not know");
}

// The problems of a refused file, the first few in full and the rest counted: one pass, however
// many there are.
class Problems {
public:
    // With a limit of 5, seven calls leave the first five spelled out and text() ends in "; and 2
    // more". Later calls only raise the count, so the text does not grow with the size of a bad
    // file.
    void add(const std::string& key, const std::string& what) {
        if (count_++ < PROBLEMS_NAMED) text_ += (text_.empty() ? "" : "; ") + shown(key) + ": " + what;
    }
    bool empty() const { return count_ == 0; }
    std::string text() const {
        if (count_ <= PROBLEMS_NAMED) return text_;
        return text_ + "; and " + NumberFormat::count(static_cast<std::int64_t>(count_ - PROBLEMS_NAMED)) + " more";
    }

private:
    std::string text_;
    std::size_t count_ = 0;
};

// The describer works on a store, so the loose values are put in one held in memory. This lets a
// file or a backup be described without opening the game's record.
std::string describe(const Values& values) {
    MemoryStore m;
    for (const auto& [key, value] : values) m.set(key, value);
    return MainState::storeOptions().describe(m);
}

// A record for a job, telling through the job's sink: no start copy of its own (the job takes the
// copy it needs).
std::unique_ptr<SqliteStore> openForJob(const std::string& saveDir, NoticeSink& notices) {
    StoreOptions options = MainState::storeOptions();
    options.backupAtStart = false;
    options.backupEveryFlushes = 0;
    // The options carry the sink's address and not a copy, so the sink has to outlive the store
    // opened with them.
    options.notices = &notices;
    return SqliteStore::open(saveDir, RECORD_NAME, options);
}

void tell(NoticeSink& notices, RecordNotice what, const std::string& subject, const std::string& text) {
    notices.notice(Notice::of(what, subject, text));
}

// Keeps the record as it stands as a backup of `kind`, then makes it hold exactly `values`.
bool replaceRecord(SqliteStore& store, const Values& values, const char* kind, NoticeSink& notices) {
    // An empty record has nothing worth keeping, so it skips the backup. Otherwise a failed backup
    // ends the job here, before the first key is removed or set, which is what lets the message
    // say that nothing was changed.
    if (!store.keys().empty() && !store.backup(kind)) {
        tell(notices, RecordNotice::recordNotWritable, store.path(),
             "the record " + store.path() + " could not be kept as a backup first; nothing was changed");
        return false;
    }
    // Setting values alone would leave old keys behind. With a record of a and b and values for b
    // and c, a is removed here, then b and c are set below.
    for (const std::string& key : store.keys())
        if (!values.count(key)) store.remove(key);
    for (const auto& [key, value] : values) store.set(key, value);
    if (!store.flush()) {
        tell(notices, RecordNotice::recordNotWritable, store.path(), "the record " + store.path() + " could not be written");
        return false;
    }
    store.checkpoint();
    return true;
}

// The lock of a job that writes the record; false, with the refusal told, when it cannot be had.
bool lockForJob(const std::string& saveDir, const char* holder, const char* job, RecordLock& lock, NoticeSink& notices) {
    // The lock goes into the caller's variable, so it is still held after this function returns,
    // while the job writes.
    lock = RecordLock::take(saveDir, RECORD_NAME, holder, false);
    if (lock.state() == RecordLock::State::heldElsewhere) {
        tell(notices, RecordNotice::recordInUse, saveDir, lock.why() + "; close it first; nothing was " + job);
        return false;
    }
    // A job stops when no lock can be made, where lockForGame only tells it and lets the game go
    // on.
    if (lock.state() == RecordLock::State::unavailable) {
        tell(notices, RecordNotice::recordNotWritable, saveDir, lock.why() + "; nothing was " + job);
        return false;
    }
    return true;
}

// Writes `text` to a temporary file beside `target`, makes it durable, and renames it over the
// target: a failure at any point leaves a file that was there as it was.
bool writeAtomically(const std::string& target, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::path real = target;
    if (fs::is_symlink(fs::symlink_status(real, ec))) {
        real = fs::canonical(target, ec);  // the link stays, the file it names is replaced
        if (ec) {
            error = target + " is a link to nowhere: " + ec.message();
            return false;
        }
    }
    struct stat before{};
    // A target that does not exist yet is no error: it skips the plain-file test here and the
    // copying of the mode further down.
    const bool existed = ::stat(real.c_str(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode)) {
        error = target + " is not a plain file; a record is written only to one";
        return false;
    }
    static std::atomic<unsigned> serial{0};
    // The temporary file goes in the target's own folder because a rename cannot cross file
    // systems. Process id and serial keep names apart between processes and between calls: for
    // out/rec.json, process 41 starts with out/.rec.json.part-41-0.
    const fs::path folder = real.has_parent_path() ? real.parent_path() : fs::path(".");
    const fs::path part = folder / ("." + real.filename().string() + ".part-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    // O_EXCL makes the open fail if the name is already there, so the file written, and unlinked
    // on failure, is one this call made.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = "cannot make a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // The message is built first because close and unlink may overwrite errno.
    auto fail = [&](const char* step) {
        error = std::string(step) + " " + part.string() + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(part.c_str());
        return false;
    };
    // The mode given to open is narrowed by the umask, while fchmod sets the bits as they are, so
    // the new file ends up with the permissions of the one it replaces.
    if (existed && fchmod(fd, before.st_mode & 07777) != 0) return fail("cannot set the mode of");
    // One write may take only part of the text, so `done` moves on by what was really written. An
    // interrupted call is repeated from the same place.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write");
        done += static_cast<std::size_t>(n);
    }
    // The contents have to be on disk before the rename. Otherwise a crash could leave the
    // target's name on a file whose data never arrived.
    if (::fsync(fd) != 0) return fail("cannot sync");
    // This does not go through fail(), which would close the descriptor a second time.
    if (::close(fd) != 0) {
        error = "cannot write " + part.string() + ": " + std::strerror(errno);
        ::unlink(part.c_str());
        return false;
    }
    if (::rename(part.c_str(), real.c_str()) != 0) {
        error = "cannot put " + part.string() + " in place of " + real.string() + ": " + std::strerror(errno);
        ::unlink(part.c_str());
        return false;
    }
    // The rename itself is made durable with the folder.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder does not fail the write, since the new file already
    // stands under its name.
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Keys come out in the container's own order, which is sorted for the std::map behind Values.
// Doubles are formatted apart from the other types, and one that is not finite becomes null, which
// valueFor accepts for no type.
template <typename Pairs>
std::string jsonOf(const Pairs& pairs) {
    // Written by hand so numbers keep the shortest form the runner prints (17.25, 0, 1e+21).
    std::string s = "{";
    for (const auto& [key, v] : pairs) {
        // A length above 1 means something already follows the opening brace, so the first pair
        // gets no comma.
        if (s.size() > 1) s += ',';
        s += dump(Json(key));
        s += ':';
        if (const double* d = std::get_if<double>(&v))
            s += std::isfinite(*d) ? shortestNumber(*d) : "null";
        else
            std::visit([&](const auto& x) { s += dump(Json(x)); }, v);
    }
    return s + "}";
}

}  // namespace

// Going through Values sorts the keys, whatever order the store gives them in. A key for which
// peek has no value is left out.
std::string toJson(const KeyValueStore& store) {
    Values values;
    for (const std::string& key : store.keys())
        if (const StoreValue* v = store.peek(key)) values.emplace(key, *v);
    return jsonOf(values);
}

std::string toJson(const Values& values) {
    return jsonOf(values);
}

Result<Values> fromJson(const std::string& text) {
    using R = Result<Values>;
    // The parser keeps the last of two equal keys; the first sight of each is counted here instead.
    std::map<std::string, std::size_t> seen;
    bool tooDeep = false;
    Json j;
    try {
        // Returning false only drops the part that is too deep and parsing goes on, so the flag
        // carries the refusal out. Depth 1 is where the record's own keys are; equal keys inside
        // nested objects are not counted.
        j = Json::parse(text, [&](int depth, Json::parse_event_t event, Json& parsed) {
            if (depth > MAX_DEPTH) {
                tooDeep = true;
                return false;
            }
            if (event == Json::parse_event_t::key && depth == 1) ++seen[parsed.get<std::string>()];
            return true;
        });
    } catch (const Json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 9: ...": the part after the tag.
        std::string why = e.what();
        if (auto tag = why.find("] "); why.rfind("[json.exception.", 0) == 0 && tag != std::string::npos) why.erase(0, tag + 2);
        return R::failure("the file is not JSON (" + shown(why, 120) + ")");
    }
    // Asked before the shape of j is judged, because parts dropped by the callback may have left j
    // different from what the file holds.
    if (tooDeep) return R::failure("the file nests lists deeper than " + std::to_string(MAX_DEPTH) + " levels, which no record does");
    if (!j.is_object()) return R::failure("the file holds " + kindOf(j) + ", not a record (an object of keys)");
    Values out;
    Problems problems;
    for (const auto& [key, times] : seen)
        if (times > 1) problems.add(key, "is given " + std::to_string(times) + " times");
    for (const auto& [key, value] : j.items()) {
        // A repeated key was reported in the loop above, so its value is not judged as well and
        // the key takes one place among the problems.
        if (seen[key] > 1) continue;
        const save::Entry* e = save::find(key);
        if (!e) {
            problems.add(key, "is no key of the save record");
            continue;
        }
        auto v = valueFor(*e, value);
        if (!v) {
            problems.add(key, v.error());
            continue;
        }
        out.emplace(key, std::move(v.value()));
    }
    const std::string& required = save::name(save::Key::initFlg);
    // Told only when nothing else is wrong. A file whose value for this key was refused would
    // otherwise be said to lack it too.
    if (problems.empty() && !out.count(required)) problems.add(required, "is missing, so this is no game's record");
    if (!problems.empty()) return R::failure(problems.text());
    return out;
}

Result<std::string> readImportFile(const std::string& file) {
    using R = Result<std::string>;
    // Non-blocking, so that opening a pipe does not wait for a writer; a plain file reads as ever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return R::failure(std::string("cannot be read: ") + std::strerror(errno));
    struct stat st{};
    // The question is put to the open descriptor, so the answer is about the very file that is
    // read below. `st` starts zeroed, which keeps the S_ISDIR test meaningful when fstat itself
    // fails.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return R::failure(S_ISDIR(st.st_mode) ? "is a folder, not a record's file" : "is not a plain file (a device, a pipe or a socket)");
    }
    auto tooLarge = [&](std::uintmax_t bytes) {
        return R::failure("is " + NumberFormat::count(static_cast<std::int64_t>(bytes)) + " bytes, larger than a record's file can be (" +
                          NumberFormat::count(static_cast<std::int64_t>(IMPORT_MAX_BYTES)) + ")");
    };
    if (static_cast<std::uintmax_t>(st.st_size) > IMPORT_MAX_BYTES) {
        ::close(fd);
        return tooLarge(static_cast<std::uintmax_t>(st.st_size));
    }
    // One byte more than the limit tells a file that grew since it was looked at.
    std::string text(IMPORT_MAX_BYTES + 1, '\0');
    std::size_t got = 0;
    // Ends at the end of the file or when the buffer is full. A full buffer holds one byte over
    // the limit and is refused after the loop.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return R::failure(std::string("cannot be read: ") + std::strerror(err));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > IMPORT_MAX_BYTES) return tooLarge(got);
    text.resize(got);
    return text;
}

// Nullopt comes back only when the record is held elsewhere. When no lock could be made the result
// still has a value, so a caller that needs to know must look at its state.
std::optional<RecordLock> lockForGame(const std::string& saveDir, NoticeSink& notices) {
    RecordLock lock = RecordLock::take(saveDir, RECORD_NAME, "the game", true);
    if (lock.state() == RecordLock::State::heldElsewhere) {
        tell(notices, RecordNotice::gameAlreadyRunning, saveDir,
             lock.why() + "; two games on one record would undo each other's saves, so this one ends");
        return std::nullopt;
    }
    if (lock.state() == RecordLock::State::unavailable) {
        tell(notices, RecordNotice::playingUnlocked, saveDir,
             lock.why() + "; the game plays without a lock, so a second game on this folder would not be stopped");
    }
    return lock;
}

int exportTo(const std::string& saveDir, const std::string& file, NoticeSink& notices) {
    std::string why;
    const std::string path = SqliteStore::findFile(saveDir, RECORD_NAME, why);
    if (path.empty()) {
        tell(notices, RecordNotice::nothingToRead, saveDir, why + "; nothing was exported");
        return 1;
    }
    std::string error;
    // Reads the record's file directly, without taking the lock or opening a store for writing.
    auto values = SqliteStore::readFile(path, error);
    if (!values) {
        tell(notices, RecordNotice::recordUnreadable, path, "the record " + path + " cannot be read (" + error + "); nothing was exported");
        return 1;
    }
    if (values->empty()) {
        tell(notices, RecordNotice::nothingToRead, path, "the record " + path + " holds nothing; nothing was exported");
        return 1;
    }
    if (!writeAtomically(file, toJson(*values) + "\n", error)) {
        tell(notices, RecordNotice::exportFailed, file, error + "; " + file + " is as it was");
        return 1;
    }
    std::printf("pelmo: wrote the record %s (%zu keys) to %s\n", path.c_str(), values->size(), file.c_str());
    return 0;
}

int importFrom(const std::string& saveDir, const std::string& file, bool mayMakeFolder, NoticeSink& notices) {
    std::error_code ec;
    if (!mayMakeFolder && !fs::is_directory(saveDir, ec)) {
        tell(notices, RecordNotice::nothingToRead, saveDir, "there is no save folder " + saveDir + "; nothing was imported");
        return 1;
    }
    // Everything is checked and described before anything is written.
    auto text = readImportFile(file);
    if (!text) {
        tell(notices, RecordNotice::importRefused, file, file + " " + text.error() + "; nothing was written");
        return 1;
    }
    auto values = fromJson(text.value());
    if (!values) {
        tell(notices, RecordNotice::importRefused, file, file + " is refused and nothing was written: " + values.error());
        return 1;
    }
    const std::string holds = describe(values.value());
    RecordLock lock;
    // The folder is made only after the file has passed every check, so a refused import leaves no
    // new folder behind.
    if (mayMakeFolder) fs::create_directories(saveDir, ec);
    if (!lockForJob(saveDir, "an import", "imported", lock, notices)) return 1;
    std::printf("pelmo: %s holds %s\n", file.c_str(), holds.c_str());
    // `lock` is declared before `store`, so the store is destroyed first and the lock outlasts it.
    // Keep that order.
    auto store = openForJob(saveDir, notices);
    // openForJob hands back a store even when it is not on disk, so this has to be asked before
    // anything is written to it.
    if (!store->onDisk()) {
        tell(notices, RecordNotice::recordNotWritable, saveDir, "the record in " + saveDir + " cannot be written now; nothing was imported");
        return 1;
    }
    if (!replaceRecord(*store, values.value(), "import", notices)) return 1;
    std::printf("pelmo: the record %s now holds it; the one before is kept in the backups\n", store->path().c_str());
    return 0;
}

int listBackups(const std::string& saveDir, NoticeSink& notices) {
    std::error_code ec;
    if (!fs::is_directory(saveDir, ec)) {
        tell(notices, RecordNotice::nothingToRead, saveDir, "there is no save folder " + saveDir);
        return 1;
    }
    std::string why;
    std::string path = SqliteStore::findFile(saveDir, RECORD_NAME, why);
    const bool hasRecord = !path.empty();
    // Backups are looked up by the record's path, and they can still be there when the record is
    // gone. The path it would have is built instead, such as saves/pelmo.db for the folder saves.
    if (!hasRecord) path = (fs::path(saveDir) / (std::string(RECORD_NAME) + ".db")).string();
    StoreBackups backups(path);
    auto all = backups.list();
    if (all.empty()) {
        // Neither record nor backups is a failure with code 1; a record without backups is an
        // ordinary answer with code 0.
        if (!hasRecord) {
            tell(notices, RecordNotice::nothingToRead, saveDir, why + ", and no backups");
            return 1;
        }
        std::printf("pelmo: no backups in %s\n", backups.folder().c_str());
        return 0;
    }
    for (const auto& b : all) {
        std::string error;
        auto values = SqliteStore::readFile(b.path, error);
        // A backup that cannot be read still gets its line, with the reason in place of the
        // description, and the job still answers 0. The temporary strings behind the c_str() calls
        // live until the whole statement ends.
        std::printf("%s  %s  %-7s  %s\n", b.name.c_str(), StoreBackups::readable(b.stamp).c_str(), b.kind.c_str(),
                    values ? describe(*values).c_str() : ("unreadable: " + error).c_str());
    }
    return 0;
}

int restore(const std::string& saveDir, const std::string& backupName, NoticeSink& notices) {
    std::error_code ec;
    if (!fs::is_directory(saveDir, ec)) {
        tell(notices, RecordNotice::nothingToRead, saveDir, "there is no save folder " + saveDir + "; nothing was restored");
        return 1;
    }
    std::string why;
    std::string path = SqliteStore::findFile(saveDir, RECORD_NAME, why);
    if (path.empty()) path = (fs::path(saveDir) / (std::string(RECORD_NAME) + ".db")).string();
    StoreBackups backups(path);
    for (const auto& b : backups.list()) {
        // The given name is only compared with the listed ones and is not made into a path, so
        // nothing outside the list can be restored.
        if (b.name != backupName) continue;
        std::string error;
        auto values = SqliteStore::readFile(b.path, error);
        // The same key that fromJson insists on marks a backup as holding a game.
        if (!values || !values->count(save::name(save::Key::initFlg))) {
            tell(notices, RecordNotice::backupUnusable, b.path,
                 "the backup " + b.name + " cannot be used (" + (values ? "it holds no game" : error) + "); nothing was changed");
            return 1;
        }
        // The chosen values are all in memory before replaceRecord adds a backup of its own, so
        // the restore no longer depends on the backup's file.
        Values chosen(values->begin(), values->end());
        const std::string holds = describe(chosen);
        RecordLock lock;
        if (!lockForJob(saveDir, "a restore", "restored", lock, notices)) return 1;
        auto store = openForJob(saveDir, notices);
        if (!store->onDisk()) {
            tell(notices, RecordNotice::recordNotWritable, saveDir, "the record in " + saveDir + " cannot be written now; nothing was restored");
            return 1;
        }
        if (!replaceRecord(*store, chosen, "restore", notices)) return 1;
        std::printf("pelmo: restored %s (taken %s, %s); the record before is kept in the backups\n", b.name.c_str(),
                    StoreBackups::readable(b.stamp).c_str(), holds.c_str());
        return 0;
    }
    // Each way through a matching backup returns, so reaching this point means that no name
    // matched.
    tell(notices, RecordNotice::noSuchBackup, backupName,
         "no backup named " + shown(backupName) + " in " + backups.folder() + " (see pelmo --backups)");
    return 1;
}

}  // namespace RecordTransfer

}  // namespace pelmo
