/*
 * Runs one chocolate grain: `_set` centres it on the tap by taking off half its size, and
 * `play_loop` drops and fades it until `_del` frees it.
 */
#include "game/TsubuEffect.h"

namespace pelmo {

TsubuEffect::TsubuEffect(std::shared_ptr<const Picture> picture) : Bitmap(std::move(picture), true) {
    mouseEnabled = false;
    visible = false;
}

void TsubuEffect::_set(std::int32_t px, std::int32_t py) {
    stat = true;
    visible = true;
    x = px - width() / 2;
    y = py - height() / 2;
    alpha = 1;
}

void TsubuEffect::_del() {
    stat = false;
    visible = false;
}

void TsubuEffect::play_loop() {
    if (!stat) return;
    alpha -= 0.05;
    y += 3;
    if (alpha <= 0) _del();
}

}  // namespace pelmo
