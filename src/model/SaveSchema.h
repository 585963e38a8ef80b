#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "platform/store/KeyValueStore.h"

namespace pelmo::save {

// What a key holds in the record: a 64-bit float, a 32-bit integer, a list or a table of integers,
// or text.
enum class Stored : std::uint8_t { Number, Integer, IntList, IntTable, Text };

// Every key of the save record. Nothing reads or writes a key by a name of its own: the names,
// types, ranges and fallbacks all come from the table below.
enum class Key : std::uint8_t {
    // Progress.
    initFlg,
    money,
    tapCount,
    totalMakeMoney,
    moneyMax,
    tapMakeMoney,
    lastTime,
    gameStartFlg,
    tutoFlg,
    lastFeverTime,
    feverInfoFlg,
    feverTimeNum,
    feverTotalMoney,
    feverMoneyMax,
    floorOpenFlgArray,
    souchiNumArray,
    floorItemBuyFlgArray,
    floorItemCheckFlgArray,
    mainItemBuyFlgArray,
    mainItemCheckFlgArray,
    // Settings and lifecycle.
    soundNg,
    lastAppData,
    install,
    reviewFlg,
    // The screens' own.
    feverTsubuCntKiroku,
    newsOpenFlg,
    lastSnsTime,
    // The score reports' (the player's id on the server, the values reported and acknowledged);
    // nothing in this game writes them.
    unic_id,
    kiroku,
    kiroku_db,
    total,
    total_db,
    conbo,
    conbo_db,
    bouei,
    bouei_db,
};

inline constexpr double INT_VALUE_MIN = std::numeric_limits<std::int32_t>::min();
inline constexpr double INT_VALUE_MAX = std::numeric_limits<std::int32_t>::max();
inline constexpr double NUMBER_VALUE_MAX = std::numeric_limits<double>::max();

struct Entry {
    Key key;
    std::string_view name;
    Stored type;
    // A scalar loads when, read as a number (an integer key's truncated), it is at least `min`;
    // its loader holds a value above `max` there, and says so. An array's entries outside
    // min..max start at 0.
    double min;
    double max;
    // What an absent, non-numeric or too small scalar loads as (for lastAppData: the present time).
    double fallback;
    // Lists: the entries kept (a table: its rows, of `width` entries each); 0 for a scalar.
    std::size_t length;
    std::size_t width;
};

inline constexpr std::size_t FLOORS = 13;
inline constexpr std::size_t FLOOR_ITEMS = 3;
inline constexpr std::size_t MAIN_ITEMS = 4;

// clang-format off
inline constexpr std::array TABLE = {
    //    key                          name                      stored            min      max         fallback  length       width
    Entry{Key::initFlg,                "initFlg",                Stored::Integer,  1,       INT_VALUE_MAX,    0,        0,           0},
    Entry{Key::money,                  "money",                  Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::tapCount,               "tapCount",               Stored::Integer,  1,       INT_VALUE_MAX,    0,        0,           0},
    Entry{Key::totalMakeMoney,         "totalMakeMoney",         Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::moneyMax,               "moneyMax",               Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::tapMakeMoney,           "tapMakeMoney",           Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::lastTime,               "lastTime",               Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::gameStartFlg,           "gameStartFlg",           Stored::Integer,  1,       1,          0,        0,           0},
    Entry{Key::tutoFlg,                "tutoFlg",                Stored::Integer,  1,       7,          0,        0,           0},
    Entry{Key::lastFeverTime,          "lastFeverTime",          Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::feverInfoFlg,           "feverInfoFlg",           Stored::Integer,  1,       1,          0,        0,           0},
    Entry{Key::feverTimeNum,           "feverTimeNum",           Stored::Integer,  1,       INT_VALUE_MAX,    0,        0,           0},
    Entry{Key::feverTotalMoney,        "feverTotalMoney",        Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::feverMoneyMax,          "feverMoneyMax",          Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::floorOpenFlgArray,      "floorOpenFlgArray",      Stored::IntList,  0,       1,          0,        FLOORS,     0},
    Entry{Key::souchiNumArray,         "souchiNumArray",         Stored::IntList,  0,       INT_VALUE_MAX,    0,        FLOORS,     0},
    Entry{Key::floorItemBuyFlgArray,   "floorItemBuyFlgArray",   Stored::IntTable, 0,       1,          0,        FLOORS,     FLOOR_ITEMS},
    Entry{Key::floorItemCheckFlgArray, "floorItemCheckFlgArray", Stored::IntTable, 0,       2,          0,        FLOORS,     FLOOR_ITEMS},
    Entry{Key::mainItemBuyFlgArray,    "mainItemBuyFlgArray",    Stored::IntList,  0,       1,          0,        MAIN_ITEMS,  0},
    Entry{Key::mainItemCheckFlgArray,  "mainItemCheckFlgArray",  Stored::IntList,  0,       2,          0,        MAIN_ITEMS,  0},
    Entry{Key::soundNg,                "soundNg",                Stored::Integer,  1,       1,          0,        0,           0},
    Entry{Key::lastAppData,            "lastAppData",            Stored::Integer,  INT_VALUE_MIN, INT_VALUE_MAX,    0,        0,           0},
    Entry{Key::install,                "install",                Stored::Integer,  1,       1,          0,        0,           0},
    Entry{Key::reviewFlg,              "reviewFlg",              Stored::Integer,  1,       1,          0,        0,           0},
    Entry{Key::feverTsubuCntKiroku,    "feverTsubuCntKiroku",    Stored::Integer,  1,       INT_VALUE_MAX,    0,        0,           0},
    Entry{Key::newsOpenFlg,            "newsOpenFlg",            Stored::Integer,  0,       1,          1,        0,           0},
    Entry{Key::lastSnsTime,            "lastSnsTime",            Stored::Number,   1,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::unic_id,                "unic_id",                Stored::Text,     0,       0,          0,        0,           0},
    Entry{Key::kiroku,                 "kiroku",                 Stored::Number,   0,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::kiroku_db,              "kiroku_db",              Stored::Number,   0,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::total,                  "total",                  Stored::Number,   0,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::total_db,               "total_db",               Stored::Number,   0,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::conbo,                  "conbo",                  Stored::Number,   0,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::conbo_db,               "conbo_db",               Stored::Number,   0,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::bouei,                  "bouei",                  Stored::Number,   0,       NUMBER_VALUE_MAX, 0,        0,           0},
    Entry{Key::bouei_db,               "bouei_db",               Stored::Number,   0,       NUMBER_VALUE_MAX, 0,        0,           0},
};
// clang-format on

// The table is indexed by Key: a row out of place would give one key another's rules.
constexpr bool inKeyOrder() {
    for (std::size_t i = 0; i < TABLE.size(); ++i)
        if (static_cast<std::size_t>(TABLE[i].key) != i) return false;
    return TABLE.size() == static_cast<std::size_t>(Key::bouei_db) + 1;
}
static_assert(inKeyOrder(), "the save schema's rows must follow the order of Key, one row each");

constexpr const Entry& entry(Key key) {
    return TABLE[static_cast<std::size_t>(key)];
}

// The key's name as the store takes it; made once, so writing a key allocates nothing.
const std::string& name(Key key);
// The row of a key by its name; null for a name that is no key of the record.
const Entry* find(std::string_view name);

// A number as the key stores it: an integer key holds a whole number within the 32-bit range as an
// integer, any other number (a damaged record's fraction) as a number; the other keys, as a number.
StoreValue numberAs(Key key, double value);
// True when `value` is of the type the key is stored as.
bool holdsItsType(const Entry& entry, const StoreValue& value);

}  // namespace pelmo::save
