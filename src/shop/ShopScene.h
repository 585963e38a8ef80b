#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/GamePro.h"
#include "sound/GameSound.h"
#include "model/NumberFormat.h"
#include "screen/Screen.h"
#include "screen/ScrollList.h"
#include "platform/store/KeyValueStore.h"

namespace pelmo {

class ItemPop;
class MainItemPop;
class ShopFloor;
class ShopMain;
class TextField;

// The shop screen: the main-item area and the thirteen floor rows in one scrolling list, with the
// marks that say whether each item is not available, locked, bought or new, and the two purchase
// popups that buy through it. Built anew on every visit; building it shows waiting items as new.
class ShopScene : public Screen {
public:
    ShopScene(int sceneNo, MainServices& main);
    ~ShopScene() override;

    static constexpr std::int32_t FLOOR_NUM_MAX = GamePro::FLOOR_NUM_MAX;
    static constexpr std::int32_t FLOOR_ITEM_MAX = GamePro::FLOOR_ITEM_MAX;
    static constexpr std::int32_t MAIN_ITEM_MAX = GamePro::MAIN_ITEM_MAX;
    static constexpr std::int32_t CHARA_FIELD_HEIGHT = GamePro::CHARA_FIELD_HEIGHT;
    static constexpr std::int32_t FLOOR_HEIGHT = GamePro::FLOOR_HEIGHT;
    static constexpr std::int32_t MENU_BAR_HEIGHT = GamePro::MENU_BAR_HEIGHT;
    static constexpr std::int32_t INFO_BAR_HEIGHT = GamePro::INFO_BAR_HEIGHT;

    // Placed children (the menu bar, the covers, the idle popup and the info bar's texts and
    // switches, inside info_bar/_in, are Screen's).
    ShopMain* chara_field = nullptr;
    Clip* info_bar = nullptr;
    ItemPop* item_pop = nullptr;
    MainItemPop* mainItem_pop = nullptr;

    // State of the visit (gameFlg is Screen's).
    // The main-item area and the floors' rows scroll as one list.
    ScrollList list;
    std::array<ShopFloor*, FLOOR_NUM_MAX> floorArray{};

    // Shared with Main, besides what every screen shares.
    IntTable& floorItemBuyFlgArray;


    void reloadItemIcon();
    bool isUnlockItem(std::int32_t floorNo, std::int32_t itemNo) const;
    // The purchases, carried out by the model; the shop shows the new rate.
    bool buyFloorItem(std::int32_t floorNo, std::int32_t itemNo);
    bool buyMainItem(std::int32_t itemNo);
    void openItemPop(std::int32_t floorNo, std::int32_t itemNo, bool unlockFlg, bool buyFlg);
    void closeItemPop();
    void openMainItemPop(std::int32_t itemNo, bool unlockFlg, bool buyFlg);
    void closeMainItemPop();

    // The icons' press and release routines, with the pointer's stage y; each icon's listener
    // passes its own indices.
    void _itemIcon_down(std::int32_t floorNo, std::int32_t itemNo, double stageY);
    void _itemIcon_up(std::int32_t floorNo, std::int32_t itemNo, double stageY);
    void _mainItemIcon_down(std::int32_t itemNo, double stageY);
    void _mainItemIcon_up(std::int32_t itemNo, double stageY);

    // Menu controls (on press); the sound switch and the promotion are Screen's.
    void _game_btn();
    void _shop_btn();
    void _data_btn();

    // The icon of floor item (floor, item) or of main item `item` (floor -1).
    Clip& itemIcon(std::int32_t floorNo, std::int32_t itemNo) const;

    void printableFields(FieldList& fields) const override;

private:
    void onStart() override;
    void onFrame() override;
    void onRemove() override;
    void showNewItems();
    static void playNewMark(Clip& icon);
    static void hideNewMark(Clip& icon);
    void hideOutOfView() override;
    bool closeTopmostPop() override;
    void listenControls() override;
    DisplayObject* gameInfoMark_ = nullptr;
};

}  // namespace pelmo
