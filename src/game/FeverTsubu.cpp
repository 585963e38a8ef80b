/*
 * Takes one pooled grain from free to grid to falling, then back to free for the next _set.
 */
#include "game/FeverTsubu.h"

#include "platform/display/Bitmap.h"
#include "game/CharaField.h"

namespace pelmo {

FeverTsubu::FeverTsubu(std::shared_ptr<const Picture> picture, CharaField& parent, std::int32_t number)
    : parentMC(parent), myNumber(number) {
    auto img = std::make_unique<Bitmap>(std::move(picture), true);
    // The parameter is already moved from, so the size is read through img.
    img->x = -img->picture->width / 2;
    img->y = -img->picture->height / 2;
    addChild(std::move(img));
    _del();
}

void FeverTsubu::_set(std::int32_t px, std::int32_t py) {
    stat = Stat::InGrid;
    visible = true;
    x = px;
    y = py;
}

void FeverTsubu::_del() {
    stat = Stat::Free;
    visible = false;
    x = CharaField::PARK_X;
}

bool FeverTsubu::_tap() {
    if (stat != Stat::InGrid) return false;
    stat = Stat::Falling;
    return true;
}

void FeverTsubu::play_loop() {
    if (stat != Stat::Falling) return;
    y += FALL_SPEED;
    // Exactly 500 still falls: from y 200 the tenth step gives 500, and the eleventh, 530, frees
    // it.
    if (y > FALL_OUT_Y) _del();
}

}  // namespace pelmo
