#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/GamePro.h"
#include "model/Purchase.h"
#include "model/SaveSchema.h"
#include "model/Tap.h"
#include "model/TutoStep.h"
#include "platform/core/FieldList.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/StoreOptions.h"

namespace pelmo {

class Clock;

// The economy and save-record half of the application object: every field of the game's progress,
// the constants of the economy, loading and saving of the record, and the arithmetic of pieces and
// rates. Main inherits it and adds start-up, screens and the frame loop.
class MainState {
public:
    // Takes the date of start-up from the clock and creates the per-floor and per-item arrays, all
    // zeros. The record `so` must already be open; nothing is read from it until loadSaveData().
    // The tables come from the library the game loaded (tests hand in the same ones).
    MainState(KeyValueStore& so, Clock& clock, GamePro gamePro);
    virtual ~MainState() = default;
    MainState(const MainState&) = delete;
    MainState& operator=(const MainState&) = delete;

    static constexpr std::int32_t FRAME_RATE = 24;
    static constexpr double MAIN_MPS = 0.6;  // pieces per second made even with no device
    static constexpr std::int32_t MONEY_SAVE_CNT_MAX = 24;
    static constexpr std::int32_t FEVER_KANKAKU_TIME = 2400000;  // ms between regular fever times
    static constexpr TutoStep TUTO_END = TutoStep::Finished;
    static constexpr double TIME_MONEY_MAX_MS = 1800000;  // offline earnings stop after 30 minutes
    static constexpr std::int32_t MAIN_ITEM_MAX = GamePro::MAIN_ITEM_MAX;
    static constexpr std::int32_t FLOOR_NUM_MAX = GamePro::FLOOR_NUM_MAX;
    static constexpr std::int32_t FLOOR_ITEM_MAX = GamePro::FLOOR_ITEM_MAX;
    // The most devices a floor holds: the largest count its record entry takes.
    static constexpr std::int32_t SOUCHI_NUM_MAX = static_cast<std::int32_t>(save::entry(save::Key::souchiNumArray).max);

    const GamePro gamePro;  // the economy's tables, as the library held them at start-up
    KeyValueStore& so;      // the save record, open for the life of the process
    Clock& clock;
    const double startTime;  // the date taken at start-up, ms since 1970

    // Pieces and totals.
    double money = 0;
    double totalMakeMoney = 0;
    double moneyMax = 0;
    double tapMakeMoney = 0;
    std::int32_t tapCount = 0;
    std::int32_t feverTimeNum = 0;
    double feverTotalMoney = 0;
    double feverMoneyMax = 0;
    double mps = 0;  // derived: recomputed by culcMps, never saved

    // The live arrays, shared with the screens; the save record's six array keys mirror them at
    // every flush (only MainState writes those keys). The objects themselves never change identity.
    const std::shared_ptr<std::vector<double>> floorMpsArray;  // derived, never saved
    const std::shared_ptr<IntArray> souchiNumArray;
    const std::shared_ptr<IntArray> floorOpenFlgArray;
    const std::shared_ptr<IntTable> floorItemBuyFlgArray;
    const std::shared_ptr<IntTable> floorItemCheckFlgArray;
    const std::shared_ptr<IntArray> mainItemBuyFlgArray;
    const std::shared_ptr<IntArray> mainItemCheckFlgArray;
    // What the flag arrays hold, as the record keeps them: a floor's open flag and an item's bought
    // flag are FLAG_ON or FLAG_OFF, an item's check flag is an ItemCheck. Loading clears anything else.
    static constexpr std::int32_t FLAG_OFF = 0, FLAG_ON = 1;
    static constexpr bool isOn(std::int32_t flag) { return flag == FLAG_ON; }
    // An item's check flag: still locked, unlocked and waiting in the shop to be shown as new, seen.
    enum class ItemCheck : std::int32_t { Locked = 0, New = 1, Seen = 2 };
    static constexpr ItemCheck checkOf(std::int32_t flag) { return static_cast<ItemCheck>(flag); }
    static constexpr std::int32_t stored(ItemCheck check) { return static_cast<std::int32_t>(check); }
    bool floorOpen(std::int32_t floor) const;
    bool floorItemBought(std::int32_t floor, std::int32_t item) const;
    bool mainItemBought(std::int32_t item) const;

    // Clock values, ms since 1970. nowTime starts at the date of start-up so that a save before
    // the first stamped frame does not record the year 1970.
    double nowTime;
    double lastTime = 0;
    // The fever's timetable as the record keeps it: the last regular start, and whether the due one
    // has been announced. Only the fever time (FeverTime) moves them.
    double lastFeverTime = 0;
    bool feverInfoFlg = false;

    bool gameStartFlg = false;  // production has begun, from the tutorial's tapping step on (saved)
    TutoStep tutoFlg = TutoStep::FirstPop;
    std::int32_t moneySaveCnt = 0;
    // The offline earnings of a start or a return: waiting for a screen's frame, being computed
    // under the cover, paid. None is the state before the first start's gate.
    enum class CulcStat : std::int32_t { None = 0, Pending = 1, Computing = 2, Done = 3 };
    CulcStat culcFlg = CulcStat::Pending;

    // What the save record's store is told of it: initFlg marks a real record, and a message about
    // a backup says how many pieces it holds.
    static StoreOptions storeOptions();

    // What loading found wrong in the record and mended (one line each); also printed to stderr.
    std::vector<std::string> repairs;
    void repair(std::string message);

    // --- Save record -------------------------------------------------------------------------

    // A key is present when it holds a value other than the text "undefined".
    bool isPresent(const std::string& key) const;
    // A present number or integer, finite, or a text that reads whole as one ("500", "1.5");
    // other text, arrays, NaN and infinities answer nullopt.
    std::optional<double> readNumber(const std::string& key) const;
    // readNumber truncated toward zero and held within the 32-bit range.
    std::optional<std::int32_t> readInt(const std::string& key) const;
    // The stored value when it reads as a number (an integer) of at least the key's smallest,
    // else the key's fallback (both from the save schema).
    double loadNumber(save::Key key) const;
    std::int32_t loadInt(save::Key key) const;
    // True only when the stored soundNg is present and equal to 1.
    bool readSoundNg() const;
    // Writes a scalar key in the type the schema gives it, without a flush.
    void write(save::Key key, double value);

    // Every key whose stored value cannot be read as what the key holds (text in a number key, a
    // NaN, a number where a list belongs) takes the newest backup's readable value for it, and is
    // named in `repairs` either way. Runs once, before anything else reads the record; a record that
    // is no game's yet (no initFlg, not even an unreadable one) starts over and is left alone.
    void mendUnreadable();

    // True when initFlg is present and, read as an integer, at least 1.
    bool isCreated() const;
    // Loads the progress, or creates the record on the first run. True when it was the first run.
    bool loadSaveData();

    void saveData();
    void saveFloorOpenFlg();
    void savefloorLv();
    void saveFloorItemBuyFlg();
    void saveMainItemBuyFlg();
    void saveFloorItemCheckFlg();
    void saveMainItemCheckFlg();
    void saveLastFeverTime();
    void saveFeverInfoFlg();
    void saveTutoFlg();
    // Writes the six live arrays as they stand (once loading has bound them) and flushes; a flush
    // the disk refuses is ignored, its values go out with the next one.
    void flushRecord();

    // Whole seconds since 1970, truncated.
    std::int64_t nowSeconds() const;
    // The 32-bit integer lastAppData holds for a time in seconds: its low 32 bits, so that it goes on
    // counting (through the negative numbers) after January 2038.
    static std::int32_t lowSeconds(std::int64_t seconds);
    // Writes lastAppData = lowSeconds(nowSeconds()), without a flush.
    void writeLastAppData();
    // Seconds since the stored lastAppData (0 when there is none).
    std::int64_t secondsAway() const;

    // --- Economy -----------------------------------------------------------------------------

    void addMoney(double amount);
    bool checkBuy(double price) const { return price <= money; }
    void culcFloorMps(std::int32_t floor);
    void culcMps();
    void addMpfMoney() { addMoney(mps / FRAME_RATE); }
    void addTapCount();
    void addTapMakeMoney(double amount);
    void addFeverTimeNum();
    void addfeverTotalMoney(double amount);
    // Main item i can be had once its predecessor is bought (item 0 always).
    bool isAvailableMainItem(std::int32_t itemNo) const;
    // Main item i is unlocked once the tap count reaches its threshold.
    bool isUnlockMainItem(std::int32_t itemNo) const;
    // Floor item i of floor f is unlocked once the floor's devices reach its threshold.
    bool isUnlockFloorItem(std::int32_t floorNo, std::int32_t itemNo) const;
    // Some item waits in the shop to be shown as new: a floor item's check flag at 1, or a main
    // item's at 1 once the item is available.
    bool itemWaitsInShop() const;
    // Pieces one tap earns: the factor of the highest bought main item (they replace each other), 1
    // with none bought.
    std::int32_t tapPieces() const;

    // --- Transactions ------------------------------------------------------------------------
    // Each carries out the whole of one act of the player, refusing it or doing all of it: the
    // price, the pieces, the flags, the rates, what it unlocks, and one flush of the record.

    // The next device of a floor at its price; the first one opens the floor. Unlocks at most one
    // floor item, the lowest whose threshold the new count reaches.
    Purchase buyDevice(std::int32_t floor);
    // Floor item `item` of an open floor, once unlocked; it multiplies the floor's rate at once.
    Purchase buyFloorItem(std::int32_t floor, std::int32_t item);
    // Main item `item`, once available and unlocked; the pieces per tap follow when the game
    // screen is next built.
    Purchase buyMainItem(std::int32_t item);
    // One tap earning `pieces`: the pieces, the tap totals and count, and at most one main item
    // unlocked (flushed then; a tap alone waits for the periodic save).
    Tap tap(double pieces);
    // The shop shows the items that waited as new, once: their check flags move from 1 to 2 (a main
    // item only once it is available), flushed when any moved. Which ones moved.
    struct SeenItems {
        GamePro::PerFloorItem<bool> floorItems{};
        GamePro::PerMainItem<bool> mainItems{};
    };
    SeenItems seeNewItems();
    void culcTimeMoney();
    bool checkFeverTime() const;
    void startGame();

    // Frame-loop pieces: stamp nowTime with the clock; count towards the periodic save, which
    // falls on every 25th frame once the offline earnings are paid (culcFlg Done).
    void stampNowTime();
    void countMoneySave();

    // --- Scripted runner ---------------------------------------------------------------------

    // The fields and constants the scripted runner prints, by name; Main lists its own before these.
    virtual void printableFields(FieldList& fields) const;
    // One of them as text: numbers in shortest form, integers as integers, arrays as compact JSON;
    // nullopt for a name that none lists.
    std::optional<std::string> fieldText(std::string_view name) const { return pelmo::fieldText(*this, name); }

private:
    // Raises the first check flag still at 0 whose threshold `reached` meets; its index, or -1.
    static std::int32_t unlockFirst(IntArray& check, std::span<const std::int32_t> thresholds, std::int32_t reached);
    template <typename T>
    void writeIfChanged(save::Key key, const T& live);
    void writeArrays();
    void createRecord();
    void loadRecord();

    bool arraysBound_ = false;  // the array keys mirror the live arrays only after loading
    bool mended_ = false;
};

}  // namespace pelmo
