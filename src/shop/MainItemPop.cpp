/*
 * Supplies the Kind that makes ItemPopBase a main-item popup; its two lambdas return views into
 * the GamePro tables rather than copies.
 */
#include "shop/MainItemPop.h"

#include "model/GamePro.h"

namespace pelmo {

const MainItemPop::Kind MainItemPop::KIND = {
    .perFloor = false,
    .subject = "판초코 터치",
    .magni = [](const GamePro& t) { return std::span<const std::int32_t>(t.MAIN_ITEM_MAGNI); },
    .unlockNum = [](const GamePro& t) { return std::span<const std::int32_t>(t.MAIN_ITEM_UNLOCK_NUM); },
    .effectUnit = "조각으로 UP",
    .unlockUnit = "회",
    .grouped = true,
};

}  // namespace pelmo
