#include "app/GameClasses.h"

#include "common/HouchiPop.h"
#include "floors/FloorPop.h"
#include "game/CharaField.h"
#include "game/ChocoSea.h"
#include "game/InfoBar.h"
#include "game/OpPop.h"
#include "game/ResultPop.h"
#include "game/TutoPop.h"
#include "shop/ItemPop.h"
#include "shop/MainItemPop.h"
#include "shop/ShopMain.h"
#include "platform/library/Library.h"

namespace pelmo {

namespace {

// A class built from its own clip definition, then told to find its placed children.
template <typename T>
void addWithInit(ClassRegistry& r, const std::string& className) {
    r.add(className, [className](Library& lib, const std::string& linkage) -> std::unique_ptr<Clip> {
        auto obj = std::make_unique<T>();
        lib.populate(*obj, linkage.empty() ? className : linkage);
        obj->init();
        return obj;
    });
}

}  // namespace

ClassRegistry gameClasses() {
    ClassRegistry r;
    addWithInit<HouchiPop>(r, "HouchiPop");
    addWithInit<InfoBar>(r, "InfoBar");
    addWithInit<CharaField>(r, "CharaField");
    addWithInit<FloorPop>(r, "FloorPop");
    addWithInit<TutoPop>(r, "TutoPop");
    addWithInit<OpPop>(r, "OpPop");
    addWithInit<ResultPop>(r, "ResultPop");
    addWithInit<ShopMain>(r, "ShopMain");
    addWithInit<ItemPop>(r, "ItemPop");
    addWithInit<MainItemPop>(r, "MainItemPop");
    r.add<ChocoSea>("ChocoSea");
    return r;
}

}  // namespace pelmo
