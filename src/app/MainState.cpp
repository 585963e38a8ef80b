/*
 * Keeps the game's progress in live fields and arrays and mirrors it in a key-value save record.
 * At the start the record is either created or read and mended; only after that do flushes copy
 * the arrays into it. Rates flow one way: the counts and bought flags of a floor give its rate,
 * the floor rates add up to mps, and mps pays for the time away. The time rules compare against
 * nowTime, a stamp taken from the clock, so it has to be refreshed before they are asked. Sums are
 * held at finite values, because the number reader refuses infinity. A table at the end turns live
 * fields into text by name.
 */
#include "app/MainState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <limits>

#include "platform/core/Clock.h"
#include "platform/core/NumberText.h"
#include "platform/store/ValueCodec.h"

namespace pelmo {

namespace {

// Key names, made once: the periodic save writes them every 25th frame.
const std::string kInitFlg = "initFlg";
const std::string kMoney = "money";
const std::string kTapCount = "tapCount";
const std::string kTotalMakeMoney = "totalMakeMoney";
const std::string kMoneyMax = "moneyMax";
const std::string kTapMakeMoney = "tapMakeMoney";
const std::string kLastTime = "lastTime";
const std::string kGameStartFlg = "gameStartFlg";
const std::string kTutoFlg = "tutoFlg";
const std::string kLastFeverTime = "lastFeverTime";
const std::string kFeverInfoFlg = "feverInfoFlg";
const std::string kFeverTimeNum = "feverTimeNum";
const std::string kFeverTotalMoney = "feverTotalMoney";
const std::string kFeverMoneyMax = "feverMoneyMax";
const std::string kFloorOpenFlgArray = "floorOpenFlgArray";
const std::string kSouchiNumArray = "souchiNumArray";
const std::string kFloorItemBuyFlgArray = "floorItemBuyFlgArray";
const std::string kFloorItemCheckFlgArray = "floorItemCheckFlgArray";
const std::string kMainItemBuyFlgArray = "mainItemBuyFlgArray";
const std::string kMainItemCheckFlgArray = "mainItemCheckFlgArray";
const std::string kSoundNg = "soundNg";
const std::string kLastAppData = "lastAppData";

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
// The repair messages in loadRecord spell these sizes out as 13, 3 and 4, so a change in GamePro
// needs those texts changed too.
constexpr std::size_t kFloors = GamePro::FLOOR_NUM_MAX;
constexpr std::size_t kFloorItems = GamePro::FLOOR_ITEM_MAX;
constexpr std::size_t kMainItems = GamePro::MAIN_ITEM_MAX;

// Largest values the flag arrays may hold: buy and open flags are 0 or 1, check flags 0, 1 or 2.
constexpr std::int32_t kFlagMax = 1;
constexpr std::int32_t kCheckFlagMax = 2;

// A sum of pieces held at the largest finite number, so a total never becomes infinity (which the
// record could not load back).
double saturatingAdd(double total, double amount) {
    // Two large finite numbers can add up to infinity: DBL_MAX + DBL_MAX gives DBL_MAX here. NaN
    // passes through unchanged, so the callers turn it away first.
    const double sum = total + amount;
    return std::isinf(sum) && sum > 0 ? DBL_MAX : sum;
}

// Words for the repair messages. The case numbers are positions in StoreValue's list of
// alternatives, so a reordering there must be followed here.
std::string kindOf(const StoreValue& value) {
    switch (value.index()) {
        case 0: return "a number";
        case 1: return "an integer";
        case 2: return "a list of integers";
        case 3: return "a table of integers";
        default: return "text";
    }
}

// With the largest 32-bit value as the limit no entry can lie above it, so only negative entries
// can have been cleared and the text names just that side.
std::string rangeText(std::int32_t max) {
    return max == kInt32Max ? "below 0" : "outside 0 to " + std::to_string(max);
}

// Sets entries below 0 or above `max` to 0; true when any was.
// The whole part as a 32-bit integer; what lies beyond (NaN too) takes the nearer end, NaN the top.
std::int32_t wholeInt32(double value) {
    // Casting a double that does not fit into an int32 is undefined, so both ends are settled
    // before the cast. The first test is a negated "less than" because comparisons with NaN are
    // false, which sends NaN to the top. Examples: -3.7 gives -3, and 3e9 gives 2147483647.
    const double whole = std::trunc(value);
    if (!(whole < static_cast<double>(kInt32Max))) return kInt32Max;
    if (whole <= static_cast<double>(kInt32Min)) return kInt32Min;
    return static_cast<std::int32_t>(whole);
}

// Mends the list in place. An entry that is too large goes to 0 and is not held at the limit: with
// max 2, the list 1, 5, -1 becomes 1, 0, 0.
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
    // The call stands left of the || so that it runs for every row; the other way round, the rows
    // after the first mended one would be skipped.
    for (IntArray& row : rows) changed = clearOutOfRange(row, max) || changed;
    return changed;
}

// The record's own compact JSON, as the store writes it.
std::string jsonList(const IntArray& values) {
    std::string out;
    encodeIntArray(values, out);
    return out;
}

std::string jsonTable(const IntTable& rows) {
    std::string out;
    encodeIntTable(rows, out);
    return out;
}

template <typename Numbers>
std::string jsonNumbers(const Numbers& values) {
    // Takes any range whose elements convert to double, so the live floor rates and the constant
    // tables share it.
    std::string out = "[";
    bool first = true;
    for (auto v : values) {
        if (!first) out += ',';
        first = false;
        out += shortestNumber(static_cast<double>(v));
    }
    return out + "]";
}

std::string num(double v) {
    return shortestNumber(v);
}
std::string integer(std::int32_t v) {
    return std::to_string(v);
}

}  // namespace

// The arrays get their full size, filled with zeros, before anything is loaded, so they can be
// indexed from the start. Loading assigns into these shared arrays and leaves the pointers alone,
// so another holder of a pointer sees the loaded values. Members are initialised in the order the
// class declares them, so startTime must be declared before nowTime, which copies it.
MainState::MainState(KeyValueStore& so, Clock& clock)
    : so(so),
      clock(clock),
      startTime(clock.nowMs()),
      floorMpsArray(std::make_shared<std::vector<double>>(kFloors, 0.0)),
      souchiNumArray(std::make_shared<IntArray>(kFloors, 0)),
      floorOpenFlgArray(std::make_shared<IntArray>(kFloors, 0)),
      floorItemBuyFlgArray(std::make_shared<IntTable>(kFloors, IntArray(kFloorItems, 0))),
      floorItemCheckFlgArray(std::make_shared<IntTable>(kFloors, IntArray(kFloorItems, 0))),
      mainItemBuyFlgArray(std::make_shared<IntArray>(kMainItems, 0)),
      mainItemCheckFlgArray(std::make_shared<IntArray>(kMainItems, 0)),
      nowTime(startTime) {}

// --- Save record ---------------------------------------------------------------------------------

bool MainState::isPresent(const std::string& key) const {
    // A key holding the text "undefined" counts as absent. Other text counts as present and is
    // left for the loaders to reject by its kind.
    const std::optional<StoreValue> value = so.get(key);
    if (!value) return false;
    const std::string* text = std::get_if<std::string>(&*value);
    return text == nullptr || *text != "undefined";
}

// Accepts a stored integer or a finite double. A missing key, another kind of value, infinity and
// NaN all give no value, so callers need only one test.
std::optional<double> MainState::readNumber(const std::string& key) const {
    const StoreValue* value = so.peek(key);
    if (!value) return std::nullopt;
    if (const std::int32_t* i = std::get_if<std::int32_t>(value)) return static_cast<double>(*i);
    if (const double* d = std::get_if<double>(value); d != nullptr && std::isfinite(*d)) return *d;
    return std::nullopt;
}

// Reads through double, which holds each 32-bit integer exactly. A fraction is dropped (3.9 gives
// 3) and a number too large is held at the end of the range.
std::optional<std::int32_t> MainState::readInt(const std::string& key) const {
    const std::optional<double> value = readNumber(key);
    if (!value) return std::nullopt;
    return wholeInt32(*value);
}

// A value below min gives the fallback, not min: with min 1 and fallback 0, a stored 0.5 loads as
// 0.
double MainState::loadNumber(const std::string& key, double min, double fallback) const {
    const std::optional<double> value = readNumber(key);
    return value && *value >= min ? *value : fallback;
}

std::int32_t MainState::loadInt(const std::string& key, std::int32_t min, std::int32_t fallback) const {
    const std::optional<std::int32_t> value = readInt(key);
    return value && *value >= min ? *value : fallback;
}

// Compares the number as stored, without dropping a fraction, so exactly 1 gives 1 and anything
// else, a missing key included, gives 0.
std::int32_t MainState::readSoundNg() const {
    const std::optional<double> value = readNumber(kSoundNg);
    return value && *value == 1 ? 1 : 0;
}

// createRecord sets this key after the others, so a record without it counts as unfinished and is
// made anew.
bool MainState::isCreated() const {
    const std::optional<std::int32_t> value = readInt(kInitFlg);
    return value && *value >= 1;
}

// True means that a new record was made, false that an existing one was read.
bool MainState::loadSaveData() {
    if (isCreated()) {
        loadRecord();
        return false;
    }
    createRecord();
    return true;
}

// The message is printed before it is moved into the list, as it may be empty after the move.
void MainState::repair(std::string message) {
    std::cerr << "pelmo: save record: " << message << '\n';
    repairs.push_back(std::move(message));
}

void MainState::createRecord() {
    // Back-dates the last fever so that the next is due 60,000 ms after the start: checkFeverTime
    // asks whether lastFeverTime + FEVER_KANKAKU_TIME <= nowTime, which here comes to startTime +
    // 60000 <= nowTime. The tutorial must be over as well.
    lastFeverTime = startTime - FEVER_KANKAKU_TIME + 60000;
    // Progress restarts: a stale key left by an unfinished record would otherwise be read back on
    // the next start, once initFlg is set.
    for (const std::string* key : {&kTotalMakeMoney, &kMoneyMax, &kTapMakeMoney, &kLastTime, &kGameStartFlg, &kTutoFlg, &kFeverTimeNum,
                                   &kFeverTotalMoney, &kFeverMoneyMax})
        so.remove(*key);
    // The keys removed above need no value here, since loadRecord reads a missing number or count
    // as 0.
    so.set(kMoney, money);
    so.set(kTapCount, tapCount);
    so.set(kLastFeverTime, lastFeverTime);
    so.set(kFeverInfoFlg, feverInfoFlg);
    arraysBound_ = true;
    writeArrays();
    // Goes in after all the other keys, because isCreated takes it as the sign of a complete
    // record.
    so.set(kInitFlg, 1);
    (void)so.flush();
}

void MainState::loadRecord() {
    // A count key loads when present and at least 1; a value above its largest meaningful one is
    // held there (a flag at 1, the tutorial at its last step).
    auto loadCount = [this](const std::string& key, std::int32_t max) {
        // The first test below cannot notice an oversized value when max is the 32-bit limit,
        // since loadInt has already held it there. The stored number is therefore looked at again:
        // 3e9 loads as 2147483647, which is not above max, but 3e9 itself is, so the repair is
        // reported.
        const std::int32_t value = loadInt(key, 1, 0);
        if (value > max || (max == kInt32Max && readNumber(key).value_or(0) > kInt32Max)) {
            repair(key + " is " + shortestNumber(*readNumber(key)) + ", above its largest value " + std::to_string(max) + "; using " +
                   std::to_string(max));
            // Only the live value is held down here; the record keeps the old number until that
            // key is next saved.
            return max;
        }
        return value;
    };

    // The plain numbers load without a repair message: missing, of another kind or below 1, they
    // start at 0.
    money = loadNumber(kMoney, 1, 0);
    tapCount = loadCount(kTapCount, kInt32Max);
    feverInfoFlg = loadCount(kFeverInfoFlg, 1);
    lastFeverTime = loadNumber(kLastFeverTime, 1, 0);
    totalMakeMoney = loadNumber(kTotalMakeMoney, 1, 0);
    moneyMax = loadNumber(kMoneyMax, 1, 0);
    tapMakeMoney = loadNumber(kTapMakeMoney, 1, 0);
    feverTimeNum = loadCount(kFeverTimeNum, kInt32Max);
    feverTotalMoney = loadNumber(kFeverTotalMoney, 1, 0);
    feverMoneyMax = loadNumber(kFeverMoneyMax, 1, 0);
    lastTime = loadNumber(kLastTime, 1, 0);
    gameStartFlg = loadCount(kGameStartFlg, 1);
    tutoFlg = loadCount(kTutoFlg, TUTO_END);

    // Turns the text "undefined" into no value, so the loaders report such a key as missing and
    // not as the wrong kind.
    auto stored = [this](const std::string& key) { return isPresent(key) ? so.get(key) : std::nullopt; };

    // What every array loader ends with: entries outside 0..max start at 0, and a value that had to
    // be mended is written back.
    auto mended = [&](const std::string& key, auto& out, std::int32_t max, bool rewrite) {
        // Serves lists and tables alike through the two overloads of clearOutOfRange. An array
        // that needed no mending is not set again.
        if (clearOutOfRange(out, max)) {
            repair(key + " has entries " + rangeText(max) + "; those start at 0");
            rewrite = true;
        }
        if (rewrite) so.set(key, out);
    };

    // A per-floor list: widened with zeros or cut to 13 floors.
    auto floorList = [&](const std::string& key, std::int32_t max) {
        // Starts from zeros with a rewrite planned; only a stored list of exactly the right length
        // calls the rewrite off.
        IntArray out(kFloors, 0);
        bool rewrite = true;
        const std::optional<StoreValue> value = stored(key);
        if (!value) {
            repair(key + " is missing; every floor starts at 0");
        } else if (const IntArray* list = std::get_if<IntArray>(&*value)) {
            if (list->size() == kFloors) {
                out = *list;
                rewrite = false;
            } else {
                // Keeps the floors both lengths share: a stored list of 10 fills floors 0 to 9 and
                // leaves three at 0, while one of 15 loses its last two. The new shape is written
                // back without a message.
                std::copy_n(list->begin(), std::min(list->size(), kFloors), out.begin());
            }
        } else {
            repair(key + " holds " + kindOf(*value) + ", not a list of 13 integers; every floor starts at 0");
        }
        mended(key, out, max, rewrite);
        return out;
    };

    // A per-item table: 13 floors of 3 items; a table of 13 floors keeps its rows, a short row is
    // filled up so that every item can be looked up.
    auto floorTable = [&](const std::string& key, std::int32_t max) {
        IntTable out(kFloors, IntArray(kFloorItems, 0));
        bool rewrite = true;
        const std::optional<StoreValue> value = stored(key);
        if (!value) {
            repair(key + " is missing; no floor item is counted");
        } else if (const IntTable* table = std::get_if<IntTable>(&*value)) {
            if (table->size() == kFloors) {
                // Rows longer than 3 stay whole in this branch; only short ones are changed.
                out = *table;
                rewrite = false;
                std::string shortFloors;
                for (std::size_t i = 0; i < kFloors; ++i) {
                    if (out[i].size() < kFloorItems) {
                        // Gathers the floor numbers, counted from 0, so that one message covers
                        // them all, as in "0, 4".
                        shortFloors += (shortFloors.empty() ? "" : ", ") + std::to_string(i);
                        out[i].resize(kFloorItems, 0);
                        rewrite = true;
                    }
                }
                if (!shortFloors.empty())
                    repair(key + " has fewer than 3 items on floors " + shortFloors + "; the missing ones start at 0");
            } else {
                // With another number of floors the table is rebuilt: the rows both sizes share
                // are copied, up to 3 items in each, and the rest stay 0.
                for (std::size_t i = 0; i < std::min(table->size(), kFloors); ++i)
                    std::copy_n((*table)[i].begin(), std::min((*table)[i].size(), kFloorItems), out[i].begin());
            }
        } else {
            repair(key + " holds " + kindOf(*value) + ", not a table of 13 × 3 integers; no floor item is counted");
        }
        mended(key, out, max, rewrite);
        return out;
    };

    // A main-item list is taken as stored; a short one is filled up to the 4 items.
    auto mainList = [&](const std::string& key, std::int32_t max) {
        IntArray out(kMainItems, 0);
        bool rewrite = true;
        const std::optional<StoreValue> value = stored(key);
        if (!value) {
            repair(key + " is missing; no main item is counted");
        } else if (const IntArray* list = std::get_if<IntArray>(&*value)) {
            // A list longer than 4 keeps its extra entries, and the range check in mended covers
            // those too.
            out = *list;
            rewrite = false;
            if (out.size() < kMainItems) {
                repair(key + " has " + std::to_string(out.size()) + " items instead of 4; the missing ones start at 0");
                out.resize(kMainItems, 0);
                rewrite = true;
            }
        } else {
            repair(key + " holds " + kindOf(*value) + ", not a list of 4 integers; no main item is counted");
        }
        mended(key, out, max, rewrite);
        return out;
    };

    *floorItemBuyFlgArray = floorTable(kFloorItemBuyFlgArray, kFlagMax);
    *floorItemCheckFlgArray = floorTable(kFloorItemCheckFlgArray, kCheckFlagMax);
    *floorOpenFlgArray = floorList(kFloorOpenFlgArray, kFlagMax);
    *souchiNumArray = floorList(kSouchiNumArray, kInt32Max);
    *mainItemBuyFlgArray = mainList(kMainItemBuyFlgArray, kFlagMax);
    *mainItemCheckFlgArray = mainList(kMainItemCheckFlgArray, kCheckFlagMax);

    // From here on flushRecord may write the arrays. A flush before this point would replace the
    // stored lists with the constructor's zeros.
    arraysBound_ = true;
}

template <typename T>
void MainState::writeIfChanged(const std::string& key, const T& live) {
    // Copying an array into the record allocates; most flushes find nothing changed.
    const StoreValue* stored = so.peek(key);
    // The kind is tested before std::get, which throws on a mismatch. A key holding another kind
    // is simply overwritten.
    if (stored && std::holds_alternative<T>(*stored) && std::get<T>(*stored) == live) return;
    so.set(key, live);
}

// Nothing marks an array as changed when its entries are altered, so all six are compared with the
// record at each flush.
void MainState::writeArrays() {
    writeIfChanged(kFloorOpenFlgArray, *floorOpenFlgArray);
    writeIfChanged(kSouchiNumArray, *souchiNumArray);
    writeIfChanged(kFloorItemBuyFlgArray, *floorItemBuyFlgArray);
    writeIfChanged(kFloorItemCheckFlgArray, *floorItemCheckFlgArray);
    writeIfChanged(kMainItemBuyFlgArray, *mainItemBuyFlgArray);
    writeIfChanged(kMainItemCheckFlgArray, *mainItemCheckFlgArray);
}

// Until the arrays are loaded or created, only the keys already set in the record are flushed.
void MainState::flushRecord() {
    if (arraysBound_) writeArrays();
    (void)so.flush();
}

void MainState::saveData() {
    so.set(kMoney, money);
    so.set(kTotalMakeMoney, totalMakeMoney);
    so.set(kMoneyMax, moneyMax);
    so.set(kTapMakeMoney, tapMakeMoney);
    so.set(kTapCount, tapCount);
    // culcTimeMoney counts the time away from this moment, so a stale nowTime here would make the
    // next payment cover too long a time.
    lastTime = nowTime;
    so.set(kLastTime, lastTime);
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

// Restarts the wait: checkFeverTime stays false until nowTime has moved on by FEVER_KANKAKU_TIME.
void MainState::saveLastFeverTime() {
    lastFeverTime = nowTime;
    so.set(kLastFeverTime, lastFeverTime);
    flushRecord();
}

void MainState::saveFeverInfoFlg() {
    so.set(kFeverInfoFlg, feverInfoFlg);
    flushRecord();
}

// The items open in a chain: item 0 is available from the start, and item 2 needs item 1 bought.
// The range check comes first because i - 1 is used as an index.
bool MainState::isAvailableMainItem(std::int32_t i) const {
    if (!GamePro::isMainItem(i)) return false;
    return i == 0 || (*mainItemBuyFlgArray)[static_cast<std::size_t>(i - 1)] == 1;
}

// Looks only at the number of taps, and reaching the threshold exactly is enough. Whether the item
// before was bought is isAvailableMainItem's question.
bool MainState::isUnlockMainItem(std::int32_t i) const {
    if (!GamePro::isMainItem(i)) return false;
    return tapCount >= GamePro::MAIN_ITEM_UNLOCK_NUM[static_cast<std::size_t>(i)];
}

void MainState::saveTutoFlg() {
    so.set(kTutoFlg, tutoFlg);
    flushRecord();
}

// Asks the clock itself, not the nowTime stamp, and drops the part below a second: 1,999 ms gives
// 1.
std::int32_t MainState::nowSeconds() const {
    return wholeInt32(clock.nowMs() / 1000);
}

// Sets the key without flushing, so the value goes out with the next flush.
void MainState::writeLastAppData() {
    so.set(kLastAppData, nowSeconds());
}

// --- Economy -------------------------------------------------------------------------------------

void MainState::addMoney(double amount) {
    if (std::isnan(amount)) return;  // nothing sensible to add; keeps money a number
    // An amount of zero or more is a gain and also feeds the total and the highest balance. The
    // limit test below subtracts from DBL_MAX because money + amount could already have become
    // infinity.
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
        // Spending leaves the total and the highest balance alone. A spend larger than the balance
        // is not refused but stops at 0: 100 with -150 added ends at 0, so a caller must check the
        // price beforehand.
        money += amount;
        if (money < 0) money = 0;
    }
}

// Refreshes the stored rate of one floor and leaves mps as it was, so culcMps has to follow. A
// number that is no floor is ignored.
void MainState::culcFloorMps(std::int32_t floor) {
    if (!GamePro::isFloor(floor)) return;
    const auto f = static_cast<std::size_t>(floor);
    // Loading gives every array its full shape; the checks only keep a screen's slip from reading past it.
    if (f >= souchiNumArray->size() || f >= floorItemBuyFlgArray->size() || f >= floorMpsArray->size()) return;
    // Base rate times count, then times the factor of each bought item, so the factors multiply
    // together: a base of 2 with a count of 5 and bought factors of 2 and 3 gives 2 × 5 × 2 × 3 =
    // 60.
    double rate = SOUCHI_MPS_ARRAY[f] * (*souchiNumArray)[f];
    const IntArray& bought = (*floorItemBuyFlgArray)[f];
    for (std::size_t i = 0; i < kFloorItems && i < bought.size(); ++i)
        if (bought[i] == 1) rate *= FLOOR_ITEM_MAGNI[i];
    (*floorMpsArray)[f] = rate;
}

// Adds up the stored floor rates without working them out again. Loading does not fill them, so
// after a load culcFloorMps must run for the floors before this total means anything.
void MainState::culcMps() {
    double total = MAIN_MPS;
    for (double floorRate : *floorMpsArray) total += floorRate;
    mps = total;
}

// Stops at the top, since going past it would overflow a signed integer. The count reaches the
// record with saveData.
void MainState::addTapCount() {
    if (tapCount < kInt32Max) ++tapCount;
}

void MainState::addTapMakeMoney(double amount) {
    // A single NaN would turn the total into NaN for good, as any sum with NaN is NaN.
    if (std::isnan(amount)) return;
    tapMakeMoney = saturatingAdd(tapMakeMoney, amount);
}

void MainState::addFeverTimeNum() {
    if (feverTimeNum < kInt32Max) ++feverTimeNum;
    so.set(kFeverTimeNum, feverTimeNum);
    flushRecord();
}

void MainState::addfeverTotalMoney(double amount) {
    if (std::isnan(amount)) return;
    feverTotalMoney = saturatingAdd(feverTotalMoney, amount);
    // The largest single amount, not a running sum. An infinite amount is held at DBL_MAX so that
    // it can be loaded back.
    if (feverMoneyMax < amount) feverMoneyMax = std::min(amount, DBL_MAX);
    so.set(kFeverTotalMoney, feverTotalMoney);
    so.set(kFeverMoneyMax, feverMoneyMax);
}

void MainState::culcTimeMoney() {
    // Needs a fresh nowTime and an mps already worked out. The time is held between 0 and
    // TIME_MONEY_MAX_MS, so a clock set back pays nothing. Time away earns half the rate: an mps
    // of 10 over 60,000 ms gives 10 × 60000 / 1000 / 2 = 300.
    double away = nowTime - lastTime;
    if (away > TIME_MONEY_MAX_MS) away = TIME_MONEY_MAX_MS;
    if (away < 0) away = 0;
    addMoney(mps * away / 1000 / 2);
    // Saving moves lastTime up to nowTime, so a second call with the same stamp pays nothing more.
    saveData();
}

bool MainState::checkFeverTime() const {
    if (tutoFlg < TUTO_END) return false;
    // The moment the wait ends counts as due. The answer changes only when nowTime is stamped
    // again.
    return lastFeverTime + FEVER_KANKAKU_TIME <= nowTime;
}

void MainState::startGame() {
    gameStartFlg = 1;
    so.set(kGameStartFlg, gameStartFlg);
    flushRecord();
    saveData();
    // countMoneySave does nothing while culcFlg has another value, so this lets the periodic save
    // begin.
    culcFlg = 3;
}

// The time rules read this stamp and not the clock, so calculations between two stamps agree on
// one moment.
void MainState::stampNowTime() {
    nowTime = clock.nowMs();
}

void MainState::countMoneySave() {
    if (culcFlg != 3) return;
    // The call that finds the counter full does the saving and is not counted itself: with a
    // maximum of 24, calls 1 to 24 count up and the 25th saves.
    if (moneySaveCnt < MONEY_SAVE_CNT_MAX) {
        ++moneySaveCnt;
    } else {
        saveData();
        moneySaveCnt = 0;
    }
}

// --- Scripted runner -----------------------------------------------------------------------------

std::optional<std::string> MainState::fieldText(std::string_view name) const {
    struct Field {
        std::string_view name;
        std::string (*text)(const MainState&);
    };
    // Built on the first call and then kept. The lambdas capture nothing, which is what lets them
    // convert to plain function pointers; they take the state as an argument instead.
    static const Field fields[] = {
        {"money", [](const MainState& m) { return num(m.money); }},
        {"totalMakeMoney", [](const MainState& m) { return num(m.totalMakeMoney); }},
        {"moneyMax", [](const MainState& m) { return num(m.moneyMax); }},
        {"tapMakeMoney", [](const MainState& m) { return num(m.tapMakeMoney); }},
        {"tapCount", [](const MainState& m) { return integer(m.tapCount); }},
        {"feverTimeNum", [](const MainState& m) { return integer(m.feverTimeNum); }},
        {"feverTotalMoney", [](const MainState& m) { return num(m.feverTotalMoney); }},
        {"feverMoneyMax", [](const MainState& m) { return num(m.feverMoneyMax); }},
        {"mps", [](const MainState& m) { return num(m.mps); }},
        {"floorMpsArray", [](const MainState& m) { return jsonNumbers(*m.floorMpsArray); }},
        {"souchiNumArray", [](const MainState& m) { return jsonList(*m.souchiNumArray); }},
        {"floorOpenFlgArray", [](const MainState& m) { return jsonList(*m.floorOpenFlgArray); }},
        {"floorItemBuyFlgArray", [](const MainState& m) { return jsonTable(*m.floorItemBuyFlgArray); }},
        {"floorItemCheckFlgArray", [](const MainState& m) { return jsonTable(*m.floorItemCheckFlgArray); }},
        {"mainItemBuyFlgArray", [](const MainState& m) { return jsonList(*m.mainItemBuyFlgArray); }},
        {"mainItemCheckFlgArray", [](const MainState& m) { return jsonList(*m.mainItemCheckFlgArray); }},
        {"nowTime", [](const MainState& m) { return num(m.nowTime); }},
        {"lastTime", [](const MainState& m) { return num(m.lastTime); }},
        {"lastFeverTime", [](const MainState& m) { return num(m.lastFeverTime); }},
        {"feverInfoFlg", [](const MainState& m) { return integer(m.feverInfoFlg); }},
        {"snsFeverFlg", [](const MainState& m) { return integer(m.snsFeverFlg); }},
        {"gameStartFlg", [](const MainState& m) { return integer(m.gameStartFlg); }},
        {"tutoFlg", [](const MainState& m) { return integer(m.tutoFlg); }},
        {"moneySaveCnt", [](const MainState& m) { return integer(m.moneySaveCnt); }},
        {"culcFlg", [](const MainState& m) { return integer(m.culcFlg); }},
        {"FRAME_RATE", [](const MainState&) { return integer(FRAME_RATE); }},
        {"MAIN_MPS", [](const MainState&) { return num(MAIN_MPS); }},
        {"MONEY_SAVE_CNT_MAX", [](const MainState&) { return integer(MONEY_SAVE_CNT_MAX); }},
        {"FEVER_KANKAKU_TIME", [](const MainState&) { return integer(FEVER_KANKAKU_TIME); }},
        {"MAIN_ITEM_MAX", [](const MainState&) { return integer(MAIN_ITEM_MAX); }},
        {"FLOOR_NUM_MAX", [](const MainState&) { return integer(FLOOR_NUM_MAX); }},
        {"FLOOR_ITEM_MAX", [](const MainState&) { return integer(FLOOR_ITEM_MAX); }},
        {"FLOOR_ITEM_MAGNI", [](const MainState&) { return jsonNumbers(FLOOR_ITEM_MAGNI); }},
        {"SOUCHI_MPS_ARRAY", [](const MainState&) { return jsonNumbers(SOUCHI_MPS_ARRAY); }},
    };
    // The values are the live ones, which may be newer than the record. The name must match
    // exactly, and an unknown one gives no value.
    for (const Field& field : fields)
        if (field.name == name) return field.text(*this);
    return std::nullopt;
}

}  // namespace pelmo
