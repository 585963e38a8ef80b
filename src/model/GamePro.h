#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {

class ClassRegistry;
class Library;

// The game's catalogue: floor names, device rates and prices, floor and main items with their
// texts, prices, thresholds and factors, read from the library's tables ("floors", "floorItems",
// "mainItems" in assets/library/economy.json) when the game starts; and the counts and layout
// heights the record and the screens are built around, which are the code's.
class GamePro {
public:
    static constexpr std::int32_t FLOOR_NUM_MAX = 13;
    static constexpr std::int32_t FLOOR_ITEM_MAX = 3;
    static constexpr std::int32_t MAIN_ITEM_MAX = 4;

    template <typename T>
    using PerFloor = std::array<T, FLOOR_NUM_MAX>;
    template <typename T>
    using PerFloorItem = std::array<std::array<T, FLOOR_ITEM_MAX>, FLOOR_NUM_MAX>;
    template <typename T>
    using PerMainItem = std::array<T, MAIN_ITEM_MAX>;

    // Each further device of a floor costs this many times the one before.
    static constexpr double SOUCHI_PRICE_RATE = 1.15;

    // Layout heights in stage units.
    static constexpr std::int32_t CHARA_FIELD_HEIGHT = 500;
    static constexpr std::int32_t FLOOR_HEIGHT = 180;
    static constexpr std::int32_t MENU_BAR_HEIGHT = 200;
    static constexpr std::int32_t INFO_BAR_HEIGHT = 100;

    // The tables' names and shapes, for the library to check when it loads: the counts above,
    // every price and rate a finite positive number, every text of a length its box shows.
    static void declareTables(ClassRegistry& registry);
    // Reads the tables of a library loaded with declareTables; loading has checked them.
    explicit GamePro(const Library& library);

    // Pieces per second of one device, by floor.
    PerFloor<double> SOUCHI_MPS_ARRAY{};
    // Price of a floor's first device, in pieces.
    PerFloor<double> souchiBasePriceArray{};
    PerFloor<std::string> floorNameArray;
    PerFloor<std::string> floorNameShortArray;
    PerFloorItem<std::string> floorItemName;
    PerFloorItem<std::string> floorItemText;
    PerFloorItem<double> floorItemPrice{};
    // Once bought, floor item i multiplies its floor's rate by FLOOR_ITEM_MAGNI[i].
    std::array<std::int32_t, FLOOR_ITEM_MAX> FLOOR_ITEM_MAGNI{};
    // Devices of its floor that unlock floor item i.
    std::array<std::int32_t, FLOOR_ITEM_MAX> FLOOR_ITEM_UNLOCK_NUM{};
    PerMainItem<std::string> MAIN_ITEM_NAME;
    PerMainItem<std::string> MAIN_ITEM_TEXT;
    PerMainItem<double> MAIN_ITEM_PRICE{};
    // Taps on the chocolate that unlock main item i.
    PerMainItem<std::int32_t> MAIN_ITEM_UNLOCK_NUM{};
    // Pieces per tap once main item i is the highest bought.
    PerMainItem<std::int32_t> MAIN_ITEM_MAGNI{};

    // Lookups answer "" or 0 outside their range. The texts stay with the tables, so a view of
    // one lives as long as this object.
    std::string_view getFloorName(std::int32_t floor) const;
    std::string_view getFloorNameShort(std::int32_t floor) const;
    std::string_view getFloorItemName(std::int32_t floor, std::int32_t item) const;
    std::string_view getFloorItemText(std::int32_t floor, std::int32_t item) const;
    double getFloorItemPrice(std::int32_t floor, std::int32_t item) const;
    std::string_view getMainItemName(std::int32_t item) const;
    std::string_view getMainItemText(std::int32_t item) const;
    double getMainItemPrice(std::int32_t item) const;

    // Price of the next device of a floor with `owned` devices: the base price times
    // SOUCHI_PRICE_RATE, owned times in a row (a repeated product, which can differ from a power in
    // the last bits). Stays at the largest finite number instead of reaching infinity; 0 for a
    // floor outside 0 to 12.
    double getSouchiPrice(std::int32_t floor, std::int32_t owned) const;

    static bool isFloor(std::int32_t floor) { return floor >= 0 && floor < FLOOR_NUM_MAX; }
    static bool isFloorItem(std::int32_t item) { return item >= 0 && item < FLOOR_ITEM_MAX; }
    static bool isMainItem(std::int32_t item) { return item >= 0 && item < MAIN_ITEM_MAX; }
};

}  // namespace pelmo
