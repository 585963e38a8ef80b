/*
 * Moves a whole save record between the store, a JSON file and the backups. An export goes from
 * the store through toJson to a file. An import runs the other way, through fromJson and valueFor,
 * and reaches the store only once every key has passed the schema. Import and restore both end in
 * replaceRecord, which must back up the current record before it changes a key. The jobs open
 * their own store through openForJob and turn failures into a message and exit code 1.
 */
#include "app/RecordTransfer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "model/MainState.h"
#include "model/SaveSchema.h"
#include "platform/core/NumberText.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreBackups.h"

namespace pelmo {

namespace RecordTransfer {

namespace {

using Json = nlohmann::json;
constexpr const char* RECORD_NAME = "pelmo";

// Writes on one line and keeps non-ASCII text as it is. Invalid UTF-8 is replaced instead of
// making the library throw, so a damaged string cannot stop an export or an error message.
std::string dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The smallest value a key can hold as the game writes it: its fallback may lie below its least
// loaded value (money 0 and 0.5 are both the game's).
double lowest(const save::Entry& e) {
    // Zero is always among the candidates, so an entry with min 1 and fallback 1 still accepts 0.
    return std::min({e.min, e.fallback, 0.0});
}

// Accepts a number written with a fraction as long as it is whole: 3.0 gives 3, 3.5 is refused.
// The bounds are inclusive, and `out` is left alone on failure.
bool integral(const Json& j, double low, double high, std::int32_t& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    // NaN fails the first comparison, since it never equals itself. The 32-bit limits are tested
    // besides the schema's range because casting a double outside them is undefined behaviour.
    if (d != std::trunc(d) || d < low || d > high || d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(d);
    return true;
}

// The wording is made to follow "holds" or "is" in the messages of valueFor and fromJson. A number
// is shown with its value, a list only with its length, so a long list cannot flood the message.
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
            // Written as a negated "inside" test so that NaN, for which both comparisons are
            // false, is refused too.
            if (!(d >= low && d <= e.max)) return R::failure("is " + dump(j) + ", outside " + rangeOf(low, e.max));
            return StoreValue(d);
        }
        case save::Stored::Integer: {
            std::int32_t v = 0;
            if (!j.is_number()) return R::failure("holds " + kindOf(j) + ", not an integer");
            if (!integral(j, low, e.max, v)) return R::failure("is " + dump(j) + ", not a whole number from " + rangeOf(low, e.max));
            return StoreValue(v);
        }
        case save::Stored::IntList: {
            // The length must match exactly; a shorter list is not padded and a longer one is not
            // cut.
            if (!j.is_array() || j.size() != e.length)
                return R::failure("holds " + kindOf(j) + ", not a list of " + std::to_string(e.length) + " integers");
            IntArray out(e.length);
            for (std::size_t i = 0; i < e.length; ++i) {
                // List and table items are held to e.min itself, not to lowest(), so the allowance
                // for a fallback or zero applies to single numbers only.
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
                // Each row is checked before its items are read, because indexing a const Json
                // that is not an array, or past its end, is not valid.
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
        case save::Stored::Text:
            if (!j.is_string()) return R::failure("holds " + kindOf(j) + ", not text");
            return StoreValue(j.get<std::string>());
    }
    // Reached only when e.type is none of the cases above; each case returns by itself.
    return R::failure("has a type the schema does not know");
}

// nullopt means the file could not be opened. An empty file gives an empty string, which fromJson
// then refuses as not being JSON.
std::optional<std::string> readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A record for a job: no start copy of its own (the job takes the copy it needs).
std::unique_ptr<SqliteStore> openForJob(const std::string& saveDir) {
    StoreOptions options = MainState::storeOptions();
    options.backupAtStart = false;
    options.backupEveryFlushes = 0;
    return SqliteStore::open(saveDir, RECORD_NAME, options);
}

// Keeps the record as it stands as a backup of `kind`, then makes it hold exactly `values`.
bool replaceRecord(SqliteStore& store, const Values& values, const char* kind) {
    // An empty store has nothing to keep, so it skips the backup. Otherwise a failed backup ends
    // the job while the record is still untouched.
    if (!store.keys().empty() && !store.backup(kind)) {
        std::fprintf(stderr, "pelmo: the record %s could not be kept as a backup first; nothing was changed\n", store.path().c_str());
        return false;
    }
    // Keys absent from `values` have to go first: setting alone would leave old entries mixed into
    // the new record.
    for (const std::string& key : store.keys())
        if (!values.count(key)) store.remove(key);
    for (const auto& [key, value] : values) store.set(key, value);
    // The new values count as saved only after this flush succeeds; on failure the store object
    // already holds them, but the caller gets false and reports no success.
    if (!store.flush()) {
        std::fprintf(stderr, "pelmo: the record %s could not be written\n", store.path().c_str());
        return false;
    }
    store.checkpoint();
    return true;
}

// The store options describe a store, not a map, so the values are put into a temporary one in
// memory. The real record is not involved, which lets listBackups describe each backup in turn.
std::string describe(const Values& values) {
    MemoryStore m;
    for (const auto& [key, value] : values) m.set(key, value);
    return MainState::storeOptions().describe(m);
}

}  // namespace

std::string toJson(const KeyValueStore& store) {
    // Written by hand so numbers keep the shortest form the runner prints (17.25, 0, 1e+21).
    std::string s = "{";
    for (const std::string& key : store.keys()) {
        const StoreValue* v = store.peek(key);
        // A key without a value is left out entirely, so it leaves neither a null nor a stray
        // comma.
        if (!v) continue;
        // A length of 1 means only the opening brace is there, so the first written key gets no
        // comma, even if keys before it were skipped.
        if (s.size() > 1) s += ',';
        s += dump(Json(key));
        s += ':';
        // Only doubles need the hand-written form; integers, lists, tables and text go through the
        // JSON library.
        if (const double* d = std::get_if<double>(v))
            s += std::isfinite(*d) ? shortestNumber(*d) : "null";
        else
            std::visit([&](const auto& x) { s += dump(Json(x)); }, *v);
    }
    return s + "}";
}

// Collects every problem instead of stopping at the first, so one run shows all that must be
// corrected. Values gathered before an error are discarded with it: the caller gets a full record
// or none.
Result<Values> fromJson(const std::string& text) {
    using R = Result<Values>;
    // With exceptions turned off, a syntax error comes back as a discarded value, tested on the
    // next line.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return R::failure("the file is not JSON");
    if (!j.is_object()) return R::failure("the file holds " + kindOf(j) + ", not a record (an object of keys)");
    Values out;
    std::string errors;
    for (const auto& [key, value] : j.items()) {
        const save::Entry* e = save::find(key);
        if (!e) {
            errors += key + ": is no key of the save record\n";
            continue;
        }
        auto v = valueFor(*e, value);
        if (!v) {
            errors += key + ": " + v.error() + "\n";
            continue;
        }
        out.emplace(key, std::move(v.value()));
    }
    const std::string& required = save::name(save::Key::initFlg);
    // Asked only when nothing else is wrong: if initFlg is present but has a bad value it is also
    // absent from `out`, and calling it missing would mislead.
    if (errors.empty() && !out.count(required)) errors = required + ": is missing, so this is no game's record\n";
    if (!errors.empty()) {
        // Drops the last newline, so the reasons are separated by newlines but do not end in one.
        errors.pop_back();
        return R::failure(errors);
    }
    return out;
}

int exportTo(const std::string& saveDir, const std::string& file) {
    auto store = openForJob(saveDir);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The flush comes before the test because a full disk may show only when buffered text is
    // written out. A file that failed to open is caught here as well.
    if (!(out << toJson(*store) << '\n').flush()) {
        std::fprintf(stderr, "pelmo: cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("pelmo: wrote the record %s (%zu keys) to %s\n", store->path().c_str(), store->keys().size(), file.c_str());
    return 0;
}

// The file is read and checked in full before the store is opened, so a refused file never gets
// near the record.
int importFrom(const std::string& saveDir, const std::string& file) {
    auto text = readWhole(file);
    if (!text) {
        std::fprintf(stderr, "pelmo: cannot read %s\n", file.c_str());
        return 1;
    }
    auto values = fromJson(*text);
    if (!values) {
        std::string lines = values.error();
        // Puts the reasons on one line: "a: x" and "b: y" on two lines become "a: x; b: y".
        for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 1) lines.replace(at, 1, "; ");
        std::fprintf(stderr, "pelmo: %s is refused and nothing was written: %s\n", file.c_str(), lines.c_str());
        return 1;
    }
    auto store = openForJob(saveDir);
    // Checked before replaceRecord, since values set on a store that is not on disk would be
    // reported as imported and then lost.
    if (!store->onDisk()) {
        std::fprintf(stderr, "pelmo: the record in %s cannot be written now; nothing was imported\n", saveDir.c_str());
        return 1;
    }
    if (!replaceRecord(*store, values.value(), "import")) return 1;
    std::printf("pelmo: the record %s now holds %s from %s; the one before is kept in the backups\n", store->path().c_str(),
                describe(values.value()).c_str(), file.c_str());
    return 0;
}

int listBackups(const std::string& saveDir) {
    auto store = openForJob(saveDir);
    StoreBackups backups(store->path());
    auto all = backups.list();
    if (all.empty()) {
        std::printf("pelmo: no backups in %s\n", backups.folder().c_str());
        return 0;
    }
    for (const auto& b : all) {
        std::string error;
        // A backup that cannot be read still gets its line, with the error in place of the
        // description, and the listing goes on.
        auto values = SqliteStore::readFile(b.path, error);
        std::printf("%s  %s  %-7s  %s\n", b.name.c_str(), StoreBackups::readable(b.stamp).c_str(), b.kind.c_str(),
                    values ? describe(*values).c_str() : ("unreadable: " + error).c_str());
    }
    return 0;
}

// The name must match a listed backup exactly. The current record is itself backed up under the
// kind "restore", so a restore can be undone by another one.
int restore(const std::string& saveDir, const std::string& backupName) {
    auto store = openForJob(saveDir);
    StoreBackups backups(store->path());
    for (const auto& b : backups.list()) {
        if (b.name != backupName) continue;
        std::string error;
        auto values = SqliteStore::readFile(b.path, error);
        // A backup that reads well must still hold initFlg, the same key fromJson demands; without
        // it the current game would be replaced by none.
        if (!values || !values->count(save::name(save::Key::initFlg))) {
            std::fprintf(stderr, "pelmo: the backup %s cannot be used (%s); nothing was changed\n", b.name.c_str(),
                         values ? "it holds no game" : error.c_str());
            return 1;
        }
        if (!store->onDisk()) {
            std::fprintf(stderr, "pelmo: the record in %s cannot be written now; nothing was restored\n", saveDir.c_str());
            return 1;
        }
        // The values are in memory by now, so replaceRecord does not depend on the backup file
        // while it makes a new backup.
        Values chosen(values->begin(), values->end());
        if (!replaceRecord(*store, chosen, "restore")) return 1;
        std::printf("pelmo: restored %s (taken %s, %s); the record before is kept in the backups\n", b.name.c_str(),
                    StoreBackups::readable(b.stamp).c_str(), describe(chosen).c_str());
        return 0;
    }
    std::fprintf(stderr, "pelmo: no backup named %s in %s (see pelmo --backups)\n", backupName.c_str(), backups.folder().c_str());
    return 1;
}

}  // namespace RecordTransfer

}  // namespace pelmo
