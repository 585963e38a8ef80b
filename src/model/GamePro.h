#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pelmo {

// The game's catalogue: floor names, device rates and prices, floor and main items with their
// texts, prices, thresholds and factors, and the layout heights the screens share. Static only.
class GamePro {
public:
    GamePro() = delete;

    static constexpr std::int32_t FLOOR_NUM_MAX = 13;
    static constexpr std::int32_t FLOOR_ITEM_MAX = 3;
    static constexpr std::int32_t MAIN_ITEM_MAX = 4;

    template <typename T>
    using PerFloor = std::array<T, FLOOR_NUM_MAX>;
    template <typename T>
    using PerFloorItem = std::array<std::array<T, FLOOR_ITEM_MAX>, FLOOR_NUM_MAX>;
    template <typename T>
    using PerMainItem = std::array<T, MAIN_ITEM_MAX>;

    // Pieces per second of one device, by floor.
    static constexpr PerFloor<double> SOUCHI_MPS_ARRAY = {0.1,  0.5,   2,         10,       40,        100,       400,
                                                          6666, 98765, 1199998.8, 20000000, 130000000, 3120000000};
    // Price of a floor's first device, in pieces.
    static constexpr PerFloor<double> souchiBasePriceArray = {
        15, 100, 400, 2500, 12000, 55000, 250000, 1777777, 133333333, 44000000000.0, 78000000000.0, 1560000000000.0, 62400000000000.0};

    static constexpr PerFloor<std::string_view> floorNameArray = {
        "밀크 초콜릿",     "다크 초콜릿", "스트로베리 초콜릿", "녹차 초콜릿", "화이트 초콜릿", "팥 초콜릿",  "로얄 밀크티 초콜릿",
        "레드칠리 초콜릿", "벌꿀 초콜릿", "검은깨 초콜릿",     "민트 초콜릿", "오징어 초콜릿", "카레 초콜릿"};
    static constexpr PerFloor<std::string_view> floorNameShortArray = {"우유",     "다크", "딸기",   "녹차", "화이트", "팥",  "밀크티",
                                                                       "레드칠리", "벌꿀", "검은깨", "민트", "오징어", "카레"};

    static const PerFloorItem<std::string_view> floorItemName;
    static const PerFloorItem<std::string_view> floorItemText;
    static const PerFloorItem<double> floorItemPrice;

    // Once bought, floor item i multiplies its floor's rate by FLOOR_ITEM_MAGNI[i].
    static constexpr std::array<std::int32_t, FLOOR_ITEM_MAX> FLOOR_ITEM_MAGNI = {2, 20, 200};
    // Devices of its floor that unlock floor item i.
    static constexpr std::array<std::int32_t, FLOOR_ITEM_MAX> FLOOR_ITEM_UNLOCK_NUM = {0, 20, 100};

    static const PerMainItem<std::string_view> MAIN_ITEM_NAME;
    static const PerMainItem<std::string_view> MAIN_ITEM_TEXT;
    static constexpr PerMainItem<double> MAIN_ITEM_PRICE = {5000, 500000, 50000000, 5000000000.0};
    // Taps on the chocolate that unlock main item i.
    static constexpr PerMainItem<std::int32_t> MAIN_ITEM_UNLOCK_NUM = {100, 500, 1200, 2000};
    // Pieces per tap once main item i is the highest bought.
    static constexpr PerMainItem<std::int32_t> MAIN_ITEM_MAGNI = {20, 400, 10000, 1000000};

    // Layout heights in stage units.
    static constexpr std::int32_t CHARA_FIELD_HEIGHT = 500;
    static constexpr std::int32_t FLOOR_HEIGHT = 180;
    static constexpr std::int32_t MENU_BAR_HEIGHT = 200;
    static constexpr std::int32_t INFO_BAR_HEIGHT = 100;

    // Lookups answer "" or 0 outside their range.
    static std::string_view getFloorName(std::int32_t floor);
    static std::string_view getFloorNameShort(std::int32_t floor);
    static std::string_view getFloorItemName(std::int32_t floor, std::int32_t item);
    static std::string_view getFloorItemText(std::int32_t floor, std::int32_t item);
    static double getFloorItemPrice(std::int32_t floor, std::int32_t item);
    static std::string_view getMainItemName(std::int32_t item);
    static std::string_view getMainItemText(std::int32_t item);
    static double getMainItemPrice(std::int32_t item);

    // Price of the next device of a floor with `owned` devices: the base price times 1.15, owned
    // times in a row (a repeated product, which can differ from a power in the last bits). Stays at
    // the largest finite number instead of reaching infinity; 0 for a floor outside 0 to 12.
    static double getSouchiPrice(std::int32_t floor, std::int32_t owned);

    static bool isFloor(std::int32_t floor) { return floor >= 0 && floor < FLOOR_NUM_MAX; }
    static bool isFloorItem(std::int32_t item) { return item >= 0 && item < FLOOR_ITEM_MAX; }
    static bool isMainItem(std::int32_t item) { return item >= 0 && item < MAIN_ITEM_MAX; }
};

}  // namespace pelmo
