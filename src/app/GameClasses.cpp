#include "app/GameClasses.h"

#include <type_traits>

#include "ads/AdXANE.h"
#include "ane/torvane/tweet/TweetANE.h"
#include "screen/HouchiPop.h"
#include "game/floors/FloorOwner.h"
#include "game/floors/FloorPop.h"
#include "game/CharaField.h"
#include "game/GameScene.h"
#include "game/ChocoSea.h"
#include "game/InfoBar.h"
#include "screen/OpPop.h"
#include "game/ResultPop.h"
#include "game/TutoPop.h"
#include "model/GamePro.h"
#include "model/MsgPro.h"
#include "shop/ItemPop.h"
#include "shop/MainItemPop.h"
#include "shop/ShopScene.h"
#include "shop/ShopMain.h"
#include "platform/library/Library.h"

namespace pelmo {

namespace {

// A class built from its own clip definition, then told to find its placed children. With an
// Owner, it is built for the owner of that type that the screen being filled offers, and the
// classes placed inside it are built for the same owners.
template <typename T, typename Owner = void>
void addWithInit(ClassRegistry& r, const std::string& className) {
    r.add(className, [className](Library& lib, const std::string& linkage, const BuildContext& context) -> std::unique_ptr<Clip> {
        std::unique_ptr<T> obj;
        if constexpr (std::is_void_v<Owner>)
            obj = std::make_unique<T>();
        else
            obj = std::make_unique<T>(context.owner<Owner>(className.c_str()));
        lib.populate(*obj, linkage.empty() ? className : linkage, context);
        obj->init();
        return obj;
    });
}

}  // namespace

ClassRegistry gameClasses() {
    ClassRegistry r;
    addWithInit<HouchiPop, Screen>(r, "HouchiPop");
    addWithInit<InfoBar>(r, "InfoBar");
    addWithInit<CharaField, GameScene>(r, "CharaField");
    addWithInit<FloorPop, FloorOwner>(r, "FloorPop");
    addWithInit<TutoPop, GameScene>(r, "TutoPop");
    addWithInit<OpPop, OpPopOwner>(r, "OpPop");
    addWithInit<ResultPop, GameScene>(r, "ResultPop");
    addWithInit<ShopMain>(r, "ShopMain");
    addWithInit<ItemPop, ShopScene>(r, "ItemPop");
    addWithInit<MainItemPop, ShopScene>(r, "MainItemPop");
    r.add<ChocoSea>("ChocoSea");
    GamePro::declareTables(r);
    MsgPro::declareTables(r);
    return r;
}

std::vector<std::string> phoneExtensions() {
    return {AdXANE::EXTENSION_ID, TweetANE::EXTENSION_ID};
}

}  // namespace pelmo
