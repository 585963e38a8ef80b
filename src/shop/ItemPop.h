#pragma once

#include <cstdint>

#include "shop/ItemPopBase.h"

namespace pelmo {

// The purchase popup of a floor item: its texts lead with the floor's long name and the factor
// multiplies that floor's production.
class ItemPop : public ItemPopBase {
public:
    static constexpr const char* LINKAGE = "ItemPop";
    static const Kind KIND;

    explicit ItemPop(ShopScene& parentMC) : ItemPopBase(KIND, parentMC) {}
    void _open(std::int32_t floorNo, std::int32_t itemNo, bool unlockFlg, bool buyFlg) { openItem(floorNo, itemNo, unlockFlg, buyFlg); }
};

}  // namespace pelmo
