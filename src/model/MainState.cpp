/*
 * Holds the player's progress, reads it from a key-value store at the start, mends what cannot be
 * read, and carries out what changes it: taps, purchases, income and fever credits. loadSaveData
 * comes first and either loads a record or creates one. Numbers are set in the store one by one
 * through write, while the six arrays are compared with their stored copies at a flush. Income and
 * the fever timetable work from nowTime, so stampNowTime has to run before them. The rates are
 * derived, not saved: culcFloorMps fills one floor's entry and culcMps sums them.
 */
#include "model/MainState.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>

#include "model/NumberFormat.h"
#include "platform/core/Clock.h"
#include "platform/core/FieldList.h"
#include "platform/core/NumberText.h"
#include "platform/store/ValueCodec.h"

namespace pelmo {

namespace {

using save::Key;

// The key's name as the store takes it (made once by the schema).
const std::string& keyName(Key key) {
    return save::name(key);
}

constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::size_t FLOORS = GamePro::FLOOR_NUM_MAX;
constexpr std::size_t FLOOR_ITEMS = GamePro::FLOOR_ITEM_MAX;
constexpr std::size_t MAIN_ITEMS = GamePro::MAIN_ITEM_MAX;
static_assert(save::entry(Key::souchiNumArray).length == FLOORS && save::entry(Key::floorItemBuyFlgArray).width == FLOOR_ITEMS &&
                  save::entry(Key::mainItemBuyFlgArray).length == MAIN_ITEMS,
              "the save record's arrays have the shape of the game's tables");

// The largest value of an array's entries, as the schema gives it.
std::int32_t entryMax(Key key) {
    return static_cast<std::int32_t>(save::entry(key).max);
}

// A sum of pieces held at the largest finite number, so a total never becomes infinity (which the
// record could not load back).
double saturatingAdd(double total, double amount) {
    // 1e308 + 1e308 would be infinity and comes back as DBL_MAX. A NaN passes through, so callers
    // drop it first.
    const double sum = total + amount;
    return std::isinf(sum) && sum > 0 ? DBL_MAX : sum;
}

std::string kindOf(const StoreValue& value) {
    // The numbers are the positions of StoreValue's alternatives, so a change to their order has
    // to be followed here; the other readers ask by type and would not notice.
    switch (value.index()) {
        case 0: return "a number";
        case 1: return "an integer";
        case 2: return "a list of integers";
        case 3: return "a table of integers";
        default: return "text";
    }
}

std::string rangeText(std::int32_t max) {
    // With the maximum at I32_MAX no entry can lie above it, so the message names just the lower
    // side.
    return max == I32_MAX ? "below 0" : "outside 0 to " + std::to_string(max);
}

// The whole part as a 32-bit integer; what lies beyond (NaN too) takes the nearer end, NaN the top.
std::int32_t wholeInt32(double value) {
    const double whole = std::trunc(value);
    // The test is negated so that NaN, which fails such comparisons, takes this branch. 3e9 gives
    // I32_MAX and -2.7 gives -2; without the two bounds the cast would be undefined for values
    // outside the type.
    if (!(whole < static_cast<double>(I32_MAX))) return I32_MAX;
    if (whole <= static_cast<double>(I32_MIN)) return I32_MIN;
    return static_cast<std::int32_t>(whole);
}

// A text that is, from its first character to its last, a finite decimal number ("7", "-2", "1.5",
// "1e3"); anything else, spaces included, is no number.
std::optional<double> numberInText(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a leading minus but no plus, so one plus is stepped over: "+5" reads as
    // 5. "+-5" keeps its plus and fails, as does a lone "+".
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // The "px" of "12px" would leave end short of last. The finite test is needed because
    // from_chars also reads "inf" and "nan".
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Sets entries below 0 or above `max` to 0; true when any was.
bool clearOutOfRange(IntArray& values, std::int32_t max) {
    bool changed = false;
    for (std::int32_t& v : values) {
        if (v < 0 || v > max) {
            v = 0;
            changed = true;
        }
    }
    return changed;
}

bool clearOutOfRange(IntTable& rows, std::int32_t max) {
    bool changed = false;
    // The call stands left of || so that it runs for each row; the other way round, the first
    // changed row would leave the later ones unmended.
    for (IntArray& row : rows) changed = clearOutOfRange(row, max) || changed;
    return changed;
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here, so
// startTime has to stay declared before nowTime. The arrays start at full size with zeros, so
// lookups made before loadSaveData find valid entries.
MainState::MainState(KeyValueStore& so, Clock& clock, GamePro gamePro)
    : gamePro(std::move(gamePro)),
      so(so),
      clock(clock),
      startTime(clock.nowMs()),
      floorMpsArray(std::make_shared<std::vector<double>>(FLOORS, 0.0)),
      souchiNumArray(std::make_shared<IntArray>(FLOORS, 0)),
      floorOpenFlgArray(std::make_shared<IntArray>(FLOORS, 0)),
      floorItemBuyFlgArray(std::make_shared<IntTable>(FLOORS, IntArray(FLOOR_ITEMS, 0))),
      floorItemCheckFlgArray(std::make_shared<IntTable>(FLOORS, IntArray(FLOOR_ITEMS, 0))),
      mainItemBuyFlgArray(std::make_shared<IntArray>(MAIN_ITEMS, 0)),
      mainItemCheckFlgArray(std::make_shared<IntArray>(MAIN_ITEMS, 0)),
      nowTime(startTime) {}

// --- Save record ---------------------------------------------------------------------------------

bool MainState::isPresent(const std::string& key) const {
    // Two states count as absent: no value at all, and the text "undefined". The array loaders
    // rely on this to report a missing array rather than one of the wrong kind.
    const std::optional<StoreValue> value = so.get(key);
    if (!value) return false;
    const std::string* text = std::get_if<std::string>(&*value);
    return text == nullptr || *text != "undefined";
}

namespace {

// Integers, finite doubles and numeric texts come out as one double, so the loaders need not care
// which form a file holds. NaN, infinities, lists and tables give nothing.
std::optional<double> numberOf(const StoreValue& value) {
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) return static_cast<double>(*i);
    if (const double* d = std::get_if<double>(&value); d != nullptr && std::isfinite(*d)) return *d;
    // A player's file may hold a count as text ("1", "500"); read whole, it is that number.
    if (const std::string* text = std::get_if<std::string>(&value)) return numberInText(*text);
    return std::nullopt;
}

// Whether a stored value can be read as what its key holds. The text "undefined" is an absent key,
// not an unreadable one; text keys hold anything.
bool readableAs(const save::Entry& e, const StoreValue& value) {
    if (const std::string* text = std::get_if<std::string>(&value); text && *text == "undefined") return true;
    switch (e.type) {
        case save::Stored::Number:
        case save::Stored::Integer: return numberOf(value).has_value();
        case save::Stored::IntList: return std::holds_alternative<IntArray>(value);
        case save::Stored::IntTable: return std::holds_alternative<IntTable>(value);
        case save::Stored::Text: return true;
    }
    return true;
}

// A stored value as a repair message names it.
std::string shownValue(const StoreValue& value) {
    if (const std::string* text = std::get_if<std::string>(&value)) {
        std::string cut = text->substr(0, 40);
        // Control characters become spaces so that a damaged text cannot break the message into
        // several lines.
        for (char& c : cut)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        return "the text \"" + cut + (text->size() > 40 ? "...\"" : "\"");
    }
    if (const double* d = std::get_if<double>(&value)) return "the number " + shortestNumber(*d);
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) return "the integer " + std::to_string(*i);
    if (const IntArray* a = std::get_if<IntArray>(&value)) return "a list of " + std::to_string(a->size()) + " integers";
    return "a table of " + std::to_string(std::get<IntTable>(value).size()) + " rows";
}

}  // namespace

std::optional<double> MainState::readNumber(const std::string& key) const {
    const StoreValue* value = so.peek(key);
    if (!value) return std::nullopt;
    return numberOf(*value);
}

// Drops the fraction toward zero and holds the ends, so a count of 5000000000 is seen as
// 2147483647; loadCount looks at the unclamped number again to notice that.
std::optional<std::int32_t> MainState::readInt(const std::string& key) const {
    const std::optional<double> value = readNumber(key);
    if (!value) return std::nullopt;
    return wholeInt32(*value);
}

// A value below the key's least gives way to the fallback. Nothing is reported or written back
// here, and no upper bound is tested.
double MainState::loadNumber(Key key) const {
    const save::Entry& e = save::entry(key);
    const std::optional<double> value = readNumber(keyName(key));
    return value && *value >= e.min ? *value : e.fallback;
}

// The least is compared after the fraction is dropped: with a least of 1, a stored 0.9 becomes 0
// and gives the fallback, while 1.9 loads as 1.
std::int32_t MainState::loadInt(Key key) const {
    const save::Entry& e = save::entry(key);
    const std::optional<std::int32_t> value = readInt(keyName(key));
    return value && *value >= e.min ? *value : static_cast<std::int32_t>(e.fallback);
}

bool MainState::readSoundNg() const {
    // Only exactly 1 (the key's largest) switches the sound off; a fraction or another count leaves
    // it on, as the key's fallback does.
    static_assert(save::entry(Key::soundNg).fallback == 0);
    const std::optional<double> value = readNumber(keyName(Key::soundNg));
    return value && *value == save::entry(Key::soundNg).max;
}

// initFlg is the last key createRecord sets, so it stands for a complete record. An unreadable
// flag looks the same as none here, which is why loadSaveData mends before it asks.
bool MainState::isCreated() const {
    const std::optional<std::int32_t> value = readInt(keyName(Key::initFlg));
    return value && *value >= save::entry(Key::initFlg).min;
}

void MainState::write(Key key, double value) {
    so.set(keyName(key), save::numberAs(key, value));
}

void MainState::mendUnreadable() {
    // One pass per object: a second call would search the backups again and repeat the messages
    // for numbers that none of them could mend.
    if (mended_) return;
    mended_ = true;
    std::vector<const save::Entry*> bad;
    for (const save::Entry& e : save::TABLE) {
        const StoreValue* value = so.peek(keyName(e.key));
        if (value && !readableAs(e, *value)) bad.push_back(&e);
    }
    if (bad.empty()) return;
    // With initFlg itself unreadable, isCreated answers false though a record may well be there.
    // The search has to go on, as a flag restored from a backup makes loadSaveData load instead of
    // starting over.
    const bool heartLost = std::any_of(bad.begin(), bad.end(), [](const save::Entry* e) { return e->key == Key::initFlg; });
    if (!heartLost && !isCreated()) return;  // a new game overwrites what it holds

    // The newest backup that can stand in, key by key; each backup is read once.
    struct Found {
        StoreValue value;
        std::string from;
    };
    // found[i] belongs to bad[i]. Different keys may be mended from different backups, and missing
    // counts the gaps left so that the visit can end early.
    std::vector<std::optional<Found>> found(bad.size());
    std::size_t missing = bad.size();
    so.visitBackups([&](const BackupView& backup) {
        for (std::size_t i = 0; i < bad.size(); ++i) {
            // The first usable value visited stays; later backups fill the remaining gaps.
            if (found[i]) continue;
            auto it = backup.values.find(std::string(bad[i]->name));
            if (it == backup.values.end() || !readableAs(*bad[i], it->second)) continue;
            if (const std::string* text = std::get_if<std::string>(&it->second); text && *text == "undefined") continue;
            found[i] = Found{it->second, backup.name + (backup.taken.empty() ? "" : " (taken " + backup.taken + ")")};
            --missing;
        }
        return missing > 0;
    });
    for (std::size_t i = 0; i < bad.size(); ++i) {
        const save::Entry& e = *bad[i];
        const std::string& key = keyName(e.key);
        // Composed while the store still holds the damaged value, as the set below replaces it.
        const std::string was = key + " holds " + shownValue(*so.peek(key)) + ", which cannot be read";
        if (found[i]) {
            const bool scalar = e.type == save::Stored::Number || e.type == save::Stored::Integer;
            const std::string taken = scalar ? shortestNumber(*numberOf(found[i]->value)) : shownValue(found[i]->value);
            // repair has to come before set: its first call backs the store up, and that copy
            // should still hold the damaged value. The message is also finished before the found
            // value is moved out.
            repair(was + "; using " + taken + " from the backup " + found[i]->from);
            // Scalars go in as numbers, so a backup's text "500" is stored as 500; lists and
            // tables are taken over as they are.
            so.set(key, scalar ? save::numberAs(e.key, *numberOf(found[i]->value)) : std::move(found[i]->value));
        } else if (e.type == save::Stored::Number || e.type == save::Stored::Integer) {
            repair(was + ", and no backup holds a readable one; it counts as absent");
        }
        // An array no backup can mend is named by the array's own loader, with what it does instead.
    }
}

// Mending comes first because it can bring initFlg back and so change the answer of isCreated.
// True means that a new record was created.
bool MainState::loadSaveData() {
    mendUnreadable();
    if (isCreated()) {
        loadRecord();
        return false;
    }
    createRecord();
    return true;
}

// describe works on whichever store it is handed, with no MainState at hand, so it reads the keys
// itself. A key that is absent or not held as a double is shown as 0.
StoreOptions MainState::storeOptions() {
    StoreOptions o;
    o.requiredKey = keyName(Key::initFlg);
    o.describe = [](const KeyValueStore& s) {
        auto number = [&s](Key key) {
            const StoreValue* v = s.peek(keyName(key));
            const double* d = v ? std::get_if<double>(v) : nullptr;
            return NumberFormat::pieces(d ? *d : 0);
        };
        return number(Key::money) + " pieces, " + number(Key::totalMakeMoney) + " made in all";
    };
    return o;
}

// Callers report before they write the mended value, which keeps the damaged one in the backup.
// One backup serves the whole list: it is made while repairs is empty, as by a later message the
// store may already hold mended values.
void MainState::repair(std::string message) {
    // The record as it was is kept before the mended value replaces the damaged one.
    if (repairs.empty()) (void)so.backup("repair");
    std::cerr << "pelmo: save record: " << message << '\n';
    repairs.push_back(std::move(message));
}

void MainState::createRecord() {
    // Dates the last fever so that the first regular one falls due 60000 ms after startTime:
    // checkFeverTime adds FEVER_KANKAKU_TIME back and compares the sum with nowTime. It still
    // answers false until the tutorial has ended.
    lastFeverTime = startTime - FEVER_KANKAKU_TIME + 60000;
    // Progress restarts: a stale key left by an unfinished record would otherwise be read back on
    // the next start, once initFlg is set.
    for (Key key : {Key::totalMakeMoney, Key::moneyMax, Key::tapMakeMoney, Key::lastTime, Key::gameStartFlg, Key::tutoFlg,
                    Key::feverTimeNum, Key::feverTotalMoney, Key::feverMoneyMax})
        so.remove(keyName(key));
    write(Key::money, money);
    write(Key::tapCount, tapCount);
    write(Key::lastFeverTime, lastFeverTime);
    write(Key::feverInfoFlg, feverInfoFlg);
    // From here on the members are the authority and later flushes bring the stored arrays into
    // line with them.
    arraysBound_ = true;
    writeArrays();
    // Has to stay last: a record carrying the flag is then one whose other values are set already,
    // and a start broken off earlier creates the record afresh.
    write(Key::initFlg, 1);
    (void)so.flush();
}

// Reads the numbers first, then the arrays. Numbers that are absent or below their least take the
// schema's fallback quietly, while a missing array is reported through repair. A count above its
// maximum is held in memory without being written here; arrays that had to be mended are written
// back at once.
void MainState::loadRecord() {
    // A count key loads when present and at least 1; a value above its largest meaningful one is
    // held there (a flag at 1, the tutorial at its last step).
    auto loadCount = [this](Key key) {
        const std::string& name = keyName(key);
        const auto max = static_cast<std::int32_t>(save::entry(key).max);
        const std::int32_t value = loadInt(key);
        const double stored = readNumber(name).value_or(0);
        // The first test catches a flag stored as 5, which becomes 1. The second is for keys whose
        // maximum is I32_MAX itself: a stored 3e9 was already clamped to that by loadInt and would
        // not look too large.
        if (value > max || stored > I32_MAX) {
            repair(name + " is " + shortestNumber(stored) + ", above its largest value " + std::to_string(max) + "; using " +
                   std::to_string(max));
            return max;
        }
        return value;
    };
    // A flag key is a count held at 1.
    auto loadFlag = [&](Key key) { return loadCount(key) > 0; };
    static_assert(save::entry(Key::tutoFlg).max == static_cast<double>(TUTO_END));

    money = loadNumber(Key::money);
    tapCount = loadCount(Key::tapCount);
    feverInfoFlg = loadFlag(Key::feverInfoFlg);
    lastFeverTime = loadNumber(Key::lastFeverTime);
    totalMakeMoney = loadNumber(Key::totalMakeMoney);
    moneyMax = loadNumber(Key::moneyMax);
    tapMakeMoney = loadNumber(Key::tapMakeMoney);
    feverTimeNum = loadCount(Key::feverTimeNum);
    feverTotalMoney = loadNumber(Key::feverTotalMoney);
    feverMoneyMax = loadNumber(Key::feverMoneyMax);
    lastTime = loadNumber(Key::lastTime);
    gameStartFlg = loadFlag(Key::gameStartFlg);
    // loadCount has held the number at TUTO_END or below, so the cast cannot yield a step past the
    // last one.
    tutoFlg = static_cast<TutoStep>(loadCount(Key::tutoFlg));

    // The text "undefined" is turned into no value here, so the loaders below report it as missing
    // and not as text.
    auto stored = [this](const std::string& key) { return isPresent(key) ? so.get(key) : std::nullopt; };

    // What every array loader ends with: entries outside 0..max start at 0, and a value that had to
    // be mended is written back.
    auto mended = [&](const std::string& key, auto& out, std::int32_t max, bool rewrite) {
        // Reports before so.set replaces the stored array, as repair may still have to back it up.
        // A good array comes with rewrite false and is left alone.
        if (clearOutOfRange(out, max)) {
            repair(key + " has entries " + rangeText(max) + "; those start at 0");
            rewrite = true;
        }
        if (rewrite) so.set(key, out);
    };

    // A per-floor list: widened with zeros or cut to 13 floors.
    auto floorList = [&](Key k) {
        const std::string& key = keyName(k);
        const std::int32_t max = entryMax(k);
        IntArray out(FLOORS, 0);
        // Starts true and is cleared only when the stored list already has the right size, so the
        // missing, wrong-kind and resized cases end up written back.
        bool rewrite = true;
        const std::optional<StoreValue> value = stored(key);
        if (!value) {
            repair(key + " is missing; every floor starts at 0");
        } else if (const IntArray* list = std::get_if<IntArray>(&*value)) {
            if (list->size() == FLOORS) {
                out = *list;
                rewrite = false;
            } else {
                // A list of 5 keeps its entries and gets eight zeros; one of 15 loses its last
                // two.
                std::copy_n(list->begin(), std::min(list->size(), FLOORS), out.begin());
            }
        } else {
            repair(key + " holds " + kindOf(*value) + ", not a list of 13 integers; every floor starts at 0");
        }
        mended(key, out, max, rewrite);
        return out;
    };

    // A per-item table: 13 floors of 3 items; a table of 13 floors keeps its rows, a short row is
    // filled up so that every item can be looked up.
    auto floorTable = [&](Key k) {
        const std::string& key = keyName(k);
        const std::int32_t max = entryMax(k);
        IntTable out(FLOORS, IntArray(FLOOR_ITEMS, 0));
        bool rewrite = true;
        const std::optional<StoreValue> value = stored(key);
        if (!value) {
            repair(key + " is missing; no floor item is counted");
        } else if (const IntTable* table = std::get_if<IntTable>(&*value)) {
            if (table->size() == FLOORS) {
                // Rows are copied whole, so one longer than three items keeps its extra entries
                // here; in the branch for another number of floors it is cut to three.
                out = *table;
                rewrite = false;
                std::string shortFloors;
                for (std::size_t i = 0; i < FLOORS; ++i) {
                    // A row holding just 1 becomes 1, 0, 0, and its floor number is collected so
                    // that a single message names all such floors.
                    if (out[i].size() < FLOOR_ITEMS) {
                        shortFloors += (shortFloors.empty() ? "" : ", ") + std::to_string(i);
                        out[i].resize(FLOOR_ITEMS, 0);
                        rewrite = true;
                    }
                }
                if (!shortFloors.empty())
                    repair(key + " has fewer than 3 items on floors " + shortFloors + "; the missing ones start at 0");
            } else {
                // Rebuilt in the zeroed 13 × 3 table: both limits are the smaller of the stored
                // and the fixed size, so neither side is overrun.
                for (std::size_t i = 0; i < std::min(table->size(), FLOORS); ++i)
                    std::copy_n((*table)[i].begin(), std::min((*table)[i].size(), FLOOR_ITEMS), out[i].begin());
            }
        } else {
            repair(key + " holds " + kindOf(*value) + ", not a table of 13 × 3 integers; no floor item is counted");
        }
        mended(key, out, max, rewrite);
        return out;
    };

    // A main-item list is taken as stored; a short one is filled up to the 4 items.
    auto mainList = [&](Key k) {
        const std::string& key = keyName(k);
        const std::int32_t max = entryMax(k);
        IntArray out(MAIN_ITEMS, 0);
        bool rewrite = true;
        const std::optional<StoreValue> value = stored(key);
        if (!value) {
            repair(key + " is missing; no main item is counted");
        } else if (const IntArray* list = std::get_if<IntArray>(&*value)) {
            // Entries past the fourth stay in the list; the lookups go no further than
            // MAIN_ITEM_MAX, and unlockFirst stops at the end of the thresholds.
            out = *list;
            rewrite = false;
            if (out.size() < MAIN_ITEMS) {
                repair(key + " has " + std::to_string(out.size()) + " items instead of 4; the missing ones start at 0");
                out.resize(MAIN_ITEMS, 0);
                rewrite = true;
            }
        } else {
            repair(key + " holds " + kindOf(*value) + ", not a list of 4 integers; no main item is counted");
        }
        mended(key, out, max, rewrite);
        return out;
    };

    *floorItemBuyFlgArray = floorTable(Key::floorItemBuyFlgArray);
    *floorItemCheckFlgArray = floorTable(Key::floorItemCheckFlgArray);
    *floorOpenFlgArray = floorList(Key::floorOpenFlgArray);
    *souchiNumArray = floorList(Key::souchiNumArray);
    *mainItemBuyFlgArray = mainList(Key::mainItemBuyFlgArray);
    *mainItemCheckFlgArray = mainList(Key::mainItemCheckFlgArray);

    // Until this is set, flushRecord leaves the stored arrays alone; otherwise a flush before the
    // end of loading would write the constructor's zeros over the player's floors and items.
    arraysBound_ = true;
}

// Compares by type as well as by content: a key that is absent or holds some other kind of value
// is written. T has to be the very alternative the store uses, IntArray or IntTable.
template <typename T>
void MainState::writeIfChanged(Key key, const T& live) {
    // Copying an array into the record allocates; most flushes find nothing changed.
    const std::string& name = keyName(key);
    const StoreValue* stored = so.peek(name);
    if (stored && std::holds_alternative<T>(*stored) && std::get<T>(*stored) == live) return;
    so.set(name, live);
}

void MainState::writeArrays() {
    writeIfChanged(Key::floorOpenFlgArray, *floorOpenFlgArray);
    writeIfChanged(Key::souchiNumArray, *souchiNumArray);
    writeIfChanged(Key::floorItemBuyFlgArray, *floorItemBuyFlgArray);
    writeIfChanged(Key::floorItemCheckFlgArray, *floorItemCheckFlgArray);
    writeIfChanged(Key::mainItemBuyFlgArray, *mainItemBuyFlgArray);
    writeIfChanged(Key::mainItemCheckFlgArray, *mainItemCheckFlgArray);
}

// Numbers are not gathered here: they must have gone through write beforehand, as the arrays alone
// are compared with the store at a flush.
void MainState::flushRecord() {
    if (arraysBound_) writeArrays();
    (void)so.flush();
}

// The fever totals, the flags and the tutorial step are left out; their own methods write them
// when they change.
void MainState::saveData() {
    write(Key::money, money);
    write(Key::totalMakeMoney, totalMakeMoney);
    write(Key::moneyMax, moneyMax);
    write(Key::tapMakeMoney, tapMakeMoney);
    write(Key::tapCount, tapCount);
    // Marks the start of the next absence: culcTimeMoney pays for the time from here to its own
    // nowTime. A stale nowTime would therefore lengthen the paid span.
    lastTime = nowTime;
    write(Key::lastTime, lastTime);
    flushRecord();
}

// The array keys are written by every flush; these name the occasion.
void MainState::saveFloorOpenFlg() {
    flushRecord();
}
void MainState::savefloorLv() {
    flushRecord();
}
void MainState::saveFloorItemBuyFlg() {
    flushRecord();
}
void MainState::saveMainItemBuyFlg() {
    flushRecord();
}
void MainState::saveFloorItemCheckFlg() {
    flushRecord();
}
void MainState::saveMainItemCheckFlg() {
    flushRecord();
}

void MainState::saveLastFeverTime() {
    // The next regular fever is counted from this stamp, so a call starts a full new interval.
    lastFeverTime = nowTime;
    write(Key::lastFeverTime, lastFeverTime);
    flushRecord();
}

void MainState::saveFeverInfoFlg() {
    write(Key::feverInfoFlg, feverInfoFlg);
    flushRecord();
}

bool MainState::floorOpen(std::int32_t f) const {
    return GamePro::isFloor(f) && isOn((*floorOpenFlgArray)[static_cast<std::size_t>(f)]);
}

bool MainState::floorItemBought(std::int32_t f, std::int32_t i) const {
    return GamePro::isFloor(f) && GamePro::isFloorItem(i) &&
           isOn((*floorItemBuyFlgArray)[static_cast<std::size_t>(f)][static_cast<std::size_t>(i)]);
}

bool MainState::mainItemBought(std::int32_t i) const {
    return GamePro::isMainItem(i) && isOn((*mainItemBuyFlgArray)[static_cast<std::size_t>(i)]);
}

// Main items form a chain: item 0 is open from the start, and item i needs item i - 1 bought. The
// tap count is a separate condition, tested by isUnlockMainItem.
bool MainState::isAvailableMainItem(std::int32_t i) const {
    if (!GamePro::isMainItem(i)) return false;
    return i == 0 || mainItemBought(i - 1);
}

bool MainState::isUnlockMainItem(std::int32_t i) const {
    if (!GamePro::isMainItem(i)) return false;
    return tapCount >= gamePro.MAIN_ITEM_UNLOCK_NUM[static_cast<std::size_t>(i)];
}

bool MainState::isUnlockFloorItem(std::int32_t f, std::int32_t i) const {
    if (!GamePro::isFloor(f) || !GamePro::isFloorItem(i)) return false;
    return (*souchiNumArray)[static_cast<std::size_t>(f)] >= gamePro.FLOOR_ITEM_UNLOCK_NUM[static_cast<std::size_t>(i)];
}

// Follows the same rule as seeNewItems: a new main item behind an unbought predecessor does not
// count. Were it counted, the answer would stay true after seeNewItems, which leaves such an item
// alone.
bool MainState::itemWaitsInShop() const {
    for (const IntArray& row : *floorItemCheckFlgArray)
        for (std::int32_t flag : row)
            if (checkOf(flag) == ItemCheck::New) return true;
    const IntArray& mainCheck = *mainItemCheckFlgArray;
    for (std::int32_t i = 0; i < MAIN_ITEM_MAX; ++i)
        if (checkOf(mainCheck[static_cast<std::size_t>(i)]) == ItemCheck::New && isAvailableMainItem(i)) return true;
    return false;
}

// The factor of the highest bought item replaces the lower ones; they are not multiplied. With
// items 0 and 1 bought at factors 2 and 5, a tap gives 5, not 10. With none bought it gives 1.
std::int32_t MainState::tapPieces() const {
    std::int32_t pieces = 1;
    for (std::int32_t i = 0; i < MAIN_ITEM_MAX; ++i)
        if (mainItemBought(i)) pieces = gamePro.MAIN_ITEM_MAGNI[static_cast<std::size_t>(i)];
    return pieces;
}

void MainState::saveTutoFlg() {
    write(Key::tutoFlg, static_cast<double>(tutoFlg));
    flushRecord();
}

std::int64_t MainState::nowSeconds() const {
    const double whole = std::trunc(clock.nowMs() / 1000);
    // ±2^62 s is far beyond any clock; it only keeps the cast defined for a broken one.
    constexpr double LIMIT = 4611686018427387904.0;
    // Written so that NaN enters this branch too; it is not below 0 and gives 0, while a hugely
    // negative clock gives -2^62.
    if (!(whole > -LIMIT)) return whole < 0 ? static_cast<std::int64_t>(-LIMIT) : 0;
    if (whole > LIMIT) return static_cast<std::int64_t>(LIMIT);
    return static_cast<std::int64_t>(whole);
}

// Keeps the low 32 bits, read as a signed number: 2147483650 becomes -2147483646.
std::int32_t MainState::lowSeconds(std::int64_t seconds) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

// Does not flush, so the time is kept by whichever flush comes next.
void MainState::writeLastAppData() {
    so.set(keyName(Key::lastAppData), lowSeconds(nowSeconds()));
}

// Stored at second 2147483650, last is -2147483646. At second 2147483656 the plain difference is
// 4294967302, and its low 32 bits give 6, the true number of seconds. A clock set back gives a
// negative result, and a missing key gives 0.
std::int64_t MainState::secondsAway() const {
    const std::optional<std::int32_t> last = readInt(keyName(Key::lastAppData));
    if (!last) return 0;
    // Both sides modulo 2^32: right across January 2038 and for any time away under 68 years.
    return lowSeconds(nowSeconds() - *last);
}

// --- Economy -------------------------------------------------------------------------------------

void MainState::addMoney(double amount) {
    if (std::isnan(amount)) return;  // nothing sensible to add; keeps money a number
    // The limit below is tested by subtraction, as money + amount might already be infinite; an
    // infinite amount is caught by the same test.
    if (amount >= 0) {
        // At the top already, nothing more counts; below it, an amount that would cross it stops there.
        if (money >= DBL_MAX || DBL_MAX - amount < money) {
            money = DBL_MAX;
            return;
        }
        money += amount;
        totalMakeMoney = saturatingAdd(totalMakeMoney, amount);
        if (money > moneyMax) moneyMax = money;
    } else {
        // Spending lowers money alone; totalMakeMoney and moneyMax keep what was earned. A payment
        // larger than the money held would end at 0 and go unnoticed, so the purchases test
        // checkBuy first.
        money += amount;
        if (money < 0) money = 0;
    }
}

// Recomputes from the count and the flags rather than adjusting the old rate, so repeated calls do
// no harm. At 2 pieces a second, 10 devices and one bought item of factor 3, the floor makes 2 ×
// 10 × 3 = 60; a second bought item multiplies that again.
void MainState::culcFloorMps(std::int32_t floor) {
    if (!GamePro::isFloor(floor)) return;
    const auto f = static_cast<std::size_t>(floor);
    // Loading gives every array its full shape; the checks only keep a screen's slip from reading past it.
    if (f >= souchiNumArray->size() || f >= floorItemBuyFlgArray->size() || f >= floorMpsArray->size()) return;
    double rate = gamePro.SOUCHI_MPS_ARRAY[f] * (*souchiNumArray)[f];
    const IntArray& bought = (*floorItemBuyFlgArray)[f];
    for (std::size_t i = 0; i < FLOOR_ITEMS && i < bought.size(); ++i)
        if (isOn(bought[i])) rate *= gamePro.FLOOR_ITEM_MAGNI[i];
    (*floorMpsArray)[f] = rate;
}

// Adds up floorMpsArray as it stands, so culcFloorMps has to run first for a floor that changed.
// loadRecord computes no rates; they have to be worked out before culcTimeMoney can pay for an
// absence.
void MainState::culcMps() {
    double total = MAIN_MPS;
    for (double floorRate : *floorMpsArray) total += floorRate;
    mps = total;
}

// Stops at the top, as signed overflow is undefined and a count gone negative would meet no
// threshold.
void MainState::addTapCount() {
    if (tapCount < I32_MAX) ++tapCount;
}

void MainState::addTapMakeMoney(double amount) {
    if (std::isnan(amount)) return;
    tapMakeMoney = saturatingAdd(tapMakeMoney, amount);
}

// Its flush also keeps values set earlier without one, such as the totals from addfeverTotalMoney.
void MainState::addFeverTimeNum() {
    if (feverTimeNum < I32_MAX) ++feverTimeNum;
    write(Key::feverTimeNum, feverTimeNum);
    flushRecord();
}

// Keeps the sum of the fevers and the largest single credit: starting from 0, amounts of 50, 200
// and 120 leave 370 and 200. The player's money is not touched, and the two writes still need a
// flush.
void MainState::addfeverTotalMoney(double amount) {
    if (std::isnan(amount)) return;
    feverTotalMoney = saturatingAdd(feverTotalMoney, amount);
    if (feverMoneyMax < amount) feverMoneyMax = std::min(amount, DBL_MAX);
    write(Key::feverTotalMoney, feverTotalMoney);
    write(Key::feverMoneyMax, feverMoneyMax);
}

// Pays half the rate for the time away, up to the cap: at 10 pieces a second, 60000 ms give 10 ×
// 60000 / 1000 / 2 = 300. A lastTime ahead of nowTime, as after the clock was set back, gives
// nothing. saveData then moves lastTime up to nowTime, so a second call with the same stamp adds
// 0.
void MainState::culcTimeMoney() {
    double away = nowTime - lastTime;
    if (away > TIME_MONEY_MAX_MS) away = TIME_MONEY_MAX_MS;
    if (away < 0) away = 0;
    addMoney(mps * away / 1000 / 2);
    saveData();
}

// Exactly one interval after the last stamp the fever is already due. Nothing is stamped here, so
// the answer stays true until lastFeverTime moves.
bool MainState::checkFeverTime() const {
    if (tutoFlg < TUTO_END) return false;
    return lastFeverTime + FEVER_KANKAKU_TIME <= nowTime;
}

void MainState::startGame() {
    gameStartFlg = true;
    write(Key::gameStartFlg, gameStartFlg);
    flushRecord();
    saveData();
    // From here countMoneySave counts towards its periodic saves; while culcFlg has another value
    // it returns at once.
    culcFlg = CulcStat::Done;
}

// --- Transactions --------------------------------------------------------------------------------

// At most one item unlocks per purchase or tap: the lowest-numbered one still locked whose
// threshold is reached.
std::int32_t MainState::unlockFirst(IntArray& check, std::span<const std::int32_t> thresholds, std::int32_t reached) {
    // With thresholds 10 and 20 and both items locked, a jump to 25 marks the first item now and
    // the second at the next call. Items already New or Seen are passed over, so none is announced
    // twice. -1 means that nothing unlocked.
    for (std::size_t i = 0; i < thresholds.size() && i < check.size(); ++i) {
        if (checkOf(check[i]) == ItemCheck::Locked && thresholds[i] <= reached) {
            check[i] = stored(ItemCheck::New);
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Changes nothing until the refusals are behind: no such floor, a full floor, too few pieces, in
// this order. After that the count, rates, payment and unlock are brought up to date together and
// stored by one saveData.
Purchase MainState::buyDevice(std::int32_t floor) {
    Purchase p;
    if (!GamePro::isFloor(floor)) {
        p.refusal = Purchase::Refusal::NoSuchItem;
        return p;
    }
    const auto f = static_cast<std::size_t>(floor);
    // A reference into the live array: raising count below is what culcFloorMps and the save then
    // see.
    std::int32_t& count = (*souchiNumArray)[f];
    p.devices = count;
    // A floor at the largest count the record holds takes no more devices, and no pieces for one.
    if (count >= SOUCHI_NUM_MAX) {
        p.refusal = Purchase::Refusal::Full;
        return p;
    }
    // Priced by the count before the purchase, paid once the count has risen.
    p.price = gamePro.getSouchiPrice(floor, count);
    if (!checkBuy(p.price)) {
        p.refusal = Purchase::Refusal::Short;
        return p;
    }
    // The first device opens the floor, which buyFloorItem requires before it sells that floor's
    // items.
    if (count <= 0) {
        (*floorOpenFlgArray)[f] = FLAG_ON;
        p.openedFloor = true;
    }
    count += 1;
    p.devices = count;
    culcFloorMps(floor);
    culcMps();
    addMoney(-p.price);
    p.unlockedItem = unlockFirst((*floorItemCheckFlgArray)[f], gamePro.FLOOR_ITEM_UNLOCK_NUM, count);
    saveData();
    return p;
}

// The first test that fails names the refusal, so the order matters: an item already bought says
// so even when the player is short of pieces. Payment, flag and rates change only once the tests
// have passed.
Purchase MainState::buyFloorItem(std::int32_t floor, std::int32_t item) {
    Purchase p;
    if (!GamePro::isFloor(floor) || !GamePro::isFloorItem(item)) {
        p.refusal = Purchase::Refusal::NoSuchItem;
        return p;
    }
    const auto f = static_cast<std::size_t>(floor);
    p.price = gamePro.getFloorItemPrice(floor, item);
    std::int32_t& bought = (*floorItemBuyFlgArray)[f][static_cast<std::size_t>(item)];
    if (bought != FLAG_OFF)
        p.refusal = Purchase::Refusal::Bought;
    else if ((*floorOpenFlgArray)[f] == FLAG_OFF)
        p.refusal = Purchase::Refusal::Unavailable;
    else if (!isUnlockFloorItem(floor, item))
        p.refusal = Purchase::Refusal::Locked;
    else if (!checkBuy(p.price))
        p.refusal = Purchase::Refusal::Short;
    if (!p.bought()) return p;
    addMoney(-p.price);
    // Has to precede culcFloorMps, which reads this flag through the table; the other way round
    // the rate would miss the new factor.
    bought = FLAG_ON;
    culcFloorMps(floor);
    culcMps();
    // The payment goes out with the item: a record holding the one holds the other.
    saveData();
    return p;
}

// Follows the pattern of buyFloorItem, with the predecessor in the chain as the condition in place
// of an open floor. The gain shows in tapPieces, which reads the flag set here; no floor rate
// depends on it.
Purchase MainState::buyMainItem(std::int32_t item) {
    Purchase p;
    if (!GamePro::isMainItem(item)) {
        p.refusal = Purchase::Refusal::NoSuchItem;
        return p;
    }
    p.price = gamePro.getMainItemPrice(item);
    std::int32_t& bought = (*mainItemBuyFlgArray)[static_cast<std::size_t>(item)];
    if (bought != FLAG_OFF)
        p.refusal = Purchase::Refusal::Bought;
    else if (!isAvailableMainItem(item))
        p.refusal = Purchase::Refusal::Unavailable;
    else if (!isUnlockMainItem(item))
        p.refusal = Purchase::Refusal::Locked;
    else if (!checkBuy(p.price))
        p.refusal = Purchase::Refusal::Short;
    if (!p.bought()) return p;
    addMoney(-p.price);
    bought = FLAG_ON;
    culcMps();
    saveData();
    return p;
}

// The caller decides the pieces. A tap is not saved by itself: money, tapMakeMoney and tapCount go
// to the store with the next saveData, and the flush on an unlock brings just the arrays up to
// date.
Tap MainState::tap(double pieces) {
    Tap t;
    t.pieces = pieces;
    addMoney(pieces);
    addTapMakeMoney(pieces);
    // Counted before unlockFirst, so the very tap that reaches a threshold unlocks the item.
    addTapCount();
    t.unlockedItem = unlockFirst(*mainItemCheckFlgArray, gamePro.MAIN_ITEM_UNLOCK_NUM, tapCount);
    if (t.unlockedItem >= 0) flushRecord();
    return t;
}

// Turns New marks into Seen and returns which ones it turned, so the caller can still show them as
// new this once. A call that finds none does not flush.
MainState::SeenItems MainState::seeNewItems() {
    SeenItems seen;
    bool changed = false;
    for (std::size_t f = 0; f < FLOORS; ++f) {
        for (std::size_t i = 0; i < FLOOR_ITEMS; ++i) {
            std::int32_t& flag = (*floorItemCheckFlgArray)[f][i];
            if (checkOf(flag) != ItemCheck::New) continue;
            flag = stored(ItemCheck::Seen);
            seen.floorItems[f][i] = changed = true;
        }
    }
    // A main item waits at 1 until its predecessor is bought: showing it new before the player can
    // reach it would spend the mark on an item that stays out of reach.
    for (std::int32_t i = 0; i < MAIN_ITEM_MAX; ++i) {
        std::int32_t& flag = (*mainItemCheckFlgArray)[static_cast<std::size_t>(i)];
        if (checkOf(flag) != ItemCheck::New || !isAvailableMainItem(i)) continue;
        flag = stored(ItemCheck::Seen);
        seen.mainItems[static_cast<std::size_t>(i)] = changed = true;
    }
    if (changed) flushRecord();
    return seen;
}

// The saves, the pay for an absence and the fever check share this one stamp, so they agree with
// each other until the next one even though the clock moves on.
void MainState::stampNowTime() {
    nowTime = clock.nowMs();
}

void MainState::countMoneySave() {
    if (culcFlg != CulcStat::Done) return;
    // With a maximum of 3, three calls count up and the fourth saves and starts again from 0, so
    // the period is one call longer than the maximum.
    if (moneySaveCnt < MONEY_SAVE_CNT_MAX) {
        ++moneySaveCnt;
    } else {
        saveData();
        moneySaveCnt = 0;
    }
}

// --- Scripted runner -----------------------------------------------------------------------------

void MainState::printableFields(FieldList& fields) const {
    fields.add("money", money);
    fields.add("totalMakeMoney", totalMakeMoney);
    fields.add("moneyMax", moneyMax);
    fields.add("tapMakeMoney", tapMakeMoney);
    fields.add("tapCount", tapCount);
    fields.add("feverTimeNum", feverTimeNum);
    fields.add("feverTotalMoney", feverTotalMoney);
    fields.add("feverMoneyMax", feverMoneyMax);
    fields.add("mps", mps);
    // The arrays are dereferenced so that the list gets their contents and not the shared
    // pointers.
    fields.add("floorMpsArray", *floorMpsArray);
    fields.add("souchiNumArray", *souchiNumArray);
    fields.add("floorOpenFlgArray", *floorOpenFlgArray);
    fields.add("floorItemBuyFlgArray", *floorItemBuyFlgArray);
    fields.add("floorItemCheckFlgArray", *floorItemCheckFlgArray);
    fields.add("mainItemBuyFlgArray", *mainItemBuyFlgArray);
    fields.add("mainItemCheckFlgArray", *mainItemCheckFlgArray);
    fields.add("nowTime", nowTime);
    fields.add("lastTime", lastTime);
    fields.add("lastFeverTime", lastFeverTime);
    fields.add("feverInfoFlg", feverInfoFlg);
    fields.add("gameStartFlg", gameStartFlg);
    fields.add("tutoFlg", tutoFlg);
    fields.add("moneySaveCnt", moneySaveCnt);
    fields.add("culcFlg", culcFlg);
    // From here on come constants and catalogue values, not the player's progress.
    fields.add("FRAME_RATE", FRAME_RATE);
    fields.add("MAIN_MPS", MAIN_MPS);
    fields.add("MONEY_SAVE_CNT_MAX", MONEY_SAVE_CNT_MAX);
    fields.add("FEVER_KANKAKU_TIME", FEVER_KANKAKU_TIME);
    fields.add("MAIN_ITEM_MAX", MAIN_ITEM_MAX);
    fields.add("FLOOR_NUM_MAX", FLOOR_NUM_MAX);
    fields.add("FLOOR_ITEM_MAX", FLOOR_ITEM_MAX);
    fields.add("FLOOR_ITEM_MAGNI", gamePro.FLOOR_ITEM_MAGNI);
    fields.add("SOUCHI_MPS_ARRAY", gamePro.SOUCHI_MPS_ARRAY);
}

}  // namespace pelmo
