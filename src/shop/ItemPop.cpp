/*
 * Gives ItemPopBase its floor-item settings: the floor's name leads the texts, and factors and
 * unlock counts are printed without grouping.
 */
#include "shop/ItemPop.h"

#include "model/GamePro.h"

namespace pelmo {

const ItemPop::Kind ItemPop::KIND = {
    .perFloor = true,
    .subject = "",
    .magni = [](const GamePro& t) { return std::span<const std::int32_t>(t.FLOOR_ITEM_MAGNI); },
    .unlockNum = [](const GamePro& t) { return std::span<const std::int32_t>(t.FLOOR_ITEM_UNLOCK_NUM); },
    .effectUnit = "배",
    .unlockUnit = "개",
    .grouped = false,
};

}  // namespace pelmo
