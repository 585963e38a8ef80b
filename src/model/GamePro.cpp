/*
 * Describes the economy tables to the library's registry, then copies them once into fixed-size
 * arrays and answers lookups from those. declareTables has to run before the library loads, since
 * the shapes it registers are what let the constructor index and convert values without checks of
 * its own. After construction the code here changes nothing: the const lookups test their indices
 * and give an empty text or 0 outside the range. A device's price is the one value computed on
 * request, by compounding the floor's base price.
 */
#include "model/GamePro.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/library/ClassRegistry.h"
#include "platform/library/Library.h"

namespace pelmo {

namespace {

// The top of the whole-number fields that the constructor reads with int32(). As a double it is
// exact, since 2147483647 needs 31 of the 53 bits.
constexpr double INT32_TOP = std::numeric_limits<std::int32_t>::max();
// Prices and rates: positive, and far below where a purchase could no longer be told apart.
constexpr double AMOUNT_MAX = 1e30;

}  // namespace

void GamePro::declareTables(ClassRegistry& registry) {
    using S = TableShape;
    // The lengths keep a name on one line of its popup's title and a description within its box,
    // written in the widest letters.
    const S floorItem = S::record({{"name", S::text(1, 15)}, {"price", S::whole(1, AMOUNT_MAX)}, {"text", S::text(7, 30)}});
    const S floor = S::record({{"name", S::text(1, 12)},
                               {"nameShort", S::text(1, 5)},
                               {"souchiMps", S::number(0, AMOUNT_MAX)},
                               {"souchiBasePrice", S::whole(1, AMOUNT_MAX)},
                               {"items", S::list(floorItem, FLOOR_ITEM_MAX, "floor items")}});
    registry.addTable("floors", S::list(floor, FLOOR_NUM_MAX, "floors"));
    // The same for every floor: item i of each floor has factor magni[i] and unlocks at unlockNum[i] devices.
    const S floorItemRule = S::record({{"magni", S::whole(1, INT32_TOP)}, {"unlockNum", S::whole(0, INT32_TOP)}});
    registry.addTable("floorItems", S::list(floorItemRule, FLOOR_ITEM_MAX, "floor items"));
    const S mainItem = S::record({{"name", S::text(1, 15)},
                                  {"price", S::whole(1, AMOUNT_MAX)},
                                  {"unlockNum", S::whole(0, INT32_TOP)},
                                  {"magni", S::whole(1, INT32_TOP)},
                                  {"text", S::text(21, 29)}});
    registry.addTable("mainItems", S::list(mainItem, MAIN_ITEM_MAX, "main items"));
}

// The tables are read up to the fixed maxima with no size test, so a library loaded without the
// shapes of declareTables must not be passed in. A floor or item keeps its table position as its
// index, and the save record's arrays use the same index; reordering a table would move a player's
// purchases to other goods.
GamePro::GamePro(const Library& library) {
    const TableValue floors = library.table("floors");
    for (std::size_t f = 0; f < FLOOR_NUM_MAX; ++f) {
        const TableValue floor = floors[f];
        floorNameArray[f] = floor.field("name").text();
        floorNameShortArray[f] = floor.field("nameShort").text();
        SOUCHI_MPS_ARRAY[f] = floor.field("souchiMps").number();
        souchiBasePriceArray[f] = floor.field("souchiBasePrice").number();
        const TableValue items = floor.field("items");
        for (std::size_t i = 0; i < FLOOR_ITEM_MAX; ++i) {
            floorItemName[f][i] = items[i].field("name").text();
            floorItemText[f][i] = items[i].field("text").text();
            floorItemPrice[f][i] = items[i].field("price").number();
        }
    }
    const TableValue floorItems = library.table("floorItems");
    for (std::size_t i = 0; i < FLOOR_ITEM_MAX; ++i) {
        FLOOR_ITEM_MAGNI[i] = floorItems[i].field("magni").int32();
        FLOOR_ITEM_UNLOCK_NUM[i] = floorItems[i].field("unlockNum").int32();
    }
    const TableValue mainItems = library.table("mainItems");
    for (std::size_t i = 0; i < MAIN_ITEM_MAX; ++i) {
        const TableValue item = mainItems[i];
        MAIN_ITEM_NAME[i] = item.field("name").text();
        MAIN_ITEM_TEXT[i] = item.field("text").text();
        MAIN_ITEM_PRICE[i] = item.field("price").number();
        MAIN_ITEM_UNLOCK_NUM[i] = item.field("unlockNum").int32();
        MAIN_ITEM_MAGNI[i] = item.field("magni").int32();
    }
}

// A negative floor fails isFloor before it could turn into a huge unsigned index.
std::string_view GamePro::getFloorName(std::int32_t floor) const {
    return isFloor(floor) ? std::string_view(floorNameArray[floor]) : "";
}

std::string_view GamePro::getFloorNameShort(std::int32_t floor) const {
    return isFloor(floor) ? std::string_view(floorNameShortArray[floor]) : "";
}

std::string_view GamePro::getFloorItemName(std::int32_t floor, std::int32_t item) const {
    return isFloor(floor) && isFloorItem(item) ? std::string_view(floorItemName[floor][item]) : "";
}

std::string_view GamePro::getFloorItemText(std::int32_t floor, std::int32_t item) const {
    return isFloor(floor) && isFloorItem(item) ? std::string_view(floorItemText[floor][item]) : "";
}

// An answer of 0 means that there is no such item, not that it is free: the tables' prices start
// at 1.
double GamePro::getFloorItemPrice(std::int32_t floor, std::int32_t item) const {
    return isFloor(floor) && isFloorItem(item) ? floorItemPrice[floor][item] : 0;
}

std::string_view GamePro::getMainItemName(std::int32_t item) const {
    return isMainItem(item) ? std::string_view(MAIN_ITEM_NAME[item]) : "";
}

std::string_view GamePro::getMainItemText(std::int32_t item) const {
    return isMainItem(item) ? std::string_view(MAIN_ITEM_TEXT[item]) : "";
}

double GamePro::getMainItemPrice(std::int32_t item) const {
    return isMainItem(item) ? MAIN_ITEM_PRICE[item] : 0;
}

// An owned count of 0 or below skips the loop and gives the base price. With a base of 100 and 2
// devices owned, the third costs 100 × 1.15 × 1.15 = 132.25; the result is not rounded to whole
// pieces.
double GamePro::getSouchiPrice(std::int32_t floor, std::int32_t owned) const {
    if (!isFloor(floor)) return 0;
    double price = souchiBasePriceArray[floor];
    for (std::int32_t i = 0; i < owned; ++i) {
        price *= SOUCHI_PRICE_RATE;
        // Held at the largest finite number, which also ends the loop early for huge counts.
        if (std::isinf(price)) return DBL_MAX;
    }
    return price;
}

}  // namespace pelmo
