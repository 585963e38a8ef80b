/*
 * Supplies the settings by which the shared popup code shows and sells floor items.
 */
#include "shop/ItemPop.h"

#include "model/GamePro.h"

namespace pelmo {

const ItemPop::Kind ItemPop::KIND = {
    .perFloor = true,
    .subject = "",
    .magni = GamePro::FLOOR_ITEM_MAGNI,
    .unlockNum = GamePro::FLOOR_ITEM_UNLOCK_NUM,
    .effectUnit = "배",
    .unlockUnit = "개",
    .grouped = false,
};

}  // namespace pelmo
