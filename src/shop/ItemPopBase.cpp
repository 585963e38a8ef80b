/*
 * Runs a shop purchase popup for either a floor item or a main item, with kind deciding which
 * tables, texts and shop calls are used. init finds the placed children first; openItem then
 * stores the item, its price and its state, and _reload draws from those stored values. A press on
 * buy reaches _buy_btn, which asks the shop for the purchase and then closes the popup or calls
 * refuse.
 */
#include "shop/ItemPopBase.h"

#include "model/GamePro.h"
#include "model/NumberFormat.h"
#include "platform/Platform.h"
#include "platform/display/TextField.h"
#include "shop/ShopScene.h"

namespace pelmo {

void ItemPopBase::init() {
    initPrice();
    item_icon = &require<Clip>("item_icon");
    name_text = &require<TextField>("name_text");
    info_text = &require<TextField>("info_text");
    lock_mark = &require<DisplayObject>("lock_mark");
    zumi_text = &require<DisplayObject>("zumi_text");
}

ItemPopBase::ItemPopBase(const Kind& kind, ShopScene& owner) : PricePop(owner), kind(kind), parentMC(owner) {}

void ItemPopBase::openItem(std::int32_t floor, std::int32_t item, bool unlock, bool buy) {
    if (!item_icon) return;
    // Indices out of range are turned away before any field changes, so the popup keeps the item
    // it had. For a main item the floor is not checked, and -1 is stored for it below.
    if (kind.perFloor ? !(GamePro::isFloor(floor) && GamePro::isFloorItem(item)) : !GamePro::isMainItem(item)) return;
    // The item and the state it is shown in, fixed until the next opening.
    floorNo = kind.perFloor ? floor : -1;
    itemNo = item;
    const GamePro& tables = parentMC.gamePro;
    itemPrice = kind.perFloor ? tables.getFloorItemPrice(floor, item) : tables.getMainItemPrice(item);
    unlockFlg = unlock;
    buyFlg = buy;
    beginOpen();
    // Name and picture.
    if (kind.perFloor) {
        floorName = tables.getFloorName(floor);
        itemName = tables.getFloorItemName(floor, item);
        // Indices start at 0 and frames at 1: floor 2 with item 0 shows frame 3 of the icon and
        // frame 1 of the _in clip inside it.
        item_icon->gotoAndStop(floor + 1);
        item_icon->require<Clip>("_in").gotoAndStop(item + 1);
    } else {
        itemName = tables.getMainItemName(item);
        item_icon->gotoAndStop(item + 1);
    }
    // The texts and marks of the state it opens in, and its (empty) ad.
    _reload();
    startAd();
}

std::string ItemPopBase::number(std::int32_t v) const {
    return kind.grouped ? NumberFormat::count(v) : std::to_string(v);
}

std::string_view ItemPopBase::subject() const {
    return kind.perFloor ? std::string_view(floorName) : kind.subject;
}

std::string ItemPopBase::effectLine() const {
    const auto i = static_cast<std::size_t>(itemNo);
    const std::span<const std::int32_t> magni = kind.magni(parentMC.gamePro);
    // The cast turns a negative itemNo into a huge index, so this one test covers both ends; an
    // item without an entry adds no effect text.
    if (i >= magni.size()) return "";
    return " (" + std::string(subject()) + "의 생산량이 " + number(magni[i]) + std::string(kind.effectUnit) + ") ";
}

std::string ItemPopBase::unlockText() const {
    const auto i = static_cast<std::size_t>(itemNo);
    const std::span<const std::int32_t> unlockNum = kind.unlockNum(parentMC.gamePro);
    if (i >= unlockNum.size()) return "";
    return std::string(subject()) + " " + number(unlockNum[i]) + std::string(kind.unlockUnit) + "로 개방";
}

void ItemPopBase::_reload() {
    if (!name_text) return;
    name_text->setText(itemName);
    const GamePro& tables = parentMC.gamePro;
    const std::string_view text = kind.perFloor ? tables.getFloorItemText(floorNo, itemNo) : tables.getMainItemText(itemNo);
    info_text->setText(std::string(text) + effectLine());
    price_text->setText(NumberFormat::pieces(itemPrice) + std::string(NumberFormat::UNIT_PIECES));
    // Bought outranks locked: once buyFlg is set, the lock mark stays hidden whatever unlockFlg
    // says.
    if (!buyFlg) {
        zumi_text->visible = false;
        buy_btn->visible = true;
        if (!unlockFlg) {
            // Replaces the description and effect written above, so a locked item shows only its
            // unlock condition.
            info_text->setText(unlockText());
            lock_mark->visible = true;
        } else {
            lock_mark->visible = false;
        }
    } else {
        zumi_text->visible = true;
        buy_btn->visible = false;
        lock_mark->visible = false;
    }
}

void ItemPopBase::_buy_btn() {
    if (!stat) return;
    if (buyFlg) return;  // bought: the button is hidden and does nothing
    if (!unlockFlg) {
        // Locked: nothing is bought and nothing sounds, but the price still shakes in red, so a
        // new player sees the press was heard and that this item is not for sale yet.
        setFailDisp();
        return;
    }
    ShopScene& shop = parentMC;
    const bool bought = kind.perFloor ? shop.buyFloorItem(floorNo, itemNo) : shop.buyMainItem(itemNo);
    // buyFlg is not updated after a purchase; the popup closes instead, and the next openItem sets
    // the state anew.
    if (bought) {
        shop.reloadItemIcon();
        if (kind.perFloor)
            shop.closeItemPop();
        else
            shop.closeMainItemPop();
        shop.sounds().buySound.play(0, 0, &shop.levels().soundTransform150);
    } else {
        refuse();
    }
}

void ItemPopBase::_close_btn() {
    ShopScene& shop = parentMC;
    if (kind.perFloor)
        shop.closeItemPop();
    else
        shop.closeMainItemPop();
    shop.click();
}

}  // namespace pelmo
