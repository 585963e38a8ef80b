#pragma once

#include <cstdint>

#include "shop/ItemPopBase.h"

namespace pelmo {

// The purchase popup of a main item: its texts speak of the tap on the chocolate bar, and the
// factor is the pieces one tap makes once bought.
class MainItemPop : public ItemPopBase {
public:
    static constexpr const char* LINKAGE = "MainItemPop";
    static const Kind KIND;

    explicit MainItemPop(ShopScene& parentMC) : ItemPopBase(KIND, parentMC) {}
    void _open(std::int32_t itemNo, bool unlockFlg, bool buyFlg) { openItem(-1, itemNo, unlockFlg, buyFlg); }
};

}  // namespace pelmo
